// Document security of a printed job.
#include "PrintSecurity.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "printcapture/PrnInterfaces.h"
#include "platform/CodePage.h"
#include "qob/QOBKernel.h"
#include "qob/objects/Permission.h"
#include "qob/objects/Security.h"
#include "settings/IniFile.h"

namespace printcap {

namespace {

// Reads a job's passwords and permission flags from an ini file and puts them on the builder
// document. The file is opened and checked for ownership before its text is parsed into
// SecuritySettings, whose enabled flag decides whether ApplySecurity touches the document. A file
// that fails the checks, or a password that cannot be converted, sets refused and leaves enabled
// false, so a caller has to look at refused to tell this from a job without security.
constexpr char kSecuritySection[] = "QUIRSecurity";
constexpr size_t kMaxSecurityFile = 64 * 1024;


// The folder part of a path ("." without one).
std::string FolderOf(const std::string& path)
{
    // "/a/b.ini" gives "/a", "/b.ini" gives "/", and "b.ini" gives ".".
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// True when the open file and its folder are the current user's alone.
bool OwnedPrivately(int fd, const std::string& path)
{
    struct stat file {};
    struct stat folder {};
    const uid_t user = ::geteuid();
    // The mask takes in the set-id and sticky bits, so the mode must be exactly 0600; even 0400 is
    // turned down. fstat asks about the open descriptor, so the answer belongs to the very file
    // that is read afterwards.
    if (::fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_uid != user || (file.st_mode & 07777) != 0600)
        return false;
    if (::stat(FolderOf(path).c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode) || folder.st_uid != user)
        return false;
    // A folder of mode 0755 passes, one of 0775 does not.
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

std::optional<std::string> ReadPrivateFile(const std::string& path)
{
    // O_NOFOLLOW makes the open fail when the last path part is a symbolic link. O_NONBLOCK keeps
    // the open from waiting when the path is a FIFO; the regular-file test then rejects it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> text;
    if (OwnedPrivately(fd, path)) {
        std::string bytes;
        char buffer[4096];
        ssize_t got = 0;
        while ((got = ::read(fd, buffer, sizeof buffer)) > 0 && bytes.size() <= kMaxSecurityFile)
            bytes.append(buffer, size_t(got));
        // Only a read that reached the end of the file counts. After a read error got is negative,
        // and for a file over 64 KiB the loop stops early with got still positive, so both give no
        // text instead of a cut one.
        if (got == 0 && bytes.size() <= kMaxSecurityFile)
            text = std::move(bytes);
    }
    ::close(fd);
    return text;
}

}  // namespace

SecuritySettings ReadSecuritySettings(const std::string& path)
{
    SecuritySettings settings;
    struct stat info {};
    // lstat looks at the link itself, so a dangling link counts as present and ends up refused,
    // not as a missing file.
    if (path.empty() || ::lstat(path.c_str(), &info) != 0)
        return settings;
    const std::optional<std::string> text = ReadPrivateFile(path);
    if (!text) {
        settings.refused = true;
        return settings;
    }
    return ParseSecuritySettings(*text);
}

SecuritySettings ParseSecuritySettings(const std::string& text)
{
    SecuritySettings settings;
    COptimizeIniFile ini("", 0, 0, 0);
    ini.ParseText(text.data(), text.size());
    auto password = [&](const char* key, std::u16string& out) {
        const char* value = ini.ReadString(kSecuritySection, key, "", 0);
        // Conversion fails on invalid bytes instead of replacing them, since a password with
        // replaced characters would no longer be the one the user typed.
        std::optional<std::u16string> wide = platform::AnsiToUtf16(value ? value : "", platform::OnInvalid::Fail);
        if (!wide)
            settings.refused = true;
        else
            out = std::move(*wide);
    };
    password("QUIRUserPassword", settings.userPassword);
    password("QUIRAdminPassword", settings.adminPassword);
    auto flag = [&](const char* key) { return ini.ReadBool(kSecuritySection, key, 0) != 0; };
    settings.allowPrint = flag("QUIRAllowPrint");
    settings.allowEditContent = flag("QUIRAllowEditContent");
    settings.allowFillForm = flag("QUIRAllowFillForm");
    settings.allowRevisePage = flag("QUIRAllowRevisePage");
    settings.allowEditAnnot = flag("QUIRAllowEditAnnot");
    settings.allowView = flag("QUIRAllowView");
    settings.allowEdit = flag("QUIRAllowEdit");
    settings.allowExport = flag("QUIRAllowExport");
    // One bad password drops both, and the early return leaves enabled false.
    if (settings.refused) {
        settings.userPassword.clear();
        settings.adminPassword.clear();
        return settings;
    }
    // One of these flags is enough without a password: QUIRAllowPrint alone turns security on, and
    // ApplySecurity then generates the admin password.
    settings.enabled = !settings.userPassword.empty() || !settings.adminPassword.empty() || settings.allowPrint ||
                       settings.allowEditContent || settings.allowFillForm || settings.allowRevisePage ||
                       settings.allowExport || settings.allowEdit;
    return settings;
}

std::vector<int32_t> PermissionOrder(const SecuritySettings& s, int32_t version)
{
    // Viewing is granted in every case. With only allowEdit set, version 1 gives view, edit, fill,
    // assemble, annotate, while version 2 gives view, edit, assemble.
    std::vector<int32_t> bits {QOB_PERMISSION_VIEW};
    if (s.allowEditContent || s.allowEdit)
        bits.push_back(QOB_PERMISSION_EDIT);
    if (s.allowPrint)
        bits.push_back(QOB_PERMISSION_PRINT);
    if (version < 2 && (s.allowFillForm || s.allowEdit))
        bits.push_back(QOB_PERMISSION_FILL);
    if (s.allowRevisePage || s.allowEdit)
        bits.push_back(QOB_PERMISSION_ASSEMBLE);
    if (version < 2 && s.allowEdit)
        bits.push_back(QOB_PERMISSION_ANNOTATE);
    if (s.allowExport)
        bits.push_back(QOB_PERMISSION_EXPORT);
    return bits;
}

std::u16string GenerateAdminPassword()
{
    // One byte for the length and up to 24 for the digits. A first byte of 200 gives 200 * 19 /
    // 256 = 14, so 20 digits; 255 gives 18, so 24 digits, which uses the last byte.
    uint8_t random[25];
    size_t have = 0;
    while (have < sizeof random) {
        const ssize_t got = ::getrandom(random + have, sizeof random - have, 0);
        // A signal can interrupt the call, and it may return fewer bytes than asked for, so the
        // loop goes on until the buffer is full.
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return {};
        have += size_t(got);
    }
    static constexpr char16_t kDigits[] = u"0123456789abcdef";
    // The length from the first byte (6 + 0..18), each digit from one byte.
    const size_t length = 6 + size_t(random[0]) * 19 / 256;
    std::u16string password;
    for (size_t k = 0; k < length; ++k)
        password += kDigits[random[1 + k] & 15];
    return password;
}

int32_t ApplySecurity(IQOBDoc* doc, SecuritySettings settings, int32_t version)
{
    if (!settings.enabled)
        return 0;
    IQOBSecurity* security = doc ? doc->GetSecurity() : nullptr;
    if (!security)
        return kPrintNoSecurity;
    if (settings.adminPassword.empty())
        settings.adminPassword = GenerateAdminPassword();
    // Still empty means that the generator failed; stopping here comes before any password is set
    // on the document.
    if (settings.adminPassword.empty())
        return kPrintNoSecurity;
    security->SetUserPassword(settings.userPassword.c_str());
    security->SetAdminPassword(settings.adminPassword.c_str());
    QOBPermission* permission = security->GetPermission();
    if (!permission)
        return kPrintNoSecurity;
    for (const int32_t bit : PermissionOrder(settings, version))
        permission->AddPermission(bit);
    return 0;
}

}  // namespace printcap
