// Types 9 to 11: 24-bit rows (bottom row first) through the JPEG 2000 glue.
#include "Drivers.h"
#include "pixelcodec/JpxEncoder.h"

#include <algorithm>

namespace pixelcodec {

// Repacks tightly packed rows to the four-byte row alignment CJpxEncoder expects, codes them in
// one final Append and hands the codestream to out. A result of 0 means failure.
uint32_t DriveJpx(const EncodeImageInfo& info, float rate, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    if (!ImageSideValid(info) || info.BitsPerPixel != 24)
        return 0;
    const uint64_t rowBytes = uint64_t(info.BitsPerPixel) * info.Width / 8;
    // For a width of 5, rowBytes is 15 and padded is 16. At a multiple of 4 both agree and the
    // caller's data is used without a copy.
    const uint64_t padded = (uint64_t(info.BitsPerPixel) * info.Width + 31) / 32 * 4;
    const std::optional<size_t> bytes = ImageBytes(info, rowBytes, size);
    // The padded size is checked in 64 bits before rows is allocated.
    if (!bytes || padded * info.Height > CJpxEncoder::kMaxInput)
        return 0;
    std::vector<uint8_t> rows;
    const uint8_t* input = data;
    size_t length = *bytes;
    if (padded != rowBytes) {
        rows.assign(static_cast<size_t>(padded * info.Height), 0);
        for (size_t y = 0; y < info.Height; ++y)
            std::copy_n(data + y * rowBytes, rowBytes, rows.data() + y * padded);
        input = rows.data();
        length = rows.size();
    }
    CJpxEncoder jpx;
    if (jpx.Prepare(info) != 0)
        return 0;
    std::vector<uint8_t> coded;
    if (jpx.Append(input, length, coded, rate, 1) != 0)
        return 0;
    const uint32_t n = out.Complete(coded.data(), coded.size());
    jpx.Release(coded);
    return n;
}

}  // namespace pixelcodec
