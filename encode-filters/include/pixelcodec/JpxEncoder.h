#pragma once
// JPEG 2000 coding (a J2K codestream, no JP2 wrapper) of 24-bit rows with
// OpenJPEG: one quality layer at compression ratio 1 / rate, the multiple-
// component transform on. Every encoder object owns its image and input, so
// calls on different objects may overlap.
#include "pixelcodec/PixelCodec.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace pixelcodec {

class CJpxEncoder {
public:
    // Input rows: Width pixels of blue, green, red, padded to a multiple of 4
    // bytes, the bottom row first.
    static constexpr size_t kMaxInput = 4194304;
    static constexpr float kMinRate = 0.001f;
    static constexpr float kMaxRate = 1.0f;
    static constexpr size_t kHeaderRoom = 4096;

    // Starts over: 0, or 1 for anything but 3 components (or sizes out of range).
    int Prepare(const EncodeImageInfo& info);
    // Adds rows; with final 1 codes everything added. 0 on success (with the
    // codestream in output when final), 1 on refusal or failure: missing or
    // oversized data, output not empty, a rate outside 0.001..1.0, final not 0 or 1.
    int Append(const uint8_t* data, size_t length, std::vector<uint8_t>& output, float rate, int final);
    // Frees the output and the state.
    void Release(std::vector<uint8_t>& output);

private:
    bool Encode(float rate, std::vector<uint8_t>& output) const;

    bool m_prepared = false;
    uint32_t m_width = 0, m_height = 0, m_bitsPerPixel = 0;
    size_t m_rowBytes = 0;  // padded
    std::vector<uint8_t> m_input;
};

}  // namespace pixelcodec
