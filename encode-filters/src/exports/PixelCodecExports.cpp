// The exports of libPixelCodec.so.
#include "pixelcodec/Encode.h"
#include "platform/Export.h"

// Adds no checks of its own: request reaches EncodeToBlock as given, even null.
DRAVO_EXPORT int32_t PixelCodecMethod(EncodeRequest* request, int32_t type) {
    return pixelcodec::EncodeToBlock(request, type);
}

DRAVO_EXPORT int32_t InitFilterDll() {
    return 0;
}
