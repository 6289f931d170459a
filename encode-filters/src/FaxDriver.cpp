// Types 4 and 5: bilevel rows through the fax filter.
#include "Drivers.h"
#include "pixelcodec/FaxFilter.h"

namespace pixelcodec {

// The filter gets *bytes rather than size, because it would code surplus input as extra rows. A K
// of 0 selects one-dimensional coding, -1 two-dimensional coding against the previous row.
uint32_t DriveFax(const EncodeImageInfo& info, int32_t k, const uint8_t* data, uint32_t size, CPDFCompress& out) {
    const std::optional<size_t> bytes = ImageBytes(info, (uint64_t(info.Width) + 7) / 8, size);
    if (!bytes)
        return 0;
    FaxParams params;
    params.K = k;
    params.Columns = static_cast<int32_t>(info.Width);
    params.Rows = static_cast<int32_t>(info.Height);
    params.EndOfBlock = 1;
    CFAXFilter fax;
    return DriveFilter(fax, &params, data, *bytes, out);
}

}  // namespace pixelcodec
