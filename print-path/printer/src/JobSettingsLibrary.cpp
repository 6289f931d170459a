// Loading PrintJobIni per print.
#include "JobSettingsLibrary.h"

#include <dlfcn.h>
#include <unistd.h>

namespace printquir {

namespace {

// Finds libPrintJobIni.so, keeps it loaded for the life of one JobSettingsLibrary object and
// passes the job settings through its entries. The path is the one set with
// SetJobSettingsLibraryPath or else a file beside the object that holds this code. The constructor
// loads the library and looks the entries up; Read, Write and WritePresentation give false when
// theirs is not there, so a failed load needs no separate check.
std::string& LibraryOverride()
{
    static std::string path;
    return path;
}

}  // namespace

// Affects only objects constructed afterwards; an empty path brings back the default place.
void SetJobSettingsLibraryPath(std::string path)
{
    LibraryOverride() = std::move(path);
}

std::string PrinterLibraryFolder()
{
    // The object that holds the document printer: libPrintQUIR.so, or a
    // program linking it.
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&PrinterLibraryFolder), &info) == 0 || !info.dli_fname)
        return {};
    std::string path = info.dli_fname;
    if (path.empty() || path[0] != '/') {
        // The main program names itself as it was started: its real path.
        char self[4096];
        // readlink adds no terminator, so the count it returns sets the length of the path.
        const ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (n <= 0)
            return {};
        path.assign(self, static_cast<size_t>(n));
    }
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return {};
    // The slash is kept: "/usr/lib/libPrintQUIR.so" gives "/usr/lib/". JobSettingsLibraryPath
    // appends the file name straight to it.
    return path.substr(0, slash + 1);
}

std::string JobSettingsLibraryPath()
{
    if (!LibraryOverride().empty())
        return LibraryOverride();
    // Beside the document printer, never through the library search.
    const std::string folder = PrinterLibraryFolder();
    return folder.empty() ? std::string() : folder + "libPrintJobIni.so";
}

JobSettingsLibrary::JobSettingsLibrary()
{
    const std::string path = JobSettingsLibraryPath();
    // Holds for the override as well: dlopen would search the library path for a bare name and
    // take a relative one from the current folder.
    if (path.empty() || path[0] != '/')
        return;
    // RTLD_NOW makes an unresolved symbol fail here and not in the middle of a print; RTLD_LOCAL
    // keeps the library's symbols from serving other libraries.
    m_handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle)
        return;
    // An entry that is not found stays null and disables only the method that uses it.
    m_read = reinterpret_cast<ReadEntry>(::dlsym(m_handle, "ReadIniFile"));
    m_write = reinterpret_cast<WriteEntry>(::dlsym(m_handle, "WriteIniFile"));
    m_writePpt = reinterpret_cast<WritePptEntry>(::dlsym(m_handle, "WritePPTIniFile"));
}

JobSettingsLibrary::~JobSettingsLibrary()
{
    if (m_handle)
        ::dlclose(m_handle);
}

bool JobSettingsLibrary::Read(JobSettingStrings& settings) const
{
    // Emptied first, so a caller that gets false holds blank settings and not those of an earlier
    // read.
    settings = JobSettingStrings{};
    if (!m_read)
        return false;
    auto& s = settings.strings;
    m_read(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), s[5].data(), s[6].data(), nullptr,
           &settings.jobId, settings.notifyTitle.data());
    // Whatever the library wrote, every buffer ends inside its units.
    for (auto& text : s)
        text.back() = u'\0';
    settings.notifyTitle.back() = u'\0';
    return true;
}

bool JobSettingsLibrary::Write(const JobSettingStrings& settings, const std::u16string& destination,
                               int32_t jobId) const
{
    if (!m_write)
        return false;
    const auto& s = settings.strings;
    // The destination takes the place of s[1], and the jobId argument is sent instead of
    // settings.jobId. True means only that the entry was called.
    m_write(s[0].data(), destination.c_str(), s[2].data(), s[3].data(), s[4].data(), s[5].data(), s[6].data(),
            nullptr, jobId);
    return true;
}

bool JobSettingsLibrary::WritePresentation(const JobSettingStrings& settings, int32_t jobId,
                                           const std::u16string& width, const std::u16string& height) const
{
    if (!m_writePpt)
        return false;
    const auto& s = settings.strings;
    // Unlike Write, this passes s[1] itself; width and height go as text after the job id.
    m_writePpt(s[0].data(), s[1].data(), s[2].data(), s[3].data(), s[4].data(), s[5].data(), s[6].data(), nullptr,
               jobId, width.c_str(), height.c_str());
    return true;
}

}  // namespace printquir
