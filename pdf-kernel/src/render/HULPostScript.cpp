#include "HULPostScript.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "filters/FilterEncoders.h"

int PsSendRaw(CGdiDc* dc, const void* data, int32_t count)
{
    if (!dc || count < 0 || (count > 0 && !data))
        return GDI_SP_ERROR;
    if (count > kPsMaxPiece)
        count = kPsMaxPiece;
    struct {
        uint16_t count;
        uint8_t bytes[kPsMaxPiece];
    } buffer;
    buffer.count = uint16_t(count);
    if (count)
        std::memcpy(buffer.bytes, data, size_t(count));
    return dc->Escape(kPsPassThroughEscape, count, &buffer, nullptr);
}

int PsPrintf(CGdiDc* dc, const char* format, ...)
{
    char text[4096];
    va_list args;
    va_start(args, format);
    const int n = std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (n >= 1 && n < int(sizeof text))
        return PsSendRaw(dc, text, n);
    return n;
}

int PsSetRgbColor(CGdiDc* dc, uint32_t colorref)
{
    return PsPrintf(dc, "\n%.2f %.2f %.2f setrgbcolor\n", (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                    ((colorref >> 16) & 0xFF) / 255.0);
}

int PsChainSink(void* target, const uint8_t* data, int32_t length, int32_t* written)
{
    static_cast<IFilterEncoder*>(target)->Write(data, length);
    *written = length;
    return 0;
}

int PsEncoderSink(void* target, const uint8_t* data, int32_t length, int32_t* written)
{
    auto* dc = static_cast<CGdiDc*>(target);
    int32_t at = 0;
    while (length - at > kPsMaxPiece) {
        PsSendRaw(dc, data + at, kPsMaxPiece);
        at += kPsMaxPiece;
    }
    if (length > at)
        PsSendRaw(dc, data + at, length - at);
    *written = length;
    return 0;
}

void PsImageMask(CGdiDc* dc, int32_t x, int32_t y, int32_t width, int32_t height, const GdiBitmapInfo* info,
                 const void* bits)
{
    if (!dc || !info || !bits)
        return;
    const GdiBitmapInfoHeader& h = info->header;
    if (h.width <= 0 || h.width > (1 << 20) || h.height == 0 || h.height == INT32_MIN || h.bitCount == 0 ||
        h.bitCount > 32)
        return;
    bool polarity = true;
    if (h.bitCount == 1) {
        const uint32_t e = info->colors[0];
        polarity = (e & 0xFF) + ((e >> 8) & 0xFF) + ((e >> 16) & 0xFF) >= 760;
    }
    const int32_t bitmapHeight = h.height < 0 ? -h.height : h.height;
    const int32_t w = std::min(width, h.width);
    const int32_t absHeight = height < 0 ? (height == INT32_MIN ? INT32_MAX : -height) : height;
    const int32_t rows = std::min(absHeight, bitmapHeight);
    if (w <= 0 || rows <= 0)
        return;
    PsPrintf(dc, "\n/snuCTM matrix currentmatrix def\n");
    PsPrintf(dc, "%d %d translate %d %d scale\n", x, y, w, rows);
    PsPrintf(dc, "/DrvPIn currentfile /ASCII85Decode filter/LZWDecode filter def\n");
    PsPrintf(dc, "%d %d %s [%d 0 0 %d 0 0]\n", w, rows, polarity ? "true" : "false", w, rows);
    PsPrintf(dc, "DrvPIn imagemask\n");

    const int64_t stride = ((int64_t(h.width) * h.bitCount + 31) / 32) * 4;
    // Each row sent holds the samples drawn only.
    const int64_t rowLength = (int64_t(w) * h.bitCount + 7) / 8;
    const auto* source = static_cast<const uint8_t*>(bits);
    std::vector<uint8_t> copy;
    const uint8_t* data = source;
    if (!(rowLength == stride && h.height < 0)) {
        try {
            copy.resize(size_t(rowLength) * size_t(rows));
        } catch (const std::bad_alloc&) {
            PsPrintf(dc, "\nsnuCTM setmatrix\n");
            return;
        }
        for (int32_t r = 0; r < rows; ++r) {
            const int64_t memoryRow = h.height < 0 ? r : int64_t(bitmapHeight) - 1 - r;
            std::memcpy(copy.data() + size_t(r) * size_t(rowLength), source + memoryRow * stride, size_t(rowLength));
        }
        data = copy.data();
    }
    IFilterEncoder* lzw = CreateEncoder(FILTER_ENCODE_LZW);
    IFilterEncoder* a85 = CreateEncoder(FILTER_ENCODE_ASCII85);
    if (lzw && a85 && lzw->Chain(a85, PsChainSink) && a85->Chain(dc, PsEncoderSink) && lzw->Begin(0) == 0 &&
        a85->Begin(0) == 0) {
        // Written in pieces that an int counts.
        const size_t total = size_t(rowLength) * size_t(rows);
        for (size_t at = 0; at < total;) {
            const size_t n = std::min<size_t>(total - at, size_t(1) << 30);
            lzw->Write(data + at, int32_t(n));
            at += n;
        }
        lzw->Finish();
        lzw->Close();
        a85->Finish();
        a85->Close();
    }
    DestroyEncoder(&a85);
    DestroyEncoder(&lzw);
    PsPrintf(dc, "\nsnuCTM setmatrix\n");
}
