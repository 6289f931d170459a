#pragma once
// PrintJobIni, loaded for one print by absolute path from the document
// printer's folder: the job setting strings of the current print job read,
// and the settings of the next one written.
#include <array>
#include <cstdint>
#include <string>

namespace printquir {

inline constexpr size_t kJobSettingUnits = 260;

struct JobSettingStrings {
    // Positions 1 to 7; position 2 is the destination the printer side writes.
    std::array<std::array<char16_t, kJobSettingUnits>, 7> strings{};
    int32_t jobId = 0;
    std::array<char16_t, kJobSettingUnits> notifyTitle{};

    std::u16string Destination() const { return strings[1].data(); }
    std::u16string NotifyTitle() const { return notifyTitle.data(); }
};

// The folder of the object holding the document printer, with a trailing '/'.
std::string PrinterLibraryFolder();

// The library file the document printer loads (a test may name another;
// empty gives the one beside the library back).
void SetJobSettingsLibraryPath(std::string path);
std::string JobSettingsLibraryPath();

class JobSettingsLibrary {
public:
    // Loads the library; Loaded() false when it is missing.
    JobSettingsLibrary();
    ~JobSettingsLibrary();
    JobSettingsLibrary(const JobSettingsLibrary&) = delete;
    JobSettingsLibrary& operator=(const JobSettingsLibrary&) = delete;

    bool Loaded() const { return m_handle != nullptr; }
    bool CanRead() const { return m_read != nullptr; }
    bool CanWrite() const { return m_write != nullptr; }
    // "ReadIniFile": fills the strings (zeroed first); false without the entry.
    bool Read(JobSettingStrings& settings) const;
    // "WriteIniFile" with the destination and job id given.
    bool Write(const JobSettingStrings& settings, const std::u16string& destination, int32_t jobId) const;
    // "WritePPTIniFile" with the slide size texts.
    bool WritePresentation(const JobSettingStrings& settings, int32_t jobId, const std::u16string& width,
                           const std::u16string& height) const;

private:
    using ReadEntry = void (*)(char16_t*, char16_t*, char16_t*, char16_t*, char16_t*, char16_t*, char16_t*, void*,
                               int32_t*, char16_t*);
    using WriteEntry = void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                const char16_t*, const char16_t*, void*, int32_t);
    using WritePptEntry = void (*)(const char16_t*, const char16_t*, const char16_t*, const char16_t*,
                                   const char16_t*, const char16_t*, const char16_t*, void*, int32_t,
                                   const char16_t*, const char16_t*);
    void* m_handle = nullptr;
    ReadEntry m_read = nullptr;
    WriteEntry m_write = nullptr;
    WritePptEntry m_writePpt = nullptr;
};

}  // namespace printquir
