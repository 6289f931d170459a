#pragma once
// The encode filters (libPixelCodec.so): one entry, PixelCodecMethod, that
// encodes a buffer or the pixels of one image into the data of a PDF stream
// of the filter the type names, optionally wrapped in ASCII85 text.
//
// Hosts load the library at run time (dlopen) and look the entry up by name
// (dlsym "PixelCodecMethod"). The output block is allocated with malloc and
// belongs to the caller, who releases it with free; a block is handed over on
// every call, also when the result is 0.
#include <cstdint>

extern "C" {

// The image description that the image encoders read. The caller owns it and
// zero-fills what it does not use; zero quality targets mean the encoder's
// defaults. A caller that knows only the first four fields passes them and
// zeros for the rest.
struct EncodeImageInfo {
    uint32_t Width;         // pixels per row
    uint32_t Height;        // rows
    uint32_t Components;    // samples per pixel: 1 or 3 (DCT also 4)
    uint32_t BitsPerPixel;  // JPEG 2000: bits per pixel of the input rows (24);
                            // the DjVu photo types write the three targets used into 3..5
    uint32_t PhotoTarget2;
    uint32_t PhotoTarget3;
    uint32_t LossLevel;     // DjVu bitonal: loss level of the JB2 coding
    uint32_t InputSize;     // written before the DjVu photo encoder runs: the request's Size
    uint32_t ColorTargets[3];  // DjVu photo, colour images: decibel targets of the three chunks
    uint32_t GrayTargets[3];   // the same for grey images
};
static_assert(sizeof(EncodeImageInfo) == 14 * 4);

// One request of PixelCodecMethod; the caller owns it.
struct EncodeRequest {
    int32_t Mode;            // 0: the encoder's bytes; otherwise ASCII85 text of them
    EncodeImageInfo* Image;  // the image; not needed for types 1-3 and the copy
    int32_t ColorType;       // the caller's filter types by colour kind (not read here)
    int32_t GrayType;
    int32_t MonoType;
    const uint8_t* Data;     // the input
    uint32_t Size;           // its length in bytes
    uint8_t* OutData;        // written: the encoded data (malloc; the caller frees it)
    uint32_t OutSize;        // written: its length
};

// Filter types (the second argument). Any other value copies the input.
enum PixelCodecType : int32_t {
    PIXELCODEC_LZW = 1,
    PIXELCODEC_FLATE = 2,
    PIXELCODEC_RUNLENGTH = 3,
    PIXELCODEC_FAX_G3 = 4,
    PIXELCODEC_FAX_G4 = 5,
    PIXELCODEC_DCT_LOW = 6,
    PIXELCODEC_DCT_MEDIUM = 7,
    PIXELCODEC_DCT_HIGH = 8,
    PIXELCODEC_JPX_LOW = 9,
    PIXELCODEC_JPX_MEDIUM = 10,
    PIXELCODEC_JPX_HIGH = 11,
    PIXELCODEC_DJVU_PHOTO_1 = 12,
    PIXELCODEC_DJVU_PHOTO_2 = 13,
    PIXELCODEC_DJVU_PHOTO_3 = 14,
    PIXELCODEC_DJVU_BITONAL_1 = 15,
    PIXELCODEC_DJVU_BITONAL_2 = 16,
    PIXELCODEC_DJVU_BITONAL_3 = 17,
};

// The number of encoded bytes in request->OutData; 0 on any failure.
using PixelCodecMethodFn = int32_t (*)(EncodeRequest* request, int32_t type);
using InitFilterDllFn = int32_t (*)();

}  // extern "C"

inline constexpr const char* kPixelCodecLibrary = "libPixelCodec.so";
inline constexpr const char* kPixelCodecEntry = "PixelCodecMethod";
