// The per-user print job settings file and the per-user print lock.
#include "printjob/PrintJobSettings.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <chrono>
#include <thread>
#include <vector>

#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/RegularFile.h"
#include "settings_env/ProfileFile.h"
#include "settings_env/ProfileText.h"

namespace printjob {

namespace {

// Builds the user's print job folder, reads and writes the ini file in it and locks a file beside
// it. PrintJobFolder is the root of the settings and lock paths, so its failure reaches callers as
// an empty path or no lock, with ec telling why. Reading fills one PrintConfig from two sections;
// writing is split between WritePrintConfig and WriteDocInfo. None of these takes the lock: a
// caller whose settings must stay put until its job has read them holds a PrintLock meanwhile.
constexpr size_t kSettingsValueUnits = 260;

// An existing folder is accepted but checked like a new one: a link, a plain file or another
// user's folder gives permission_denied. lstat looks at the name itself, so even a link to a good
// folder is refused.
bool MakePrivateFolder(const std::string& path, std::error_code& ec)
{
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        ec.assign(errno, std::generic_category());
        return false;
    }
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
        ec = std::make_error_code(std::errc::permission_denied);
        return false;
    }
    return true;
}

std::u16string Wide(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(std::u16string());
}

}  // namespace

// mkdir makes one level, so each is made and checked before the next goes below it. The result
// ends in a slash: callers append a bare file name.
std::string PrintJobFolder(std::error_code& ec)
{
    ec.clear();
    std::string folder = platform::PrivateTempFolder(ec);
    if (folder.empty())
        return {};
    folder += "/PRINTERS";
    if (!MakePrivateFolder(folder, ec))
        return {};
    folder += "/Dravo";
    if (!MakePrivateFolder(folder, ec))
        return {};
    return folder + "/";
}

std::string PrintJobSettingsPath(std::error_code& ec)
{
    std::string folder = PrintJobFolder(ec);
    return folder.empty() ? std::string() : folder + kPrintJobSettingsName;
}

std::optional<PrintConfig> ReadPrintConfig(const std::string& path)
{
    const platform::RegularFileStatus status = platform::ProbeRegularFile(path);
    // No file yet means no settings, a valid empty config; nullopt is kept for the other statuses
    // but Ok.
    if (status == platform::RegularFileStatus::Missing)
        return PrintConfig{};
    if (status != platform::RegularFileStatus::Ok)
        return std::nullopt;
    // Read once for all its keys (a file that cannot be read gives none,
    // as a key missing from it).
    CProfileText file;
    if (file.Load(Wide(path)) != kProfileOk)
        file = CProfileText();
    auto text = [&](const char* section, const char* key) {
        return GetProfileText(file, Wide(section), Wide(key), u"", kSettingsValueUnits);
    };
    auto number = [&](const char* key) -> std::optional<double> {
        const std::string value = platform::Utf16ToUtf8(text(kPrintConfigSection, key)).value_or("");
        double parsed = 0;
        const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), parsed);
        if (error != std::errc() || value.empty())
            return std::nullopt;
        return parsed;
    };
    PrintConfig config;
    config.srcFile = text(kPrintConfigSection, "SrcFile");
    config.destFile = text(kPrintConfigSection, "DestFile");
    config.tplName = text(kPrintConfigSection, "TplName");
    config.coverFile = text(kPrintConfigSection, "CoverFile");
    config.hongtouFile = text(kPrintConfigSection, "HongtouFile");
    config.watermarkFile = text(kPrintConfigSection, "WatermarkFile");
    config.securityFile = text(kPrintConfigSection, "SecurityFile");
    config.wordInfoFile = text(kPrintConfigSection, "WordInfoFile");
    // The range is tested before the cast, which is undefined for a double outside int: 2147483648
    // leaves jobId unset. A fraction is cut, 12.7 to 12.
    if (const auto id = number("JobID"); id && *id >= -2147483648.0 && *id <= 2147483647.0)
        config.jobId = static_cast<int>(*id);
    config.pptWidth = number("PPT_Width");
    config.pptHeight = number("PPT_Height");
    config.title = text(kDocInfoSection, "Title");
    config.author = text(kDocInfoSection, "Author");
    config.subject = text(kDocInfoSection, "Subject");
    config.keywords = text(kDocInfoSection, "Keywords");
    return config;
}

