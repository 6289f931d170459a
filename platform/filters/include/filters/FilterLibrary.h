#pragma once
// The stream filter layer: decoder objects made by number. A decoder is
// bound to a read callback (InitDecoder), started with its parameter record
// (Decode_Header) and then asked for pieces of decoded data (Decode).
#include <cstddef>
#include <cstdint>

// Reads up to size bytes into buffer and stores the count; answers 1 while
// more may follow, 0 after the last bytes.
using FilterReadCallback = int (*)(void* context, uint8_t* buffer, int32_t size, int32_t* count);

// Decoder numbers.
enum FilterDecoderKind : int32_t {
    FILTER_DCT = 1,
    FILTER_CCITTFAX = 3,
    FILTER_FLATE = 5,
    FILTER_LZW = 7,
    FILTER_RUNLENGTH = 9,
    FILTER_ASCII85 = 11,
    FILTER_ASCIIHEX = 13,
    FILTER_JBIG2 = 15,
    FILTER_WAVELET = 17,
    FILTER_DJVU = 19,
    FILTER_JPX = 20,
    FILTER_DCT_DEFINITE_INPUT = 101,  // DCTDECODE_DEFINITE_INPUT
};

// The Flate record handed to Decode_Header: five 32-bit fields.
struct FilterFlateParams {
    int32_t predictor;  // always 1: prediction is the caller's
    int32_t streamed;   // 1: a picture's data, decoded as it streams, never read whole
    int32_t columns;
    int32_t colors;
    int32_t bitsPerComponent;
};
static_assert(sizeof(FilterFlateParams) == 20);

// The LZW record: EarlyChange (0 or 1).
struct FilterLzwParams {
    int32_t earlyChange;
};

// The CCITTFax record: eight 32-bit fields in DecodeParms order (the first is
// reserved); booleans are 0 or 1.
struct FilterCcittParams {
    int32_t reserved;
    int32_t k;
    int32_t endOfLine;
    int32_t encodedByteAlign;
    int32_t columns;
    int32_t rows;
    int32_t endOfBlock;
    int32_t blackIs1;
};
static_assert(sizeof(FilterCcittParams) == 32);

// The DCT record: ColorTransform of DecodeParms (-1 when missing).
struct FilterDctParams {
    int32_t colorTransform;
};

// The JBIG2 record: the length of the decoded JBIG2Globals stream as a
// native int64_t, followed by its bytes (length 0: no globals).

// The DjVu record: Components, BitsPerComponent and Length of DecodeParms.
struct FilterDjvuParams {
    int32_t components;
    int32_t bitsPerComponent;
    int32_t length;
};

struct IFilterCodec {
    virtual ~IFilterCodec() = default;
    // Nonzero on success.
    virtual int InitDecoder(void* context, FilterReadCallback read) = 0;
    // -1 on failure.
    virtual int Decode_Header(const void* params) = 0;
    // Fills up to *length bytes and stores the count; -1 on error, 0 when the
    // data ended (the count still holds this call's bytes), 1 while more follows.
    virtual int Decode(uint8_t* buffer, int32_t* length) = 0;
};

// A new decoder of that number, or null when the layer has none.
IFilterCodec* CreateDecoder(int32_t kind);
// Destroys *codec and clears it; null is ignored.
void DestroyDecoder(IFilterCodec** codec);

// How many rows the CCITTFax decoder (params as Decode_Header takes them, or
// null) hands out for the data, at most limit, counted without being made:
// a damaged row still counts, as the decoder keeps it. -1 when the
// parameters are refused.
int32_t CountCcittRows(const uint8_t* data, size_t length, const void* params, int32_t limit);

// What counting fax rows finds besides their number.
struct CcittRowSpan {
    // The last row counted was damaged (the decoder keeps it and ends there).
    bool damaged = false;
    // The bytes the counted rows take, with an end-of-block code right after
    // them and the fill bits to the byte: where data holding more than those
    // rows can be cut (Group 4 only; the whole length for other data).
    size_t bytes = 0;
};

// CountCcittRows, with what it found in *span (may be null).
int32_t MeasureCcittRows(const uint8_t* data, size_t length, const void* params, int32_t limit,
                         CcittRowSpan* span);
