/*
 * Finds FreeImage functions in a shared library mapped on demand: Function maps it if needed, then
 * uses the Call value as an index into kNames, whose order must therefore follow Call.
 */
#include "platform/FreeImageCalls.h"

#include "platform/LazyLibrary.h"
#include "platform/NeverDestroyed.h"

namespace platform {

void StartMappedImageLibrary();

namespace fi {

namespace {

LazyLibrary& ImageLibraryObject()
{
    static const char* const kNames[] = {
#define DRAVO_FREEIMAGE_NAME(name) "FreeImage_" #name,
        DRAVO_FREEIMAGE_CALLS(DRAVO_FREEIMAGE_NAME)
#undef DRAVO_FREEIMAGE_NAME
        nullptr};
    // Never destroyed: pictures may still be freed by exit handlers.
    static NeverDestroyed<LazyLibrary> library("libfreeimage.so.3", kNames, StartMappedImageLibrary);
    return library.Get();
}

}  // namespace

void* Function(Call call)
{
    LazyLibrary& library = ImageLibraryObject();
    library.Require();
    return library.Function(static_cast<size_t>(call));
}

// Asks without Require, so StartImageLibrary and StopImageLibrary can test the state first.
bool IsMapped()
{
    return ImageLibraryObject().IsLoaded();
}

}  // namespace fi

}  // namespace platform
