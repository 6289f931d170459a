/*
 * Builds template lists from an installed and a per-user folder and holds the rules for template
 * names. A user scan takes the files with the right extension in name order, keeps kinds 1 and 3,
 * reads each display name and skips names already listed. Built-in templates are added before the
 * user's, so a built-in wins over a user template of the same name. Results are appended to the
 * caller's lists, and each call reads the folders again.
 */
#include "TemplateLists.h"

#include <algorithm>

#include "Strings.h"
#include "platform/CodePage.h"
#include "platform/FolderNames.h"
#include "platform/FolderWalk.h"
#include "settings/NameOrder.h"
#include "settings_env/DataFolders.h"
#include "settings_env/FileIO.h"
#include "settings_env/MessageBox.h"
#include "settings_env/ProfileFile.h"
#include "settings_env/TemplateMap.h"

namespace dravoui {

namespace {

constexpr char16_t kGeneral[] = u"GeneralInformation";
constexpr int kDuplicateSuffix = 240;

// An empty folder gives an empty result, which callers use as the sign to skip the scan. Otherwise
// the result ends in '/', so file names can be appended directly. No separator is put between the
// given folder and the constant.
std::u16string ParamTplIn(std::u16string folder)
{
    if (folder.empty())
        return {};
    for (const char* c = platform::kParamTplFolder; *c; ++c)
        folder += static_cast<char16_t>(*c);
    return folder + u'/';
}

bool SameNameNoCase(const std::u16string& a, const std::u16string& b)
{
    return UpperName(a) == UpperName(b);
}

bool Listed(const NameList& names, const std::u16string& name)
{
    return std::any_of(names.begin(), names.end(),
                       [&](const std::u16string& n) { return SameNameNoCase(n, name); });
}

// The files of the folder ending in ".<extension>", in name order.
std::vector<std::u16string> FilesOf(const std::u16string& folder, const std::u16string& extension)
{
    std::vector<std::u16string> out;
    auto system = ToSystemPath(folder);
    if (!system)
        return out;
    std::error_code ec;
    for (const platform::FolderEntry& entry : platform::ListFolder(*system, ec)) {
        if (entry.kind != platform::EntryKind::File)
            continue;
        // A file name that is not valid UTF-8 is left out, as it could not be turned back into the
        // same path.
        auto name = platform::Utf8ToUtf16(entry.name, platform::OnInvalid::Fail);
        if (name && HasExtension(*name, extension))
            out.push_back(*name);
    }
    // The order decides which of two files with the same display name is listed: the first one
    // wins.
    std::sort(out.begin(), out.end(),
              [](const std::u16string& a, const std::u16string& b) { return CompareNames(a, b) < 0; });
    return out;
}

std::u16string StemOf(const std::u16string& file)
{
    // Cuts at the last dot only, so "a.b.tplx" gives "a.b"; a name without a dot is returned
    // whole.
    std::size_t dot = file.rfind(u'.');
    return dot == std::u16string::npos ? file : file.substr(0, dot);
}

void WarnDuplicate(const std::u16string& file, const std::u16string& extension)
{
    ShowTPMMessageBox(nullptr, StemOf(file) + extension + Str(kDuplicateSuffix), MessageBoxIcon::Warning);
}

}  // namespace

std::u16string UpperName(const std::u16string& name)
{
    std::u16string out = name;
    // Only a to z are changed. Names that differ in the case of an accented letter therefore count
    // as different in the duplicate tests.
    for (char16_t& c : out)
        if (c >= u'a' && c <= u'z')
            c = static_cast<char16_t>(c - u'a' + u'A');
    return out;
}

std::u16string UserTemplateFolder() { return ParamTplIn(GetAppDataDir()); }
std::u16string InstalledTemplateFolder() { return ParamTplIn(GetUserDataFolder()); }

std::u16string TemplateDisplayName(const std::u16string& path, const std::u16string& fallback)
{
    std::u16string name = GetProfileText(path, kGeneral, u"ParameterTemplateName", u"", 259);
    return name.empty() ? fallback : name;
}

// Reads the number in the manner of atoi: leading blanks, one sign, then digits up to the first
// other character. " +3x" gives 3 and "abc" gives 0, which the lists skip. A file without the
// entry counts as kind 1.
int TemplateKind(const std::u16string& path)
{
    std::u16string text = GetProfileText(path, kGeneral, u"QUIRFileType", u"1", 9);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+'))
        negative = text[i++] == u'-';
    long value = 0;
    // The bound on value ends the loop at 999999999 at the latest, which still fits an int.
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9' && value < 100000000; ++i)
        value = value * 10 + (text[i] - u'0');
    return static_cast<int>(negative ? -value : value);
}

void CollectTemplateNames(const std::u16string& folder, const std::u16string& extension,
                          NameList& names, bool warn)
{
    for (const std::u16string& file : FilesOf(folder, extension)) {
        std::u16string path = folder + file;
        int kind = TemplateKind(path);
        if (kind != 1 && kind != 3)
            continue;
        std::u16string name = TemplateDisplayName(path, StemOf(file));
        if (name.empty())
            continue;
        // The test covers what the caller already put in the list as well as earlier files of this
        // scan, ignoring ASCII case.
        if (Listed(names, name)) {
            if (warn)
                WarnDuplicate(file, extension);
            continue;
        }
        names.push_back(UpperName(name));
    }
}

void CollectTemplatesWithFiles(const std::u16string& folder, const std::u16string& extension,
                               int kind, NameList& names, NameList& files, bool warn)
{
    for (const std::u16string& file : FilesOf(folder, extension)) {
        std::u16string path = folder + file;
        int fileKind = TemplateKind(path);
        // Kind 0 asks for no particular kind, but still lets only 1 and 3 through.
        if ((fileKind != 1 && fileKind != 3) || (kind != 0 && fileKind != kind))
            continue;
        std::u16string name = TemplateDisplayName(path, StemOf(file));
        if (name.empty())
            continue;
        if (Listed(names, name)) {
            if (warn)
                WarnDuplicate(file, extension);
            continue;
        }
        // Name and path are added together, so that equal indexes in the two lists belong to the
        // same template. The name keeps its case, unlike in CollectTemplateNames.
        names.push_back(name);
        files.push_back(path);
    }
}

void ListTplTemplates(NameList& names, NameList& files, bool warn)
{
    struct BuiltIn { int id; const char16_t* file; };
    static const BuiltIn kBuiltIns[] = {{5, u"Standard.tpd"}, {6, u"Best.tpd"}, {7, u"Minimize.tpd"},
                                        {20, u"OCR.tpd"},     {245, u"POD.tpd"}, {248, nullptr},
                                        {247, nullptr},       {246, nullptr}};
    std::u16string installed = InstalledTemplateFolder();
    for (const BuiltIn& b : kBuiltIns) {
        // An entry without a fixed file name takes it from its numbered text, so that file name
        // follows the loaded language.
        std::u16string file = b.file ? std::u16string(b.file) : Str(b.id) + u".tpd";
        if (!installed.empty() && PathExists(installed + file)) {
            names.push_back(Str(b.id));
            files.push_back(file);
        }
    }
    std::u16string user = UserTemplateFolder();
    // User templates add names but no files, so `files` ends up shorter than `names`; callers must
    // check the index before using it.
    if (!user.empty())
        CollectTemplateNames(user, u"tpl", names, warn);
}

namespace {

// fileId gives the file name and nameId the name shown when the file has none of its own; they
// differ only in the last entry. The kind is used for filtering without reading the file.
struct QuirBuiltIn { int fileId; int nameId; int kind; };
constexpr QuirBuiltIn kQuirBuiltIns[] = {{57, 57, 1}, {100, 100, 1}, {95, 333, 3}};

}  // namespace

void ListQuirTemplateNames(NameList& names, bool warn)
{
    std::u16string installed = InstalledTemplateFolder();
    for (const QuirBuiltIn& b : kQuirBuiltIns) {
        std::u16string path = installed + Str(b.fileId) + u".tpdx";
        if (installed.empty() || !PathExists(path))
            continue;
        std::u16string name = TemplateDisplayName(path, Str(b.nameId));
        if (!name.empty())
            names.push_back(name);
    }
    std::u16string user = UserTemplateFolder();
    if (!user.empty())
        CollectTemplateNames(user, u"tplx", names, warn);
}

void ListQuirTemplates(NameList& names, NameList& files, int kind, bool warn)
{
    if (kind != 0 && kind != 1 && kind != 3)
        return;
    std::u16string installed = InstalledTemplateFolder();
    for (const QuirBuiltIn& b : kQuirBuiltIns) {
        // Kind 3, for example, leaves only the 95/333 entry here and the user files of kind 3
        // below.
        if (kind != 0 && kind != b.kind)
            continue;
        std::u16string path = installed + Str(b.fileId) + u".tpdx";
        if (installed.empty() || !PathExists(path))
            continue;
        std::u16string name = TemplateDisplayName(path, Str(b.nameId));
        if (!name.empty()) {
            names.push_back(name);
            files.push_back(path);
        }
    }
    std::u16string user = UserTemplateFolder();
    if (!user.empty())
        CollectTemplatesWithFiles(user, u"tplx", kind, names, files, warn);
}

int RebuildQuirTemplateMap() { return RebuildTemplateMap(); }

bool HasForbiddenNameChars(const std::u16string& name, bool allowSlash)
{
    for (char16_t c : name) {
        switch (c) {
        case u'*': case u'|': case u':': case u'"': case u'<': case u'>': case u'?': case u'\\':
            return true;
        case u'/':
            if (!allowSlash)
                return true;
            break;
        default:
            break;
        }
    }
    return false;
}

bool CheckNameSlashes(const std::u16string& name)
{
    std::size_t first = name.find(u'/');
    if (first == std::u16string::npos)
        return true;
    // At most one slash is allowed, with at least four units before it: "ABCD/x" passes, "ABC/x"
    // and "ABCD/x/y" do not.
    return first >= 4 && name.find(u'/', first + 1) == std::u16string::npos;
}

int WeightedNameLength(const std::u16string& name)
{
    int wide = 0;
    for (char16_t c : name)
        if (c > 0x7F)
            ++wide;
    // Two units above 0x7F count as one, and an odd one left over counts in full: two ASCII
    // letters and three such units give 5 - 3 / 2 = 4.
    return static_cast<int>(name.size()) - wide / 2;
}

std::u16string TrimLeadingSpaces(const std::u16string& name)
{
    std::size_t i = 0;
    // Also skips the ideographic space U+3000. A name of nothing but spaces becomes empty.
    while (i < name.size() && (name[i] == u' ' || name[i] == u'\u3000'))
        ++i;
    return name.substr(i);
}

std::u16string NormaliseParentheses(const std::u16string& name)
{
    std::u16string out = name;
    for (char16_t& c : out) {
        // Replaces the fullwidth parentheses U+FF08 and U+FF09 by the ASCII ones, unit for unit,
        // so the length stays the same.
        if (c == u'\uFF08')
            c = u'(';
        else if (c == u'\uFF09')
            c = u')';
    }
    return out;
}

}  // namespace dravoui
