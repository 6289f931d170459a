#include "Drivers.h"

namespace pixelcodec {

uint32_t DriveDjvuBitonal(const EncodeImageInfo& info, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    return 0;
}

}  // namespace pixelcodec
