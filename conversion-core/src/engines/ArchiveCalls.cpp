#include "engines/ArchiveCalls.h"

#include "platform/LazyLibrary.h"
#include "platform/NeverDestroyed.h"

namespace archive_calls {

void* Function(Call call)
{
    static const char* const kNames[] = {
#define DRAVO_ARCHIVE_NAME(name) #name,
        DRAVO_ARCHIVE_CALLS(DRAVO_ARCHIVE_NAME)
#undef DRAVO_ARCHIVE_NAME
        nullptr};
    // Never destroyed: a reader may still be freed by an exit handler.
    static platform::NeverDestroyed<platform::LazyLibrary> library("libarchive.so.13", kNames);
    library.Get().Require();
    return library.Get().Function(static_cast<size_t>(call));
}

}  // namespace archive_calls
