#include "Drivers.h"

namespace pixelcodec {

uint32_t DriveFax(const EncodeImageInfo& info, int32_t k, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    return 0;
}

}  // namespace pixelcodec
