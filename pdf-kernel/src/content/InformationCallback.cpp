// The information callback, kept process-wide.
#include "content/InformationCallback.h"

#include <atomic>

#include "platform/Export.h"

namespace {
std::atomic<HULInformationCallback> g_informationCallback{nullptr};
}

void PdfSetInformationCallback(HULInformationCallback callback)
{
    g_informationCallback.store(callback);
}

void PdfReportInformation(int32_t code)
{
    // The pointer is loaded once into a local, so the null test and the call use the same value
    // even if another thread sets or clears the callback in between.
    if (HULInformationCallback callback = g_informationCallback.load())
        callback(code);
}

DRAVO_EXPORT int HUL_SetInformationCallbackFunc(HULInformationCallback callback)
{
    PdfSetInformationCallback(callback);
    return 0;
}
