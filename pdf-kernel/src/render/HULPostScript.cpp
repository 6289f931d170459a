/*
 * Writes PostScript text and image data into the printer driver's stream by way of a DC escape.
 * Text from PsPrintf and encoded bytes from PsEncoderSink both end in PsSendRaw, so the order of
 * calls is the order in which the printer reads them. PsImageMask compresses bitmap rows through a
 * fax encoder chained to an ASCII85 encoder; PsFaxImageMask takes data that is already fax coded
 * and only wraps it in ASCII85. Both save the matrix, set up a decoding filter, send the data
 * right after the imagemask operator and then restore the matrix.
 */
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
    // Anything beyond one piece is cut off here, so longer data must be split beforehand, as
    // PsEncoderSink does.
    if (count > kPsMaxPiece)
        count = kPsMaxPiece;
    // The escape expects a 16-bit byte count directly followed by the bytes; the count does not
    // include itself.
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
    // Text that does not fit the buffer is not sent at all, as half a PostScript command would
    // upset what follows. The result is then the length it would have had.
    if (n >= 1 && n < int(sizeof text))
        return PsSendRaw(dc, text, n);
    return n;
}

int PsSetRgbColor(CGdiDc* dc, uint32_t colorref)
{
    // A COLORREF has red in its low byte: 0x0080FF gives "1.00 0.50 0.00 setrgbcolor".
    return PsPrintf(dc, "\n%.2f %.2f %.2f setrgbcolor\n", (colorref & 0xFF) / 255.0, ((colorref >> 8) & 0xFF) / 255.0,
                    ((colorref >> 16) & 0xFF) / 255.0);
}

// Passes the fax encoder's output to the next encoder. Only data travels this way, which is why
// PsImageMask finishes the second encoder itself.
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
    // Data of two full pieces and one byte goes out in three escapes; exactly one piece skips the
    // loop and is sent below.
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
    if (h.width <= 0 || h.width > (1 << 20) || h.height == 0 || h.height == INT32_MIN || h.bitCount != 1)
        return;
    const uint32_t e = info->colors[0];
    // True makes imagemask paint the 1 bits. That is the case when palette entry 0 is nearly
    // white, the same limit of 760 as in StencilRegionBatches.
    const bool polarity = (e & 0xFF) + ((e >> 8) & 0xFF) + ((e >> 16) & 0xFF) >= 760;
    const int32_t bitmapHeight = h.height < 0 ? -h.height : h.height;
    const int32_t w = std::min(width, h.width);
    const int32_t absHeight = height < 0 ? (height == INT32_MIN ? INT32_MAX : -height) : height;
    // The mask is cut to the smaller of the size asked for and the bitmap, never stretched: w and
    // rows serve both as sample counts and as scale.
    const int32_t rows = std::min(absHeight, bitmapHeight);
    if (w <= 0 || rows <= 0)
        return;
    PsPrintf(dc, "\n/snuCTM matrix currentmatrix def\n");
    PsPrintf(dc, "%d %d translate %d %d scale\n", x, y, w, rows);
    // Group 4 fax coding: a scan's runs cost a few bits each, not the bytes
    // of its rows. Bits 1 decode as 1, whichever polarity paints.
    PsPrintf(dc,
             "/DrvPIn currentfile /ASCII85Decode filter << /K -1 /Columns %d /Rows %d /BlackIs1 true >> "
             "/CCITTFaxDecode filter def\n",
             w, rows);
    // The image matrix has no flip, so the first row sent lies at y and the others follow at
    // growing y.
    PsPrintf(dc, "%d %d %s [%d 0 0 %d 0 0]\n", w, rows, polarity ? "true" : "false", w, rows);
    // The filter reads from the stream itself, so the encoded data must come next, with no other
    // text before its end.
    PsPrintf(dc, "DrvPIn imagemask\n");

    // Stored rows are padded to 4 bytes, sent rows are not: a width of 33 has a stride of 8 and a
    // rowLength of 5.
    const int64_t stride = ((int64_t(h.width) + 31) / 32) * 4;
    // Each row sent holds the samples drawn only.
    const size_t rowLength = (size_t(w) + 7) / 8;
    const auto* source = static_cast<const uint8_t*>(bits);
    // Rows go top first in batches of about 64 KiB; a top-down bitmap whose
    // rows are as long as those sent goes as it lies.
    const bool asItLies = int64_t(rowLength) == stride && h.height < 0;
    // At a width of 1280 a row is 160 bytes and a batch 409 rows; a row longer than 64 KiB still
    // goes out, one at a time.
    const int32_t batchRows = int32_t(std::max<size_t>(1, std::min<size_t>(65536 / rowLength, 1u << 20)));
    std::vector<uint8_t> batch;
    if (!asItLies) {
        try {
            batch.resize(rowLength * size_t(std::min(batchRows, rows)));
        } catch (const std::bad_alloc&) {
            PsPrintf(dc, "\nsnuCTM setmatrix\n");
            return;
        }
    }
    IFilterEncoder* fax = CreateEncoder(FILTER_ENCODE_CCITTFAX);
    IFilterEncoder* a85 = CreateEncoder(FILTER_ENCODE_ASCII85);
    if (fax && a85 && fax->Chain(a85, PsChainSink) && a85->Chain(dc, PsEncoderSink) && fax->Begin(w) == 0 &&
        a85->Begin(0) == 0) {
        for (int32_t r = 0; r < rows;) {
            const int32_t n = std::min(batchRows, rows - r);
            const uint8_t* data = source + int64_t(r) * stride;
            if (!asItLies) {
                for (int32_t k = 0; k < n; ++k) {
                    // In a bottom-up bitmap of 100 rows the first row sent is memory row 99.
                    const int64_t memoryRow = h.height < 0 ? r + k : int64_t(bitmapHeight) - 1 - (r + k);
                    std::memcpy(batch.data() + size_t(k) * rowLength, source + memoryRow * stride, rowLength);
                }
                data = batch.data();
            }
            fax->Write(data, int32_t(rowLength * size_t(n)));
            r += n;
        }
        // The fax encoder must finish first: its last output still has to pass through the ASCII85
        // encoder.
        fax->Finish();
        fax->Close();
        a85->Finish();
        a85->Close();
    }
    DestroyEncoder(&a85);
    DestroyEncoder(&fax);
    PsPrintf(dc, "\nsnuCTM setmatrix\n");
}

