#pragma once
// The dispatch behind PixelCodecMethod, for hosts that link the encoders
// (pixelcodec_encoders) instead of loading libPixelCodec.so.
#include "pixelcodec/PixelCodec.h"

#include <cstdint>
#include <vector>

namespace pixelcodec {

// Largest width or height of an image request, and largest pixel count.
inline constexpr uint32_t kMaxImageSide = 65535;
inline constexpr uint64_t kMaxImagePixels = uint64_t(1) << 28;

// Encodes request->Data with that type into out (raw or ASCII85 text by
// request->Mode); the encoded length, 0 on any failure (out is then empty).
uint32_t Encode(const EncodeRequest& request, int32_t type, std::vector<uint8_t>& out);

// PixelCodecMethod: Encode, then a malloc'ed copy into OutData/OutSize.
int32_t EncodeToBlock(EncodeRequest* request, int32_t type);

}  // namespace pixelcodec
