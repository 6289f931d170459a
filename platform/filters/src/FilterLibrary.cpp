// Decoder factory of the filter layer.
#include "filters/FilterLibrary.h"

#include <new>

#include "CcittDecoder.h"
#include "FlateDecoder.h"
#include "ImageDecoders.h"
#include "SimpleDecoders.h"

// Turns a filter kind into a new decoder object and destroys it again. The caller owns the object
// until DestroyDecoder, and gets null for an unknown kind or when the object cannot be allocated.
IFilterCodec* CreateDecoder(int32_t kind)
{
    switch (kind) {
    case FILTER_FLATE:
        return new (std::nothrow) CFlateDecoder();
    case FILTER_LZW:
        return new (std::nothrow) CLzwDecoder();
    case FILTER_RUNLENGTH:
        return new (std::nothrow) CRunLengthDecoder();
    case FILTER_ASCII85:
        return new (std::nothrow) CAscii85Decoder();
    case FILTER_ASCIIHEX:
        return new (std::nothrow) CAsciiHexDecoder();
    // Both DCT kinds share one decoder, which reads its whole input before decoding.
    case FILTER_DCT:
    case FILTER_DCT_DEFINITE_INPUT:
        return new (std::nothrow) CDctDecoder();
    case FILTER_JPX:
    case FILTER_WAVELET:
        return new (std::nothrow) CJpxDecoder();
    case FILTER_CCITTFAX:
        return new (std::nothrow) CCcittDecoder();
    case FILTER_DJVU:
        return new (std::nothrow) CDjvuDecoder();
    case FILTER_JBIG2:
        return new (std::nothrow) CJbig2Decoder();
    default:
        return nullptr;
    }
}

void DestroyDecoder(IFilterCodec** codec)
{
    if (codec == nullptr)
        return;
    // Takes the pointer's address so it can be cleared, which makes a repeated call harmless.
    delete *codec;
    *codec = nullptr;
}
