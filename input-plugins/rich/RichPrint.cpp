// RichInput's conversion step: the filter of the source's kind prints it
// into the temporary file, which the reader then hands out.
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "../common/PsTempFile.h"
#include "RichFilters.h"

namespace ipn {

bool WaitForOutputFile(const std::string& path, int pollMs)
{
    // A missing, read-only or unreadable file counts 1 a check, an empty
    // one 18: the wait ends after 180 checks at most.
    constexpr int kBound = 180;
    int counter = 0;
    while (counter < kBound) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pollMs));
        struct stat info {};
        if (::stat(path.c_str(), &info) != 0 || ::access(path.c_str(), W_OK) != 0 || !S_ISREG(info.st_mode)) {
            ++counter;
            continue;
        }
        if (::access(path.c_str(), R_OK) != 0) {
            ++counter;
            continue;
        }
        if (info.st_size > 0)
            return true;
        counter += 18;
    }
    return false;
}

int PrintSourceToTemporaryFile(const std::string& source, IProgressEstimator* estimator,
                               std::unique_ptr<CFileMapping>& reader, const RichTiming& timing)
{
    const std::string temp = CreatePsTempFile("u24");
    if (temp.empty())
        return kRichFileUnreadable;
    reader = std::make_unique<CFileMapping>(temp);
    int code = 0;
    try {
        std::unique_ptr<IFileFilter> filter = CreateFileFilter(source, estimator);
        if (!filter)
            return kRichNoFilter;
        filter->timing = timing;
        if (filter->Print(temp, nullptr) == 0)
            code = filter->errorCode;
        filter->Release();
    } catch (...) {
        return kRichAutomationFailed;
    }
    if (code != 0)
        return code;
    if (!reader->Open())
        return kRichFileUnreadable;
    struct stat info {};
    if (::stat(temp.c_str(), &info) != 0 || info.st_size == 0)
        return kRichNoOutput;
    return 0;
}

}  // namespace ipn
