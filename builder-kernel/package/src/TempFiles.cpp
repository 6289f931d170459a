// Temporary folders and files of the package, over the platform layer.
#include "TempFiles.h"

#include <filesystem>
#include <optional>
#include <string>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/FileMode.h"
#include "platform/FolderWalk.h"
#include "platform/Folders.h"
#include "platform/OwnedTempFolders.h"
#include "platform/TempNames.h"

namespace fs = std::filesystem;

namespace {

// Wraps the platform's UTF-8 path functions for callers that hold UTF-16 paths. Each path is
// narrowed on the way in, and created names are widened on the way out; text that cannot be
// converted makes the call fail rather than name another file. File system errors are collected in
// error codes and come back as false or an empty string.
std::optional<std::string> Narrow(const CWideString& text)
{
    return platform::Utf16ToUtf8(std::u16string_view(text.GetText(), text.GetLength()),
                                 platform::OnInvalid::Fail);
}

bool Widen(const std::string& text, CWideString& out)
{
    std::optional<std::u16string> wide = platform::Utf8ToUtf16(text, platform::OnInvalid::Fail);
    if (!wide)
        return false;
    out = wide->c_str();
    // The assignment stops at the first NUL, so a shorter result means the text had one inside and
    // the path would be cut.
    return out.GetLength() == static_cast<int32_t>(wide->size());
}

}  // namespace

CWideString PrivateTempFolder()
{
    std::error_code ec;
    std::string folder = platform::PrivateTempFolder(ec);
    CWideString wide;
    if (ec || folder.empty() || !Widen(folder, wide))
        return CWideString();
    return wide;
}

bool MakeTempFolder(const CWideString& parent, const char* prefix, CWideString& folder)
{
    std::optional<std::string> narrow = Narrow(parent);
    if (!narrow || narrow->empty())
        return false;
    std::error_code ec;
    std::string made = platform::CreateOwnedTempFolder(*narrow, prefix, ec);
    return !ec && !made.empty() && Widen(made, folder);
}

bool MakeTempFile(const CWideString& folder, const char* prefix, CWideString& path)
{
    std::optional<std::string> narrow = Narrow(folder);
    if (!narrow || narrow->empty())
        return false;
    std::error_code ec;
    std::string made = platform::CreateTempFile(*narrow, prefix, ec);
    return !ec && !made.empty() && Widen(made, path);
}

// fs::remove returns false for a file that is not there, so a missing file also counts as not
// deleted.
bool RemoveTempFile(const CWideString& path)
{
    std::optional<std::string> narrow = Narrow(path);
    std::error_code ec;
    return narrow && fs::remove(*narrow, ec) && !ec;
}

bool RemoveTempFolder(const CWideString& folder)
{
    std::optional<std::string> narrow = Narrow(folder);
    if (!narrow || narrow->empty())
        return false;
    std::error_code ec;
    bool removed = platform::RemoveTree(*narrow, ec);
    // The mark is given up even when the tree could not be removed completely; the result still
    // reports the removal.
    platform::ReleaseOwnedTempFolder(*narrow);
    return removed;
}

bool PathExists(const CWideString& path)
{
    std::optional<std::string> narrow = Narrow(path);
    std::error_code ec;
    return narrow && !narrow->empty() && fs::exists(*narrow, ec);
}

bool IsFolder(const CWideString& path)
{
    std::optional<std::string> narrow = Narrow(path);
    std::error_code ec;
    return narrow && !narrow->empty() && fs::is_directory(*narrow, ec);
}

bool EnsureFolder(const CWideString& path)
{
    std::optional<std::string> narrow = Narrow(path);
    if (!narrow || narrow->empty())
        return false;
    std::error_code ec;
    // The error is ignored on purpose: a folder that already exists is fine, and the check below
    // decides. Missing parents are not created.
    fs::create_directory(*narrow, ec);
    return fs::is_directory(*narrow, ec);
}

// Looks for the last slash: "/a/b" gives "/a", "/a" gives "/" and "a" gives ".".
CWideString FolderOf(const CWideString& path)
{
    for (int32_t i = path.GetLength() - 1; i >= 0; --i) {
        if (path.GetAt(i) == u'/')
            return i == 0 ? CWideString(u"/") : path.Left(i);
    }
    return CWideString(u".");
}

bool ReplaceFile(const CWideString& from, const CWideString& to)
{
    std::optional<std::string> source = Narrow(from);
    std::optional<std::string> target = Narrow(to);
    if (!source || !target)
        return false;
    std::error_code ec;
    fs::file_status old = fs::status(*target, ec);
    fs::perms mode = !ec && fs::is_regular_file(old) ? old.permissions()
                                                     : static_cast<fs::perms>(platform::NewFileMode());
    // The mode is set before the rename, so the target does not appear under its final name with
    // the temporary file's mode first. A failure here is dropped and only the rename decides the
    // result.
    fs::permissions(*source, mode & fs::perms::mask, ec);
    ec.clear();
    // A rename does not copy, so both paths must be on the same file system.
    fs::rename(*source, *target, ec);
    return !ec;
}
