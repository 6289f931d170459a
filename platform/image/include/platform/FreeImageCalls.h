#pragma once
// The image library, mapped on the first call instead of at the program's
// start: it brings some twenty codec libraries (EXR, camera raw, WebP, JPEG XR,
// colour management, OpenMP) that a job without pictures never needs. Calls
// read as the library's own without its prefix: fi::GetWidth(bitmap). The
// library's default arguments do not carry over: pass every argument.
// A missing library ends the process as a missing library did at start.

#include <FreeImage.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace platform::fi {

#define DRAVO_FREEIMAGE_CALLS(X)                                                                            \
    X(AcquireMemory) X(Allocate) X(Clone) X(CloseMemory) X(CloseMultiBitmap) X(ConvertFromRawBits)          \
    X(ConvertFromRawBitsEx)                                                                                 \
    X(ConvertTo24Bits) X(DeInitialise) X(FIFSupportsExportType) X(FIFSupportsNoPixels)                      \
    X(FIFSupportsReading) X(FIFSupportsWriting) X(GetBPP) X(GetBits) X(GetColorType) X(GetColorsUsed)       \
    X(GetDotsPerMeterX) X(GetDotsPerMeterY) X(GetHeight) X(GetICCProfile) X(GetImageType) X(GetInfo)           \
    X(GetInfoHeader) X(GetMetadataCount) X(GetTransparencyCount) X(HasBackgroundColor) X(IsTransparent)     \
    X(GetPageCount) X(GetPalette) X(GetPitch) X(GetScanLine) X(GetWidth) X(HasPixels) X(Initialise) X(Load) \
    X(LoadFromHandle) X(LoadFromMemory) X(LockPage) X(OpenMemory) X(OpenMultiBitmap) X(Save)                \
    X(SaveToHandle) X(SaveToMemory) X(SeekMemory) X(SetDotsPerMeterX) X(SetDotsPerMeterY) X(SetOutputMessage) X(Unload)     \
    X(UnlockPage)

enum class Call : size_t {
#define DRAVO_FREEIMAGE_INDEX(name) name,
    DRAVO_FREEIMAGE_CALLS(DRAVO_FREEIMAGE_INDEX)
#undef DRAVO_FREEIMAGE_INDEX
};

// The library's function, the library mapped (and started) on the first call.
void* Function(Call call);
// Whether the library is mapped in this process yet.
bool IsMapped();

template <Call C, class F>
struct Forwarder;

template <Call C, class R, class... P>
struct Forwarder<C, R (*)(P...)> {
    R operator()(P... args) const { return reinterpret_cast<R (*)(P...)>(Function(C))(args...); }
};

#define DRAVO_FREEIMAGE_FORWARD(name) \
    inline constexpr Forwarder<Call::name, decltype(&::FreeImage_##name)> name{};
DRAVO_FREEIMAGE_CALLS(DRAVO_FREEIMAGE_FORWARD)
#undef DRAVO_FREEIMAGE_FORWARD

}  // namespace platform::fi

namespace platform {

// The bitmap saved in the format with the save flags into out, through the
// library's handle calls: bytes a coder seeks past without writing are zeros
// (the library's memory stream leaves what the heap held there). False (out
// empty) when the save fails.
bool SaveBitmapToBytes(FIBITMAP* bitmap, FREE_IMAGE_FORMAT format, int flags, std::vector<uint8_t>& out);

}  // namespace platform