bool PsFaxImageMask(CGdiDc* dc, int32_t x, int32_t y, int32_t width, int32_t height, const HULFaxStencil& stencil)
{
    if (!dc || width <= 0 || height <= 0 || stencil.columns <= 0 || stencil.rows <= 0 || !stencil.data ||
        stencil.length == 0)
        return false;
    IFilterEncoder* a85 = CreateEncoder(FILTER_ENCODE_ASCII85);
    bool sent = false;
    // The encoder is made ready before any text is sent, so a result of false means the stream is
    // untouched and the caller can still draw another way.
    if (a85 && a85->Chain(dc, PsEncoderSink) && a85->Begin(0) == 0) {
        PsPrintf(dc, "\n/snuCTM matrix currentmatrix def\n");
        // Here the image is stretched to width x height, whatever its own columns and rows.
        PsPrintf(dc, "%d %d translate %d %d scale\n", x, y, width, height);
        PsPrintf(dc,
                 "/DrvPIn currentfile /ASCII85Decode filter << /K %d /Columns %d /Rows %d /EndOfLine %s "
                 "/EncodedByteAlign %s /EndOfBlock %s /BlackIs1 %s >> /CCITTFaxDecode filter def\n",
                 stencil.k, stencil.columns, stencil.rows, stencil.endOfLine ? "true" : "false",
                 stencil.encodedByteAlign ? "true" : "false", stencil.endOfBlock ? "true" : "false",
                 stencil.blackIs1 ? "true" : "false");
        PsPrintf(dc, "%d %d %s [%d 0 0 %d 0 0]\n", stencil.columns, stencil.rows, stencil.paintOnes ? "true" : "false",
                 stencil.columns, stencil.rows);
        PsPrintf(dc, "DrvPIn imagemask\n");
        // In pieces of 4 KiB: the text of each (5 KiB) and its escape stay
        // in the same few pages instead of a scan's worth of each.
        for (size_t at = 0; at < stencil.length;) {
            const size_t n = std::min<size_t>(stencil.length - at, 4096);
            a85->Write(stencil.data + at, int32_t(n));
            at += n;
        }
        a85->Finish();
        a85->Close();
        PsPrintf(dc, "\nsnuCTM setmatrix\n");
        sent = true;
    }
    DestroyEncoder(&a85);
    return sent;
}
