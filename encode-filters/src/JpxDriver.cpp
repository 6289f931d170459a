#include "Drivers.h"

namespace pixelcodec {

uint32_t DriveJpx(const EncodeImageInfo& info, float rate, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    return 0;
}

}  // namespace pixelcodec
