#pragma once
// A stencil whose samples are CCITT fax data, handed to a device that can
// pass the coded data on unchanged (a printer driver that takes PostScript):
// the image is then neither decoded nor coded again.
#include <cstddef>
#include <cstdint>

struct HULFaxStencil {
    // The fax parameters of the data, as the image's decode parameters give them.
    int32_t k = 0;
    int32_t columns = 1728;
    int32_t rows = 0;
    bool endOfLine = false;
    bool encodedByteAlign = false;
    bool endOfBlock = true;
    bool blackIs1 = false;
    // Whether decoded samples of 1 paint (the image's Decode array [1 0]).
    bool paintOnes = false;
    const uint8_t* data = nullptr;
    size_t length = 0;
};

// Implemented by devices that can take such a stencil; found by dynamic_cast.
class IHULFaxStencilTarget {
public:
    // Whether a stencil drawn now on the context would go out as its coded data.
    virtual bool TakesFaxStencil(void* context) = 0;
    // Paints the stencil in the ink (blue, green, red) over the device-space
    // box left, top, right, bottom (whole pixels); false when not taken.
    virtual bool DrawFaxStencil(void* context, const int32_t box[4], const HULFaxStencil& stencil,
                                const uint8_t ink[3]) = 0;

protected:
    ~IHULFaxStencilTarget() = default;
};
