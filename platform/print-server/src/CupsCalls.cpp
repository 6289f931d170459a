#include "CupsCalls.h"

#include "platform/NeverDestroyed.h"

namespace platform::cups {

LazyLibrary& Library()
{
    static const char* const kNames[] = {
#define DRAVO_CUPS_NAME(name) #name,
        DRAVO_CUPS_CALLS(DRAVO_CUPS_NAME)
#undef DRAVO_CUPS_NAME
        nullptr};
    // Never destroyed: the layer may be called from exit handlers.
    static NeverDestroyed<LazyLibrary> library("libcups.so.2", kNames);
    return library.Get();
}

}  // namespace platform::cups
