// libPrintJobIni.so: the job setting strings of the user's QUIRPRINTER.ini
// for the document printer. Positions 1 to 7 are SrcFile, DestFile, TplName,
// CoverFile, WatermarkFile, SecurityFile and WordInfoFile; keys the strings
// do not carry (the red-head file, the slide size, [DocInfo]) keep their
// values on a write. No key of the file names a window to notify, so the
// notify title is always empty.
#include <cstdlib>
#include <cstdint>
#include <optional>
#include <string>
#include <system_error>

#include "platform/CodePage.h"
#include "platform/Export.h"
#include "printjob/PrintJobSettings.h"

namespace {

// Buffer size in UTF-16 units, terminator included, shared by Put and Take.
constexpr size_t kUnits = 260;
constexpr int32_t kNoJobId = 19999;

// Cuts the text to 259 units and always terminates it: a text of 300 units fills indexes 0 to 258
// and puts the terminator at 259. A null target is skipped, so a caller may leave out strings it
// does not want.
void Put(char16_t* target, const std::u16string& text)
{
    if (!target)
        return;
    const size_t n = std::min(text.size(), kUnits - 1);
    text.copy(target, n);
    target[n] = u'\0';
}

// Stops after 259 units even without a terminator, so a full buffer of 260 is not overrun. Null
// and empty input both give an empty string.
std::u16string Take(const char16_t* text)
{
    if (!text)
        return {};
    size_t n = 0;
    while (n < kUnits - 1 && text[n] != u'\0')
        ++n;
    return std::u16string(text, n);
}

// Parses the leading number and ignores what follows it, so "25.4mm" gives 25.4.
std::optional<double> Number(const char16_t* text)
{
    const std::string narrow = platform::Utf16ToUtf8(Take(text)).value_or("");
    if (narrow.empty())
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(narrow.c_str(), &end);
    // strtod returns 0 both for "0" and for text without a number; only an unmoved end pointer
    // tells them apart.
    if (end == narrow.c_str())
        return std::nullopt;
    return value;
}

// ok separates a configuration really read from the default one, which the write functions must
// not store.
struct Settings {
    std::string path;
    printjob::PrintConfig config;
    bool ok = false;
};

// Leaves ok false, with a default config, when there is no settings path or the read fails.
Settings Load()
{
    Settings settings;
    std::error_code ec;
    settings.path = printjob::PrintJobSettingsPath(ec);
    if (settings.path.empty())
        return settings;
    if (std::optional<printjob::PrintConfig> config = printjob::ReadPrintConfig(settings.path)) {
        settings.config = std::move(*config);
        settings.ok = true;
    }
    return settings;
}

// Replaces just the seven strings and the job id, so the other fields keep what Load read. A null
// string clears its field.
void Assign(printjob::PrintConfig& config, const char16_t* s1, const char16_t* s2, const char16_t* s3,
            const char16_t* s4, const char16_t* s5, const char16_t* s6, const char16_t* s7, int32_t jobId)
{
    config.srcFile = Take(s1);
    config.destFile = Take(s2);
    config.tplName = Take(s3);
    config.coverFile = Take(s4);
    config.watermarkFile = Take(s5);
    config.securityFile = Take(s6);
    config.wordInfoFile = Take(s7);
    config.jobId = jobId;
}

}  // namespace

DRAVO_EXPORT void ReadIniFile(char16_t* s1, char16_t* s2, char16_t* s3, char16_t* s4, char16_t* s5, char16_t* s6,
                              char16_t* s7, void*, int32_t* jobId, char16_t* notifyTitle)
{
    // ok is not tested here: after a failed load the caller receives the default configuration's
    // values.
    const Settings settings = Load();
    const printjob::PrintConfig& c = settings.config;
    Put(s1, c.srcFile);
    Put(s2, c.destFile);
    Put(s3, c.tplName);
    Put(s4, c.coverFile);
    Put(s5, c.watermarkFile);
    Put(s6, c.securityFile);
    Put(s7, c.wordInfoFile);
    if (jobId)
        *jobId = c.jobId.value_or(kNoJobId);
    Put(notifyTitle, u"");
}

DRAVO_EXPORT void WriteIniFile(const char16_t* s1, const char16_t* destination, const char16_t* s3,
                               const char16_t* s4, const char16_t* s5, const char16_t* s6, const char16_t* s7, void*,
                               int32_t jobId)
{
    Settings settings = Load();
    // Writing after a failed load would put defaults in place of the keys these strings do not
    // carry.
    if (!settings.ok)
        return;
    Assign(settings.config, s1, destination, s3, s4, s5, s6, s7, jobId);
    printjob::WritePrintConfig(settings.path, settings.config);
}

DRAVO_EXPORT void WritePPTIniFile(const char16_t* s1, const char16_t* s2, const char16_t* s3, const char16_t* s4,
                                  const char16_t* s5, const char16_t* s6, const char16_t* s7, void*, int32_t jobId,
                                  const char16_t* slideWidth, const char16_t* slideHeight)
{
    Settings settings = Load();
    if (!settings.ok)
        return;
    Assign(settings.config, s1, s2, s3, s4, s5, s6, s7, jobId);
    // Unlike WriteIniFile, this replaces the slide size as well; a null or unparsable argument
    // drops the loaded value instead of keeping it.
    settings.config.pptWidth = Number(slideWidth);
    settings.config.pptHeight = Number(slideHeight);
    printjob::WritePrintConfig(settings.path, settings.config);
}
