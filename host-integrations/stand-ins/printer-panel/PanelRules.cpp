// The printer panel dialog's rules.
#include "PanelRules.h"

#include <sys/stat.h>

#include "platform/CodePage.h"

namespace printerpanel {

namespace {

// stat follows symbolic links, so a link to a folder counts as one. An empty or unconvertible path
// does not.
bool IsFolder(const std::u16string& path)
{
    const std::string narrow = platform::Utf16ToUtf8(path).value_or("");
    struct stat info {};
    return !narrow.empty() && ::stat(narrow.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Only `text` is folded, and only A to Z, so `tail` must be in lower case: ".QUIR" matches
// ".quir".
bool EndsWithNoCase(const std::u16string& text, const std::u16string& tail)
{
    if (text.size() < tail.size())
        return false;
    for (size_t k = 0; k < tail.size(); ++k) {
        char16_t a = text[text.size() - tail.size() + k], b = tail[k];
        if (a >= u'A' && a <= u'Z')
            a = char16_t(a + 32);
        if (a != b)
            return false;
    }
    return true;
}

}  // namespace

std::u16string DefaultOutputPath(const std::u16string& saveDir, const std::u16string& home, const std::u16string& title,
                                 bool quir)
{
    std::u16string folder = IsFolder(saveDir) ? saveDir : home;
    if (!folder.empty() && folder.back() != u'/')
        folder += u'/';
    std::u16string name = title.empty() ? u"book" : title;
    // A slash in the title would name a further folder: "a/b" becomes "a_b".
    for (char16_t& c : name)
        if (c == u'/')
            c = u'_';
    return folder + name + (quir ? u".quir" : u".zid");
}

// Another extension is kept and added to: with quir, "/x/book.zid" becomes "/x/book.zid.quir".
std::u16string WithExtension(const std::u16string& path, bool quir)
{
    const std::u16string extension = quir ? u".quir" : u".zid";
    return EndsWithNoCase(path, extension) ? path : path + extension;
}

std::u16string OutputProblem(const std::u16string& path)
{
    // Comes first because the rfind below relies on a slash being there.
    if (path.empty() || path.front() != u'/')
        return u"The output needs an absolute path.";
    // CopyOut passes on at most 259 units and a terminator, so a longer path would be cut.
    if (path.size() > 259)
        return u"The output path is too long.";
    if (path.back() == u'/' || IsFolder(path))
        return u"The output names a folder, not a file.";
    const size_t slash = path.rfind(u'/');
    // For "/book.quir" the slash is at 0 and the part before it is empty, which IsFolder refuses,
    // so the root is named outright.
    if (!IsFolder(slash == 0 ? u"/" : path.substr(0, slash)))
        return u"The output's folder does not exist.";
    return {};
}

}  // namespace printerpanel