// An empty or absent value goes out as null, which removes its key, so no job key of the previous
// job stays. The document keys are left to WriteDocInfo.
int WritePrintConfig(const std::string& path, const PrintConfig& config)
{
    const std::u16string file = Wide(path);
    const std::u16string section = Wide(kPrintConfigSection);
    // Fixed form with six decimals whatever the locale: 190.5 becomes 190.500000. A number too
    // long for the buffer gives empty text, so its key is removed.
    auto number = [](const std::optional<double>& value) {
        if (!value)
            return std::u16string();
        char buffer[64];
        const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, *value, std::chars_format::fixed, 6);
        return error == std::errc() ? Wide(std::string(buffer, end)) : std::u16string();
    };
    const std::u16string id = config.jobId ? Wide(std::to_string(*config.jobId)) : std::u16string();
    const std::pair<const char16_t*, std::u16string> keys[] = {
        {u"SrcFile", config.srcFile},           {u"DestFile", config.destFile},
        {u"TplName", config.tplName},           {u"CoverFile", config.coverFile},
        {u"HongtouFile", config.hongtouFile},   {u"WatermarkFile", config.watermarkFile},
        {u"SecurityFile", config.securityFile}, {u"WordInfoFile", config.wordInfoFile},
        {u"JobID", id},                         {u"PPT_Width", number(config.pptWidth)},
        {u"PPT_Height", number(config.pptHeight)},
    };
    // One rewrite (and one flush) of the file for every key.
    std::vector<ProfileEntry> entries;
    // The pointers lead into the strings of keys, which must outlive the write below.
    for (const auto& [key, value] : keys)
        entries.push_back({key, value.empty() ? nullptr : value.c_str()});
    return WriteProfileTexts(file, section, entries);
}

// The null key drops the whole section first, so keys empty in config do not keep old text. Each
// non-empty key is then its own write; the first failure skips the rest and is returned.
int WriteDocInfo(const std::string& path, const PrintConfig& config)
{
    const std::u16string file = Wide(path);
    const std::u16string section = Wide(kDocInfoSection);
    int result = WriteProfileText(file, section, nullptr, nullptr);
    const std::pair<const char16_t*, const std::u16string*> keys[] = {
        {u"Title", &config.title}, {u"Author", &config.author}, {u"Subject", &config.subject},
        {u"Keywords", &config.keywords}};
    for (const auto& [key, value] : keys)
        if (result == kProfileOk && !value->empty())
            result = WriteProfileText(file, section, key, value->c_str());
    return result;
}

// Tries every 20 ms until the lock is free or the time is over; 0 tries once, a negative time
// waits without end. flock belongs to the open file, so a second Acquire in the same process waits
// too.
std::optional<PrintLock> PrintLock::Acquire(int timeoutMs, std::error_code& ec)
{
    const std::string folder = PrintJobFolder(ec);
    if (folder.empty())
        return std::nullopt;
    const std::string path = folder + "print.lock";
    // O_CLOEXEC keeps a program started by the holder from inheriting the descriptor, which would
    // hold the lock past the holder's close.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        ec.assign(errno, std::generic_category());
        return std::nullopt;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            return PrintLock(fd);
        if (errno != EWOULDBLOCK && errno != EINTR) {
            ec.assign(errno, std::generic_category());
            break;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) {
            ec = std::make_error_code(std::errc::timed_out);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ::close(fd);
    return std::nullopt;
}

// Closing the descriptor releases the lock; the file itself stays for the next holder.
PrintLock::~PrintLock()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

}  // namespace printjob
