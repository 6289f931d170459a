#pragma once
// The document printer's filter family: one filter per kind of document and
// host, chosen by the source's extension. Each filter prints through the
// office host the automation layer gives (printquir::SetHostFactory lets a
// test give its own).
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "printquir/DocumentPrinter.h"

class CZulEstimateEngine;

namespace printquir {

using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::DispatchLite;

// The root object of a program id; throws AutomationError.
using HostFactory = std::function<DispatchLite(const std::u16string& progId)>;
// Null gives the automation layer's own provider back.
void SetHostFactory(HostFactory factory);
DispatchLite CreateHostObject(const std::u16string& progId);
// attempts tries, pauseMs apart (the print clock's pauses); an empty object
// when none succeeded.
DispatchLite StartHostObject(const std::u16string& progId, int attempts, int pauseMs);

// The process-wide settings of the library.
const std::u16string& PrinterName();
int32_t BackgroundFlag();

class IFileFilter {
public:
    virtual ~IFileFilter() = default;
    // Ends the use of the host; after a time-out of the print-state wait the
    // host objects are dropped without calls, which ends the host process
    // this filter started (its provider's process group) and no other.
    // 1, or 0 when closing or quitting failed.
    virtual int32_t Release();
    // Non-zero on success; on failure the error code is set.
    virtual int32_t Print(const std::u16string& output, int32_t first, int32_t last) = 0;
    virtual int32_t Meld(const std::vector<std::u16string>& paths, std::u16string& mergedPath, float pageWidth,
                         float pageHeight);

    int32_t errorCode = 0;
    std::u16string source;
    CZulEstimateEngine* estimator = nullptr;
    bool hostStarted = false;

protected:
    // Closes and quits as the filter's host wants it (not after a time-out).
    virtual void CloseHost() {}
    // Drops every host object the filter holds.
    virtual void DropHost() {}
    // Declares steps on the estimator: slot 7, slot 3 with the weights, slot 4.
    void DeclareSteps(const std::vector<float>& weights, bool declare) const;
    void StepDone() const;
};

// The filter for the source's extension (any case), or null. Clears the
// time-out flag and deletes Message.ini first when a filter is made.
std::unique_ptr<IFileFilter> CreateFileFilter(const std::u16string& source, CZulEstimateEngine* estimator);

std::unique_ptr<IFileFilter> MakeWordFilter();
std::unique_ptr<IFileFilter> MakeWpsFilter();
std::unique_ptr<IFileFilter> MakePowerPointFilter();
std::unique_ptr<IFileFilter> MakeWpsShowFilter();
std::unique_ptr<IFileFilter> MakeExcelFilter();
std::unique_ptr<IFileFilter> MakeWpsSheetFilter();
std::unique_ptr<IFileFilter> MakeEioFilter();

// Helpers of the filters.
bool FileExists(const std::u16string& path);
bool FileHasContent(const std::u16string& path);
void RemoveFile(const std::u16string& path);
bool CopyFileOver(const std::u16string& from, const std::u16string& to);
std::string SystemPath(const std::u16string& path);
// A missing optional argument.
AutoVariant Missing();
std::vector<AutoArg> Args(std::initializer_list<AutoVariant> values);

}  // namespace printquir
