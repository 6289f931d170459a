#pragma once
// The encoder side of the stream filter layer: encoder objects made by number
// (CreateEncoder, DestroyEncoder) over the suite's encoders (pixelcodec_encoders):
// CCITT fax, LZW and ASCII85.
// An encoder is chained to an output callback, begun, fed with Write, finished
// (the last bytes go out) and closed. Output reaches the callback while the
// data is written, not only at the end.
#include <cstdint>

// Receives encoded bytes; stores how many it took and answers 0.
using FilterWriteCallback = int (*)(void* target, const uint8_t* data, int32_t length, int32_t* written);

// Encoder numbers.
enum FilterEncoderKind : int32_t {
    // CCITT Group 4 (K -1, BlackIs1, EndOfBlock) of bilevel rows; Begin's
    // argument is the number of columns (1 to 2^20), and every Write holds
    // whole rows of ceil(columns / 8) bytes, a 1 bit black.
    FILTER_ENCODE_CCITTFAX = 2,
    FILTER_ENCODE_LZW = 6,
    FILTER_ENCODE_ASCII85 = 10,
};

// The slots, in order after the destructor: chain, begin, write, close, finish.
struct IFilterEncoder {
    virtual ~IFilterEncoder() = default;
    // Nonzero on success (a null callback is refused).
    virtual int Chain(void* target, FilterWriteCallback output) = 0;
    // 0 on success, -1 when the encoder cannot start or is not chained.
    virtual int Begin(int32_t argument) = 0;
    // The number of bytes taken, -1 on failure (not begun, already finished,
    // or the callback took fewer bytes than it was given).
    virtual int Write(const uint8_t* data, int32_t length) = 0;
    // Ends the stream; a stream not finished is finished first. 0 or -1.
    virtual int Close() = 0;
    // Encodes what is held back and sends the stream's end. 0 or -1; a second
    // call does nothing.
    virtual int Finish() = 0;
};

// A new encoder of that number, or null when the layer has none.
IFilterEncoder* CreateEncoder(int32_t kind);
// Destroys *encoder and clears it; null is ignored.
void DestroyEncoder(IFilterEncoder** encoder);
