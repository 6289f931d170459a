#pragma once
// The interface of the OCR library (libOcrEngine.so), which the core loads
// at run time from its own folder. The library exports one C function,
// CreateRecogPageInstance, that hands out a reference-counted recogniser.
//
// One page at a time: RecognizePage, then GetTextLength / GetText and
// GetCharRects, then EndPage. The text is narrow, in the ANSI code page; the
// n-th character of the text without its line breaks belongs to the n-th
// character record. A recogniser is used by one thread at a time and freed
// by its last Release.
#include <cstddef>
#include <cstdint>

// One recognised character; the caller zeroes each record and sets Marker
// to 255 before GetCharRects.
struct OcrCharRecord {
    uint16_t Code;          // the character (UTF-16 unit)
    uint8_t Reserved2[6];
    int16_t Width;          // box in pixels, origin at the image's top left
    int16_t Height;
    int16_t Left;
    int16_t Top;
    uint8_t Reserved16[260];
    uint8_t Marker;         // 255 on entry
    uint8_t Reserved277[3];
};
static_assert(offsetof(OcrCharRecord, Width) == 8);
static_assert(offsetof(OcrCharRecord, Top) == 14);
static_assert(offsetof(OcrCharRecord, Marker) == 276);
static_assert(sizeof(OcrCharRecord) == 280);

// Option words of RecognizePage (the second int of its option pair).
inline constexpr int32_t kOcrOptionAutoLayout = 0;    // layout and orientation found by the recogniser
inline constexpr int32_t kOcrOptionSingleChar = 5;    // the image holds one character
inline constexpr int32_t kOcrOptionPlainLayout = 6;   // upright page, layout found by the recogniser

class IRecogPage
{
public:
    virtual int32_t QueryInterface(const void* interfaceId, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
    // options: {0, option word}. packedDib: a 40-byte bitmap information
    // header, its palette and the pixel rows (bottom-up unless the height is
    // negative, rows padded to 4 bytes). Negative on failure.
    virtual int32_t RecognizePage(int32_t reserved, const int32_t* options, const void* packedDib) = 0;
    // Byte length of the recognised text, without a terminator.
    virtual int32_t GetTextLength(int32_t* length) = 0;
    // Copies up to size bytes of the text, terminated when there is room;
    // returns the bytes copied.
    virtual int32_t GetText(char* buffer, int32_t size) = 0;
    virtual int32_t EndPage() = 0;
    // *count: the records available on entry, the records filled on return.
    // Negative on failure.
    virtual int32_t GetCharRects(OcrCharRecord* records, int32_t* count) = 0;

protected:
    ~IRecogPage() = default;
};

// The library's export: a new recogniser with one reference in *out.
// Non-negative on success.
using CreateRecogPageInstanceFn = int32_t (*)(IRecogPage** out);
inline constexpr const char* kOcrLibraryName = "libOcrEngine.so";
inline constexpr const char* kOcrCreateExport = "CreateRecogPageInstance";
