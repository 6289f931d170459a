// Types 6 to 8: interleaved 8-bit rows through the DCT filter.
#include "Drivers.h"
#include "pixelcodec/DctFilter.h"

namespace pixelcodec {

// Yields 0 for a component count other than 1, 3 or 4, or when ImageBytes gives no length.
uint32_t DriveDct(const EncodeImageInfo& info, double scale, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    if (info.Components != 1 && info.Components != 3 && info.Components != 4)
        return 0;
    // Rows are packed, one byte per sample; the 64-bit product cannot wrap for large widths.
    const std::optional<size_t> bytes = ImageBytes(info, uint64_t(info.Width) * info.Components, size);
    if (!bytes)
        return 0;
    DCTParams params;
    params.Width = static_cast<int32_t>(info.Width);
    params.Height = static_cast<int32_t>(info.Height);
    params.Components = static_cast<int32_t>(info.Components);
    params.Scale = scale;
    // Grey has no colours to convert.
    params.ColorTransform = info.Components == 3 || info.Components == 4;
    CDCTFilter dct;
    return DriveFilter(dct, &params, data, *bytes, out);
}

}  // namespace pixelcodec
