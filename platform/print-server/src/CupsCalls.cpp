#include "CupsCalls.h"

namespace platform::cups {

LazyLibrary& Library()
{
    static const char* const kNames[] = {
#define DRAVO_CUPS_NAME(name) #name,
        DRAVO_CUPS_CALLS(DRAVO_CUPS_NAME)
#undef DRAVO_CUPS_NAME
        nullptr};
    // Never destroyed: the layer may be called from exit handlers.
    static LazyLibrary* const library = new LazyLibrary("libcups.so.2", kNames);
    return *library;
}

}  // namespace platform::cups
