// Fuzz target over the records the object families take apart: a bitmap
// (information header, palette and pixel rows) handed to an image, and a
// packed text code read back from the swap store. The first byte chooses.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "objects/Bitmap.h"
#include "objects/ImageObject.h"
#include "objects/TextCode.h"

namespace {

void Bitmap(const uint8_t* data, size_t size)
{
    QOBBitmapInfoHeader header;
    if (size < sizeof(header))
        return;
    std::memcpy(&header, data, sizeof(header));
    BitmapLayout layout;
    if (!MeasureBitmap(header, layout))
        return;
    // The interface trusts the caller's buffers to be as large as the header
    // says; give it exactly that much.
    size_t info = sizeof(header) + 4 * size_t{layout.paletteEntries};
    if (static_cast<uint64_t>(layout.pixelBytes) > size - sizeof(header) ||
        info + static_cast<size_t>(layout.pixelBytes) > size)
        return;
    std::vector<uint8_t> infoCopy(data, data + info);
    std::vector<uint8_t> bits(data + info, data + info + layout.pixelBytes);
    CQOBImage image;
    image.SetImageData(reinterpret_cast<const QOBBitmapInfoHeader*>(infoCopy.data()), bits.data());
    image.GetClusterBitDepth();
    if (const uint8_t* file = image.GetBitmap()) {
        QOBBitmapInfoHeader stored = BmpInfo(file);
        IsGreyRampPalette(stored, BmpPalette(file), layout.paletteEntries);
    }
}

void StoredTextCode(const uint8_t* data, size_t size)
{
    std::vector<uint8_t> block(data, data + size);
    if (!RelinkTextCode(block.data(), static_cast<int64_t>(block.size())))
        return;
    const auto& code = *reinterpret_cast<const TextCodeRecord*>(block.data());
    volatile uint64_t sum = TextCodeLength(code);
    for (int32_t i = 0; i < code.kerningCount; ++i)
        sum = sum + static_cast<uint32_t>(code.kernings[i].position) + static_cast<uint32_t>(code.kernings[i].value);
    for (int32_t i = 0; i < code.transformCount; ++i) {
        const CGTransformRecord& t = code.transforms[i];
        for (int32_t g = 0; g < t.glyphCount; ++g)
            sum = sum + t.glyphs[g];
        for (int32_t a = 0; a < t.advancedPositionCount; ++a)
            sum = sum + static_cast<uint32_t>(t.advancedPositions[a].index);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    if (data[0] & 1)
        Bitmap(data + 1, size - 1);
    else
        StoredTextCode(data + 1, size - 1);
    return 0;
}
