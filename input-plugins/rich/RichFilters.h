#pragma once
// RichInput's printing: the source document printed through the office host
// of its kind (Word, Excel, PowerPoint, Visio), over the automation layer,
// into the virtual printer with printing to a file, so that the printer's
// PostScript lands in the plug-in's temporary file. One filter per host,
// chosen by the source's extension.
#include <cstdint>
#include <memory>
#include <string>

#include "input-plugins/RichInput.h"
#include "platform/automation/Dispatch.h"

namespace ipn {

class CFileMapping;

inline constexpr char16_t kZidPrinter[] = u"Korrind ZID Converter";

// Codes of a failed print (0: success); InitializeInputPlugIn turns them
// into the host's message.
enum RichCode : int {
    kRichFileUnreadable = -1,
    kRichNoOutput = -2,
    kWordStartFailed = 4000,
    kWordOpenFailed = 4001,
    kExcelStartFailed = 4010,
    kExcelOpenFailed = 4011,
    kExcelTooOld = 4012,
    kVisioStartFailed = 4015,
    kVisioOpenFailed = 4016,
    kVisioTooOld = 4017,
    kPowerPointStartFailed = 4020,
    kPowerPointOpenFailed = 4021,
    kRichNoFilter = 4030,
    kRichAutomationFailed = 20000,
};

// How long the filters wait: the pause between checks of an output file and
// between attempts to start a host (tests shorten them).
struct RichTiming {
    int pollMs = 1000;
    int startPauseMs = 500;
};

class IFileFilter {
public:
    virtual ~IFileFilter() = default;
    // 1; not called.
    virtual int Open(const char* path, void* parent);
    // Word: closes the document; the others forget their temporary name.
    virtual int CloseDocument();
    // Closes and quits what is still open; 1, or 0 after an automation error.
    virtual int Release();
    // Prints the source into output: 1 on success, 0 with errorCode set.
    virtual int Print(const std::string& output, void* parent) = 0;

    int errorCode = 0;
    std::string source;
    std::string temporaryName;
    IProgressEstimator* estimator = nullptr;
    RichTiming timing;

protected:
    // The host's root object, started in five attempts; empty after the
    // fifth failure, with errorCode set to startError.
    platform::automation::DispatchLite StartApplication(const char16_t* progId, int startError);
    // The estimator told of n pages with their weights.
    void Estimate(int32_t pages, float firstWeight, float otherWeight) const;
    // errorCode 20000 unless one is set.
    void AutomationFailed();

    platform::automation::DispatchLite m_application;
};

// The filter of the source's last extension, or null.
std::unique_ptr<IFileFilter> CreateFileFilter(const std::string& source, IProgressEstimator* estimator);

// True once the file has content; false when it stays missing, empty or
// unreadable past the bound (about 180 checks missing or unreadable, 10 empty).
bool WaitForOutputFile(const std::string& path, int pollMs = 1000);

// Prints the source into a new temporary file ("u24") and opens the reader
// on it (reader is set whenever the file was made). 0, or the code of the
// failed step.
int PrintSourceToTemporaryFile(const std::string& source, IProgressEstimator* estimator,
                               std::unique_ptr<CFileMapping>& reader, const RichTiming& timing = {});

}  // namespace ipn
