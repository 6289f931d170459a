// The job settings record and the progress of a printed job.
#include <algorithm>
#include <cstring>

#include "PrinterSide.h"
#include "platform/CodePage.h"
#include "printjob/PrintProgress.h"

namespace printerside {

namespace {

// Cuts the text to kPrintTextUnits - 1 units so that the terminator still fits; field must have
// room for kPrintTextUnits units.
void Put(char16_t* field, const std::u16string& text)
{
    const size_t n = std::min(text.size(), kPrintTextUnits - 1);
    std::copy_n(text.data(), n, field);
    field[n] = u'\0';
}

// The pointer returned belongs to text, so it holds only while that string lives unchanged.
const char16_t* Optional(const std::u16string& text)
{
    return text.empty() ? nullptr : text.c_str();
}

int32_t JobIdOf(const printjob::PrintConfig& config)
{
    return config.jobId.value_or(0);
}

}  // namespace

// File names are copied into the record, but title, author, subject and keywords stay pointers
// into config, which therefore has to outlive settings.
void FillJobSettings(const printjob::PrintConfig& config, JobSettings& settings)
{
    std::memset(&settings, 0, sizeof settings);
    Put(settings.srcFile, config.srcFile);
    Put(settings.destFile, config.destFile);
    Put(settings.tplName, config.tplName);
    Put(settings.coverFile, config.coverFile);
    Put(settings.hongtouFile, config.hongtouFile);
    Put(settings.watermarkFile, config.watermarkFile);
    Put(settings.securityFile, config.securityFile);
    Put(settings.wordInfoFile, config.wordInfoFile);
    settings.jobId = JobIdOf(config);
    settings.pptWidth = config.pptWidth.value_or(0);
    settings.pptHeight = config.pptHeight.value_or(0);
    settings.title = Optional(config.title);
    settings.author = Optional(config.author);
    settings.subject = Optional(config.subject);
    settings.keywords = Optional(config.keywords);
}

void ReportPage(const printjob::PrintConfig& config, int page, int pages)
{
    // Whole percent, rounded down: page 1 of 3 gives 33, page 3 of 3 gives 100. A count of zero
    // gives 0 rather than a division by zero.
    const int percent = pages > 0 ? page * 100 / pages : 0;
    printjob::SendPrintProgress(nullptr, JobIdOf(config), printjob::kPrintMessagePage, percent);
}

void ReportEnd(const printjob::PrintConfig& config, const JobOutcome& outcome)
{
    // Kept in a local because the record gets a pointer into it. A message that does not convert
    // becomes empty and is sent as null.
    const std::u16string text = platform::Utf8ToUtf16(outcome.message).value_or(u"");
    printjob::SendPrintProgress(text.empty() ? nullptr : text.c_str(), JobIdOf(config),
                                outcome.code == 0 ? printjob::kPrintMessageDone : printjob::kPrintMessageStopped,
                                outcome.code == 0 ? 100 : 0);
}

}  // namespace printerside
