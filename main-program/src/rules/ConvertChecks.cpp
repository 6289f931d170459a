/*
 * Decides whether a conversion job may be queued and which field takes a dropped file.
 * CheckConvertJob runs its tests in a fixed order and stops at the first refusal, returning a
 * message number with the path it concerns. The file tests rest on StatOf, while the extension
 * tests share LowerExtension, so upper and lower case count alike.
 */
#include "ConvertChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include "MainFolders.h"
#include "PathRules.h"
#include "platform/CodePage.h"

namespace {

// A path that does not convert to UTF-8 counts as not found. Links are followed, so a link to a
// regular file passes as a file.
struct stat StatOf(const std::u16string& path, bool& found)
{
    struct stat st {};
    const std::string native = platform::Utf16ToUtf8(path).value_or(std::string());
    found = !native.empty() && ::stat(native.c_str(), &st) == 0;
    return st;
}

bool IsExistingFile(const std::u16string& path)
{
    bool found = false;
    struct stat st = StatOf(path, found);
    return found && S_ISREG(st.st_mode);
}

bool IsExistingFolder(const std::u16string& path)
{
    bool found = false;
    struct stat st = StatOf(path, found);
    return found && S_ISDIR(st.st_mode);
}

// Gives the extension without its dot, lowering ASCII letters only. In "/a.b/c" the last dot lies
// before the name, so the result is empty.
std::u16string LowerExtension(const std::u16string& path)
{
    const std::size_t slash = path.find_last_of(u"/\\");
    const std::size_t nameStart = slash == std::u16string::npos ? 0 : slash + 1;
    const std::size_t dot = path.find_last_of(u'.');
    if (dot == std::u16string::npos || dot < nameStart)
        return {};
    std::u16string ext = path.substr(dot + 1);
    for (char16_t& c : ext) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    }
    return ext;
}

}  // namespace

bool FitsJobRecord(const std::u16string& path)
{
    if (path.size() > kMaxPagePath)
        return false;
    // The byte count can exceed the limit when the character count does not: 130 characters of two
    // bytes each make 260 bytes and are refused. An empty conversion of a non-empty path is
    // refused as well.
    const std::string ansi = AnsiPath(path);
    return path.empty() || (!ansi.empty() && ansi.size() <= kMaxPagePath);
}

bool HasQuirExtension(const std::u16string& path) { return LowerExtension(path) == u"quir"; }

std::u16string WithQuirExtension(const std::u16string& target)
{
    return HasQuirExtension(target) ? target : target + u".quir";
}

ConvertCheck CheckConvertJob(const std::u16string& source, const std::u16string& target, const std::u16string& cover)
{
    ConvertCheck check;
    auto refuse = [&check](int message, const std::u16string& path) {
        check.message = message;
        check.path = path;
        return check;
    };
    if (!IsExistingFile(source))
        return refuse(39, source);
    if (!IsSupportedSourceFile(source))
        return refuse(11, source);
    if (!cover.empty() && !IsExistingFile(cover))
        return refuse(39, cover);
    // Completed before the length test, so the suffix counts: a target of 255 characters without
    // it becomes 260 and is refused.
    check.target = WithQuirExtension(target);
    const std::u16string* paths[] = {&source, &check.target, &cover};
    for (const std::u16string* path : paths) {
        if (!FitsJobRecord(*path))
            return refuse(12, *path);
    }
    const std::size_t slash = check.target.find_last_of(u"/\\");
    // The slash is kept so that a target directly under the root gives "/" and not an empty
    // folder, which would mean the current directory.
    const std::u16string folder = slash == std::u16string::npos ? std::u16string() : check.target.substr(0, slash + 1);
    if (!IsExistingFolder(folder.empty() ? u"." : folder))
        return refuse(44, folder);
    bool found = false;
    StatOf(check.target, found);
    if (found) {
        if (!CanOpenForWriting(check.target))
            return refuse(45, check.target);
        // Accepted only on condition: message stays 0, and the caller has to ask before it queues
        // the job.
        check.askReplace = true;
        return check;
    }
    // Reached only when nothing exists at the target, so the probe cannot touch an existing file.
    if (!ProbeCreateFile(check.target))
        return refuse(99, check.target);
    return check;
}

ConvertField ConvertFieldAt(int x, int y)
{
    struct Box {
        int y;
        ConvertField field;
    } boxes[] = {{6, ConvertField::Source}, {45, ConvertField::Target}, {123, ConvertField::Cover}};
    for (const Box& b : boxes) {
        // The right and bottom edges are exclusive: the source field covers x 2 to 471 and y 6 to
        // 27.
        if (x >= 2 && x < 2 + 470 && y >= b.y && y < b.y + 22)
            return b.field;
    }
    return ConvertField::None;
}

bool IsAbsoluteDropPath(const std::u16string& path)
{
    if (path.empty())
        return false;
    if (path[0] == u'/' || path[0] == u'\\')
        return true;
    const bool letter = (path[0] >= u'A' && path[0] <= u'Z') || (path[0] >= u'a' && path[0] <= u'z');
    return path.size() >= 2 && letter && path[1] == u':';
}

DropOutcome DropOnField(ConvertField field, const std::u16string& path)
{
    DropOutcome out;
    switch (field) {
    case ConvertField::Source:
        if (IsSupportedSourceFile(path))
            out.take = true;
        else
            out.message = 11;
        break;
    case ConvertField::Target:
        // Another extension is ignored silently here, whereas the other two fields answer with
        // message 11.
        out.take = HasQuirExtension(path);
        break;
    case ConvertField::Cover: {
        const std::u16string ext = LowerExtension(path);
        out.take = ext == u"jpg" || ext == u"jpeg" || ext == u"tif" || ext == u"tiff" || ext == u"bmp" || ext == u"png";
        if (!out.take)
            out.message = 11;
        break;
    }
    case ConvertField::None:
        break;
    }
    return out;
}
