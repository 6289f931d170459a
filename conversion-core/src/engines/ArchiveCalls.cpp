#include "engines/ArchiveCalls.h"

#include "platform/LazyLibrary.h"

namespace archive_calls {

void* Function(Call call)
{
    static const char* const kNames[] = {
#define DRAVO_ARCHIVE_NAME(name) #name,
        DRAVO_ARCHIVE_CALLS(DRAVO_ARCHIVE_NAME)
#undef DRAVO_ARCHIVE_NAME
        nullptr};
    // Never destroyed: a reader may still be freed by an exit handler.
    static platform::LazyLibrary* const library = new platform::LazyLibrary("libarchive.so.13", kNames);
    library->Require();
    return library->Function(static_cast<size_t>(call));
}

}  // namespace archive_calls
