// Image samples to bitmaps: palette and 24-bit rows, 1-bit masks, encoded
// JPEG data kept whole, and the colour-map conversion at the drawn size.
#include <algorithm>
#include <atomic>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <vector>

#include "content/Image.h"
#include "content/ImageLineReader.h"
#include "filters/FilterLibrary.h"
#include "hul/HULKernel.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfStream.h"

namespace {

// Process-wide set of IMAGE_ENCODED_* bits. ReadSamples tests it with a bitwise and, so the
// initial 0 passes no encoded kind through.
std::atomic<int32_t> g_imageDataType{0};

// Stride of a row of the given bytes, padded to 4; -1 past 31 bits.
int64_t PaddedStride(int64_t rowBytes)
{
    // A row of 5 pixels at 24 bits is 15 bytes and takes 16; one of 16 bytes stays 16.
    const int64_t stride = (rowBytes + 3) / 4 * 4;
    return stride > INT32_MAX ? -1 : stride;
}

// A byte size that fits 31 bits, else -1.
int64_t ImageBytes(int64_t stride, int64_t height)
{
    // The division tests the product before it is formed: stride 65536 by height 32768 is refused,
    // as INT32_MAX / 32768 is 65535. A negative stride is the -1 of PaddedStride, so the two calls
    // can be nested and checked once.
    if (stride < 0 || height < 0 || (height > 0 && stride > INT32_MAX / height))
        return -1;
    return stride * height;
}

bool IsRGBLike(const CPdfColorSpace* space)
{
    if (space->GetFamily() == PDFCS_DEVICERGB)
        return true;
    if (space->GetFamily() != PDFCS_ICCBASED)
        return false;
    // The cast holds only because the family was tested just above.
    const CPdfColorSpace* alternate = static_cast<const CPdfICCBasedColorSpace*>(space)->GetAlternate();
    return alternate != nullptr && alternate->GetFamily() == PDFCS_DEVICERGB;
}

// x 255 truncated; the small bias keeps exact products (1 - 2/255 and the
// like) from falling a step short through rounding error.
uint8_t ToByte(double value)
{
    // Truncation, not rounding: 0.5 gives 127.5 and is stored as 127.
    return static_cast<uint8_t>(std::min(255.0, PdfClip01(value) * 255 + 1e-7));
}

// The encoded bytes under the reader's outermost decoder; 0 when none.
int64_t ReadEncodedData(CPDFImageLineReader* reader, uint8_t** out, int64_t sizeHint)
{
    *out = nullptr;
    // A reader whose source is no filter has no encoded form beneath it; the null cast then ends
    // in a return of 0.
    auto* decoder = dynamic_cast<CPDFFilterStream*>(reader->GetSource());
    CPDFStream* source = decoder != nullptr ? decoder->GetSource() : nullptr;
    if (source == nullptr || !source->Rewind())
        return 0;
    const int32_t kind = source->GetKind();
    const int64_t length = source->GetLength();
    // These kinds are read in one call, with a buffer of just the stream's length. Other kinds go
    // to the growing loop below.
    if ((kind == PDFSTREAM_FILE || kind == PDFSTREAM_READER || kind == 3) && length > 0 && length <= INT32_MAX) {
        auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(length)));
        int64_t got = 0;
        if (buffer == nullptr || !source->Read(buffer, length, &got) || got <= 0) {
            std::free(buffer);
            return 0;
        }
        *out = buffer;
        return got;
    }
    // Capacity starts at one chunk or more, so the first pass reads without growing. A hint of
    // 1000 gives a chunk and a capacity of 4096; after one full read no room is left and the
    // buffer doubles to 8192.
    const int64_t chunk = std::clamp<int64_t>(sizeHint, 4096, 65536);
    int64_t capacity = std::max<int64_t>(sizeHint, chunk);
    auto* buffer = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(capacity)));
    int64_t total = 0;
    while (buffer != nullptr) {
        if (capacity - total < chunk) {
            // Doubling stops before the capacity would pass 31 bits, since callers store the
            // returned count in an int32_t.
            if (capacity > INT32_MAX / 2) {
                std::free(buffer);
                return 0;
            }
            // The result goes to a second pointer because a failed realloc leaves the old block
            // alive; the break then reaches the free after the loop.
            auto* grown = static_cast<uint8_t*>(std::realloc(buffer, static_cast<size_t>(capacity * 2)));
            if (grown == nullptr)
                break;
            buffer = grown;
            capacity *= 2;
        }
        int64_t got = 0;
        if (!source->Read(buffer + total, chunk, &got))
            got = 0;
        total += got;
        // A read shorter than a chunk, a failed one included, is taken as the end of the data. The
        // buffer passes to the caller, who releases it with free.
        if (got < chunk) {
            *out = buffer;
            return total;
        }
    }
    std::free(buffer);
    return 0;
}

// The palette entry nearest white (truncated rows are filled with it).
uint8_t WhitestEntry(const PdfDibHeader* header)
{
    const uint8_t* palette = DibPalette(header);
    const int64_t count = DibPaletteCount(header);
    int32_t best = 0, bestSum = -1;
    for (int64_t i = 0; i < count; ++i) {
        const int32_t sum = palette[4 * i] + palette[4 * i + 1] + palette[4 * i + 2];
        // The strict comparison keeps the lowest index among equals, and starting from -1 lets an
        // all-black palette choose entry 0. The sum makes the order of the colour bytes
        // irrelevant.
        if (sum > bestSum) {
            bestSum = sum;
            best = static_cast<int32_t>(i);
        }
    }
    return static_cast<uint8_t>(best);
}

// A byte of a row of the given depth filled with one palette index.
uint8_t RepeatIndex(uint8_t index, int32_t bits)
{
    uint8_t byte = 0;
    // Index 3 at 4 bits gives 0x33, and index 1 at 1 bit gives 0xFF.
    for (int32_t shift = 0; shift < 8; shift += bits)
        byte = static_cast<uint8_t>(byte | index << shift);
    return bits >= 8 ? index : byte;
}

// Index of the source row or column nearest-sampled for destination index r.
int64_t NearestSource(int64_t r, int64_t source, int64_t dest)
{
    // This is r * source / dest rounded up: 10 rows reduced to 4 take rows 0, 3, 5 and 8. The min
    // matters when dest is larger than source: 4 to 10 would give 4 for r = 9 and is held to 3.
    return std::min(source - 1, (r * source + dest - 1) / dest);
}

// How ReadRows stores a row: packed as the data has it, RGB samples as
// blue, green, red, or one byte a sample.
enum class RowForm { Packed, BlueGreenRed, Samples };

// Up to height rows of stride bytes from the reader, padding zeroed; the
// rows read, or -1 when memory runs out.
int32_t ReadRows(CPDFImageLineReader& reader, uint8_t* out, int64_t stride, int32_t width, int32_t height,
                 int32_t components, RowForm form)
{
    std::vector<uint8_t> line;
    try {
        line.resize(static_cast<size_t>(reader.RowSamples()) + 8);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    // Bytes of a row that carry data. The stride passed in must be no smaller, because the memset
    // at the end of each row clears stride - used bytes.
    const int64_t used = form == RowForm::Packed         ? reader.RawRowBytes()
                         : form == RowForm::BlueGreenRed ? 3 * int64_t(width)
                                                         : int64_t(width) * components;
    // ReadSamples may already have read the encoded bytes beneath this reader, so decoding has to
    // start over from the first row.
    reader.Reset();
    int32_t row = 0;
    for (; row < height; ++row) {
        uint8_t* dest = out + row * stride;
        if (form == RowForm::Packed) {
            if (!reader.ReadRawLine(dest))
                break;
        } else {
            if (!reader.ReadLine(line.data(), reader.RowSamples()))
                break;
            if (form == RowForm::Samples) {
                std::memcpy(dest, line.data(), static_cast<size_t>(used));
            } else if (components == 3) {
                const uint8_t* __restrict from = line.data();
                uint8_t* __restrict to = dest;
                int64_t x = 0;
                // The masks count bytes from the low end, so they fit little-endian order only;
                // elsewhere the plain loop below does the whole row.
                if constexpr (std::endian::native == std::endian::little) {
                    // Two pixels at a time: green stays, red and blue trade
                    // places; the two bytes past the pair belong to the next
                    // pixel, which the next step writes again.
                    for (; x + 2 < width; x += 2) {
                        // Bytes R0 G0 B0 R1 G1 B1 R2 G2 become B0 G0 R0 B1 G1 R1 0 0. The loop's
                        // bound leaves at least one pixel after the pair, so all 8 bytes stay
                        // inside the row: at width 3 the single step touches bytes 0 to 7 of 9.
                        uint64_t pair = 0;
                        std::memcpy(&pair, from + 3 * x, 8);
                        const uint64_t turned = (pair & 0x000000FF0000FF00ull) |
                                                ((pair >> 16) & 0x00000000FF0000FFull) |
                                                ((pair << 16) & 0x0000FF0000FF0000ull);
                        std::memcpy(to + 3 * x, &turned, 8);
                    }
                }
                // Finishes the last one or two pixels, which also overwrites the two zero bytes
                // left by the last pair.
                for (; x < width; ++x) {
                    to[3 * x] = from[3 * x + 2];
                    to[3 * x + 1] = from[3 * x + 1];
                    to[3 * x + 2] = from[3 * x];
                }
            } else {
                for (int64_t x = 0; x < width; ++x) {
                    dest[3 * x] = line[components * x + 2];
                    dest[3 * x + 1] = line[components * x + 1];
                    dest[3 * x + 2] = line[components * x];
                }
            }
        }
        std::memset(dest + used, 0, static_cast<size_t>(stride - used));
    }
    // Fewer rows than height is no error here; callers fill the rest with their own background.
    return row;
}

}  // namespace

void PdfSetImageDataType(int32_t type)
{
    g_imageDataType = type;
}

int32_t PdfGetImageDataType()
{
    return g_imageDataType;
}

DRAVO_EXPORT int HUL_SetImageDataType(int type)
{
    // The value is stored unchecked and the result is 0 for any type. It counts for images read
    // afterwards, as ReadSamples looks at it once per call.
    PdfSetImageDataType(type);
    return 0;
}

void DownsampleNearest(const uint8_t* source, uint8_t* dest, int32_t bytesPerPixel, int32_t sourceWidth,
                       int32_t sourceHeight, int32_t destWidth, int32_t destHeight)
{
    // Works only when both sides shrink; for any other size dest is left untouched, so a caller
    // has to rule that out first.
    if (destWidth <= 0 || destHeight <= 0 || destWidth >= sourceWidth || destHeight >= sourceHeight)
        return;
    // Both buffers are taken as rows padded to 4 bytes, the layout PaddedStride gives, so callers
    // must size them that way.
    const int64_t sourceStride = (int64_t(sourceWidth) * bytesPerPixel + 3) / 4 * 4;
    const int64_t destStride = (int64_t(destWidth) * bytesPerPixel + 3) / 4 * 4;
    for (int64_t r = 0; r < destHeight; ++r) {
        const uint8_t* in = source + NearestSource(r, sourceHeight, destHeight) * sourceStride;
        uint8_t* out = dest + r * destStride;
        for (int64_t c = 0; c < destWidth; ++c)
            std::memcpy(out + c * bytesPerPixel, in + NearestSource(c, sourceWidth, destWidth) * bytesPerPixel,
                        static_cast<size_t>(bytesPerPixel));
    }
}

PdfDibHeader* CSLImage::MakeHeader(int32_t width, int32_t height, int32_t bits, int32_t entries) const
{
    // Header and palette are one zeroed block, released by one free. Entries not set later are
    // black.
    auto* header = static_cast<PdfDibHeader*>(std::calloc(1, sizeof(PdfDibHeader) + 4 * size_t(std::max(entries, 0))));
    if (header == nullptr)
        return nullptr;
    header->size = 40;
    header->width = width;
    header->height = height;
    header->planes = 1;
    header->bitCount = static_cast<uint16_t>(bits);
    // FillIndexedPalette takes its loop count from this, and ReadSamples the size of the header
    // copy, so it must match the entries allocated above.
    header->colorsUsed = static_cast<uint32_t>(std::max(entries, 0));
    return header;
}

static void SetPaletteEntry(PdfDibHeader* header, int32_t index, uint8_t red, uint8_t green, uint8_t blue)
{
    // Entries are stored blue, green, red and a zero byte, while the arguments come as red, green,
    // blue.
    uint8_t* entry = DibPalette(header) + 4 * index;
    entry[0] = blue;
    entry[1] = green;
    entry[2] = red;
    entry[3] = 0;
}

void CSLImage::FillIndexedPalette(PdfDibHeader* header, const CPdfColorSpace* space)
{
    const int32_t count = static_cast<int32_t>(header->colorsUsed);
    const auto& key = m_colorMap->GetKey();
    const int32_t maxSample = (1 << std::min(m_bits, 8)) - 1;
    for (int32_t i = 0; i < count; ++i) {
        // The index after Decode, as the colour map reads it.
        const double index = key.low[0] + i * key.width[0] / maxSample;
        double rgb[3] = {};
        space->GetRGB(&index, rgb, false);
        SetPaletteEntry(header, i, ToByte(rgb[0]), ToByte(rgb[1]), ToByte(rgb[2]));
    }
}

void CSLImage::FillGrayPalette(PdfDibHeader* header, int32_t bits)
{
    // Writes 1 << bits entries without looking at colorsUsed, so the header must have been made
    // with that many, as PaletteEntries gives for a gray space. With bits at most 8, each index
    // fits the one-byte sample handed to the colour map.
    const int32_t count = 1 << bits;
    for (int32_t i = 0; i < count; ++i) {
        const uint8_t sample = static_cast<uint8_t>(i);
        double rgb[3] = {};
        m_colorMap->GetRGB(&sample, rgb, false);
        const uint8_t g = ToByte(rgb[0]);
        SetPaletteEntry(header, i, g, g, g);
    }
}

int32_t CSLImage::PaletteEntries() const
{
    if (m_colorSpace->GetFamily() == PDFCS_INDEXED)
        return std::min(static_cast<const CPdfIndexedColorSpace*>(m_colorSpace)->GetHival() + 1, 1 << m_bits);
    return 1 << m_bits;
}

void CSLImage::FillPalette(PdfDibHeader* header)
{
    if (m_colorSpace->GetFamily() == PDFCS_INDEXED)
        FillIndexedPalette(header, m_colorSpace);
    else
        FillGrayPalette(header, m_bits);
}

// Chooses one of three stores. Encoded data to be passed on goes whole to m_pOriginalData; palette
// and plain RGB images go to m_pData, as rows or as their JPEG bytes; anything else is kept as
// one-byte samples in m_pOriginalData until DoColorMap converts it.
bool CSLImage::ReadSamples(CPDFStream* data, int32_t bits, int32_t width, int32_t height)
{
    const int32_t n = m_colorMap->GetKey().components;
    m_components = n;
    // Every size is checked before anything is allocated, the reader's rows too.
    if (ImageBytes(PaddedStride((int64_t(width) * n * std::max(bits, 8) + 7) / 8), height) < 0 ||
        ImageBytes(PaddedStride(int64_t(width) * std::max(n, 3)), height) < 0)
        return false;
    CPDFImageLineReader reader(data, width, n, bits);
    if (!reader.IsValid())
        return false;
    const int32_t outer = data->GetKind();
    const int32_t type = PdfGetImageDataType();
    const int32_t passBit = outer == PDFSTREAM_CCITTFAX ? IMAGE_ENCODED_CCITT
                            : outer == PDFSTREAM_DCT    ? IMAGE_ENCODED_DCT
                            : outer == PDFSTREAM_JPX    ? IMAGE_ENCODED_JPX
                                                        : 0;
    // The kind comes from the outermost filter of the data, and it is noted only when the caller
    // of PdfSetImageDataType asked for that kind.
    if (passBit != 0 && (type & passBit) != 0)
        m_encodedKind = passBit;
    const int32_t family = m_colorSpace->GetFamily();
    // Such samples only need their red and blue exchanged. A Decode that changes values rules this
    // out, because ReadRows never consults the colour map.
    const bool direct = n == 3 && bits >= 8 && IsRGBLike(m_colorSpace) && m_colorMap->GetKey().decodeFlag == 0;
    // Palette rows only up to 8 bits: 16-bit samples do not index a table.
    const bool palette = (family == PDFCS_INDEXED || family == PDFCS_DEVICEGRAY) && bits != 2 && bits <= 8 &&
                         m_maskKind != IMAGE_MASK_COLOR_KEY;
    const int64_t rowBytes = palette ? (int64_t(width) * bits + 7) / 8 : (int64_t(width) * 24 + 7) / 8;
    const int64_t stride = PaddedStride(rowBytes);
    const int64_t imageSize = ImageBytes(stride, height);
    if (imageSize < 0)
        return false;
    const int32_t entries = palette ? PaletteEntries() : 0;
    // Here missing encoded bytes fail the image; the JPEG case below falls back to decoded rows
    // instead.
    if (m_encodedKind != 0 && direct) {
        m_keepEncoded = true;
        uint8_t* bytes = nullptr;
        // The size hint is a guess at an eighth of the bitmap; it sets the first buffer and does
        // not limit the result.
        const int64_t count = ReadEncodedData(&reader, &bytes, imageSize / 8 + 1);
        if (count <= 0)
            return false;
        m_pOriginalData = bytes;
        m_sourceSize = static_cast<int32_t>(count);
        m_pBmpInfo = MakeHeader(width, height, 24, 0);
    } else if (palette || direct) {
        // The JPEG bytes stand in for pixels in m_pData, and DecodeToBitmap makes the real bitmap
        // when one is needed. When they cannot be read, m_encodedData stays as it was and the rows
        // are decoded below.
        if (outer == PDFSTREAM_DCT && !m_isSoftMask && !m_hasSoftMask) {
            uint8_t* bytes = nullptr;
            const int64_t count = ReadEncodedData(&reader, &bytes, imageSize / 8 + 1);
            if (count > 0) {
                m_pData = bytes;
                m_dataSize = static_cast<int32_t>(count);
                m_encodedData = true;
            }
        }
        if (!m_encodedData) {
            m_pData = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(std::max<int64_t>(imageSize, 1))));
            if (m_pData == nullptr)
                return false;
            m_dataSize = static_cast<int32_t>(imageSize);
            const int32_t row = ReadRows(reader, m_pData, stride, width, height, n,
                                         palette ? RowForm::Packed : RowForm::BlueGreenRed);
            if (row < 0)
                return false;
            m_rowsRead = row;
        }
        // Kept JPEG data is described as 24-bit without a palette, even for a gray or indexed
        // image.
        m_pBmpInfo = MakeHeader(width, height, palette && !m_encodedData ? bits : 24,
                                palette && !m_encodedData ? entries : 0);
        // The palette has to be filled before the missing rows are, since WhitestEntry searches
        // it.
        if (m_pBmpInfo != nullptr && palette && !m_encodedData)
            FillPalette(m_pBmpInfo);
        if (m_pBmpInfo != nullptr && !m_encodedData && m_rowsRead < height) {
            // Rows the data did not reach are white (a soft mask's zero).
            const uint8_t fill = m_isSoftMask ? 0 : palette ? RepeatIndex(WhitestEntry(m_pBmpInfo), bits) : 0xFF;
            std::memset(m_pData + int64_t(m_rowsRead) * stride, fill,
                        static_cast<size_t>(int64_t(height - m_rowsRead) * stride));
        }
    } else {
        // Each sample takes one byte here whatever its depth, so a 4-component row of 5 pixels is
        // 20 bytes.
        const int64_t sampleStride = PaddedStride(int64_t(width) * n);
        const int64_t sampleBytes = ImageBytes(sampleStride, height);
        if (sampleBytes < 0)
            return false;
        m_pOriginalData = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max<int64_t>(sampleBytes, 1)), 1));
        if (m_pOriginalData == nullptr)
            return false;
        m_sourceSize = static_cast<int32_t>(sampleBytes);
        const int32_t row = ReadRows(reader, m_pOriginalData, sampleStride, width, height, n, RowForm::Samples);
        if (row < 0)
            return false;
        // DoColorMap needs this count to tell real samples from the zeroed rows after them, which
        // it paints as background without converting.
        m_rowsRead = row;
        m_softMaskRows = m_isSoftMask;
        m_conversionPending = true;
        m_pBmpInfo = MakeHeader(width, height, 24, 0);
    }
    if (m_pBmpInfo == nullptr)
        return false;
    if (m_encodedData)
        m_pBmpInfo->sizeImage = static_cast<uint32_t>(m_dataSize);
    const size_t headerBytes = sizeof(PdfDibHeader) + 4 * size_t(m_pBmpInfo->colorsUsed);
    // DoColorMap later writes the drawn size into m_pBmpInfo; this copy keeps the image's own
    // size, from which each conversion starts.
    m_pSourceHeader = static_cast<PdfDibHeader*>(std::malloc(headerBytes));
    if (m_pSourceHeader == nullptr)
        return false;
    std::memcpy(static_cast<void*>(m_pSourceHeader), m_pBmpInfo, headerBytes);
    return true;
}

// Gives both blocks or neither. After a false return the caller must neither use nor free what the
// two pointers hold.
bool CSLImage::NewMaskBitmap(int32_t width, int32_t height, PdfDibHeader** header, uint8_t** bits) const
{
    const int64_t bytes = ImageBytes(PaddedStride((int64_t(width) + 7) / 8), height);
    if (bytes < 0)
        return false;
    *bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max<int64_t>(bytes, 1)), 1));
    *header = MakeHeader(width, height, 1, 2);
    if (*bits != nullptr && *header != nullptr)
        return true;
    std::free(*bits);
    std::free(*header);
    return false;
}

void CSLImage::AdoptMaskBitmap(PdfDibHeader* header, uint8_t* bits)
{
    // A shared mask belongs to another holder and is only let go of, not freed. The new pair is
    // owned by this image, hence the cleared flag.
    if (!m_maskShared) {
        std::free(m_pMaskHeader);
        std::free(m_pMaskBits);
    }
    m_pMaskHeader = header;
    m_pMaskBits = bits;
    m_maskShared = false;
}

// Returns the rows the data reached, or -1 when it cannot be read. With null bits it only counts
// them; otherwise bits must hold height rows of the padded stride.
int32_t CSLImage::ReadMaskRows(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert,
                               uint8_t* bits, CcittRowSpan* faxSpan) const
{
    CPdfStreamRef data(stream.GetStream(), false);
    if (!data)
        return -1;
    const int64_t rowBytes = (int64_t(width) + 7) / 8;
    const int64_t stride = PaddedStride(rowBytes);
    CPDFImageLineReader reader(data.Get(), width, 1, 1);
    // ReadRawLine writes straight into a row of the bitmap, so a reader's row longer than the
    // stride would run into the next one.
    if (!reader.IsValid() || reader.RawRowBytes() > stride)
        return -1;
    reader.Reset();
    int32_t rowsRead = 0;
    if (bits == nullptr) {
        // Counted only: fax data straight from their coded bytes, other data
        // row by row through one row's room.
        if (const int32_t counted = PdfCountCodedFaxRows(data.Get(), height, faxSpan); counted >= 0)
            return counted;
        std::vector<uint8_t> row;
        try {
            row.assign(static_cast<size_t>(stride), 0);
        } catch (const std::bad_alloc&) {
            return -1;
        }
        while (rowsRead < height && reader.ReadRawLine(row.data()))
            ++rowsRead;
        return rowsRead;
    }
    // Rows the data do not reach stay zero (a stencil's: not painted).
    while (rowsRead < height && reader.ReadRawLine(bits + int64_t(rowsRead) * stride))
        ++rowsRead;
    if (m_stencil) {
        // Rows a stencil's data does not reach paint nothing.
        std::memset(bits + int64_t(rowsRead) * stride, invert ? 0x00 : 0xFF,
                    static_cast<size_t>(int64_t(height - rowsRead) * stride));
    }
    // Comes after the stencil fill, which also writes the padding. At width 10 a row has 2 data
    // bytes in a stride of 4, and bytes 2 and 3 are cleared.
    for (int32_t row = 0; row < height; ++row)
        std::memset(bits + row * stride + rowBytes, 0, static_cast<size_t>(stride - rowBytes));
    return rowsRead;
}

bool CSLImage::BuildMaskBitmap(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert)
{
    PdfDibHeader* header = nullptr;
    uint8_t* bits = nullptr;
    if (!NewMaskBitmap(width, height, &header, &bits))
        return false;
    // Reads m_stencil to choose its fill, so BuildStencilBitmap sets that flag before it calls
    // here.
    const int32_t rowsRead = ReadMaskRows(stream, width, height, invert, bits);
    if (rowsRead < 0) {
        std::free(header);
        std::free(bits);
        return false;
    }
    if (m_stencil)
        m_stencilRowsComplete = rowsRead == height;
    // Inversion is done in the palette: the bits stay as the data has them, and entries 0 and 1
    // trade black and white.
    SetPaletteEntry(header, 0, invert ? 255 : 0, invert ? 255 : 0, invert ? 255 : 0);
    SetPaletteEntry(header, 1, invert ? 0 : 255, invert ? 0 : 255, invert ? 0 : 255);
    // A stencil is the image itself and replaces its bitmap; any other mask is stored beside the
    // image.
    if (m_stencil) {
        std::free(m_pBmpInfo);
        std::free(m_pData);
        m_pBmpInfo = header;
        m_pData = bits;
        m_dataSize = static_cast<int32_t>(ImageBytes(PaddedStride((int64_t(width) + 7) / 8), height));
    } else {
        AdoptMaskBitmap(header, bits);
    }
    if (invert)
        SetKeyColors(0, 255, 0, 255, 0, 255);
    else
        SetKeyColors(255, 0, 255, 0, 255, 0);
    m_invert = invert;
    return true;
}

bool CSLImage::BuildColorKeyMask()
{
    const int32_t n = m_components, width = m_size[0], height = m_size[1], bits = m_bits;
    // The keys are a lowest and a highest value for each component, so 2 * n of them are needed.
    // m_components is set by ReadSamples, which therefore has to run first.
    if (n <= 0 || n > 8 || m_keyCount < 2 * n || width <= 0 || height <= 0 || bits <= 0 || bits > 16 ||
        m_stream.GetType() != PDFOBJ_STREAM)
        return false;
    CPdfStreamRef data(m_stream.GetStream(), false);
    if (!data)
        return false;
    const int64_t stride = PaddedStride((int64_t(width) + 7) / 8);
    CPDFImageLineReader reader(data.Get(), width, n, bits);
    if (!reader.IsValid() || !reader.Reset())
        return false;
    std::vector<uint8_t> raw;
    try {
        // The row buffer is made before the mask bitmap, so running out of memory here leaves
        // nothing to free.
        raw.assign(static_cast<size_t>(reader.RawRowBytes()), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    // Rows the data do not reach stay zero: shown.
    PdfDibHeader* header = nullptr;
    uint8_t* mask = nullptr;
    if (!NewMaskBitmap(width, height, &header, &mask))
        return false;
    // The raw sample k of a row (before Decode, as the key ranges read it).
    const auto sample = [&](int64_t k) -> int32_t {
        // 16-bit samples have their high byte first, and the full value is compared, not the high
        // byte alone.
        if (bits == 16)
            return int32_t(raw[size_t(2 * k)]) << 8 | raw[size_t(2 * k + 1)];
        if (bits == 8)
            return raw[size_t(k)];
        const int64_t bit = k * bits;
        // At 4 bits, sample 2 starts at bit 8 and is shifted down by 4, the high half of byte 1;
        // sample 3 starts at bit 12 and is shifted by 0, the low half.
        return (raw[size_t(bit / 8)] >> (8 - bits - bit % 8)) & ((1 << bits) - 1);
    };
    for (int32_t row = 0; row < height && reader.ReadRawLine(raw.data()); ++row) {
        uint8_t* out = mask + row * stride;
        for (int32_t x = 0; x < width; ++x) {
            bool keyed = true;
            // A pixel is keyed only if every component lies in its range, both ends included; the
            // first one outside ends the loop.
            for (int32_t c = 0; c < n && keyed; ++c) {
                const int32_t value = sample(int64_t(x) * n + c);
                keyed = value >= m_keys[2 * c] && value <= m_keys[2 * c + 1];
            }
            if (keyed)
                out[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
    // As an explicit mask: a set bit (white) is not painted.
    SetPaletteEntry(header, 0, 0, 0, 0);
    SetPaletteEntry(header, 1, 255, 255, 255);
    AdoptMaskBitmap(header, mask);
    return true;
}

bool CSLImage::NoteFaxStencilRows(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert)
{
    // No pixels are allocated here, but LoadPendingPixels will ask for this size later without
    // checking it again.
    if (ImageBytes(PaddedStride((int64_t(width) + 7) / 8), height) < 0)
        return false;
    CcittRowSpan span;
    const int32_t rowsRead = ReadMaskRows(stream, width, height, invert, nullptr, &span);
    PdfDibHeader* header = rowsRead >= 0 ? MakeHeader(width, height, 1, 2) : nullptr;
    if (header == nullptr)
        return false;
    m_stencilRowsComplete = rowsRead == height;
    // Passed on only when the data reaches every row, and only as far as its
    // rows go: a printer's decoder stops at the image's last row, and coded
    // text after it would be read as the page's PostScript.
    m_faxBytes = m_stencilRowsComplete ? span.bytes : 0;
    SetPaletteEntry(header, 0, invert ? 255 : 0, invert ? 255 : 0, invert ? 255 : 0);
    SetPaletteEntry(header, 1, invert ? 0 : 255, invert ? 0 : 255, invert ? 0 : 255);
    std::free(m_pBmpInfo);
    std::free(m_pData);
    m_pBmpInfo = header;
    m_pData = nullptr;
    // The size the pixels will have once loaded; with m_pData null it does not mean that they are
    // there.
    m_dataSize = static_cast<int32_t>(ImageBytes(PaddedStride((int64_t(width) + 7) / 8), height));
    if (invert)
        SetKeyColors(0, 255, 0, 255, 0, 255);
    else
        SetKeyColors(255, 0, 255, 0, 255, 0);
    m_invert = invert;
    // Set last, with release order: a thread that sees the flag in LoadPendingPixels also sees the
    // header and m_invert written above.
    m_pixelsPending.store(true, std::memory_order_release);
    return true;
}

bool CSLImage::LoadPendingPixels()
{
    if (!m_pixelsPending.load(std::memory_order_acquire))
        return true;
    std::lock_guard guard(m_pixelsLock);
    // Another thread may have loaded the pixels while this one waited for the lock, so the flag is
    // read again. The lock already gives the ordering, and relaxed is enough.
    if (!m_pixelsPending.load(std::memory_order_relaxed))
        return m_pData != nullptr;
    // The size is taken from the header NoteFaxStencilRows made, so the bitmap matches what
    // drawings have been told.
    const int32_t width = m_pBmpInfo->width, height = m_pBmpInfo->height;
    const int64_t bytes = ImageBytes(PaddedStride((int64_t(width) + 7) / 8), height);
    auto* bits = static_cast<uint8_t*>(std::calloc(static_cast<size_t>(std::max<int64_t>(bytes, 1)), 1));
    if (bits != nullptr && ReadMaskRows(m_stream, width, height, m_invert, bits) < 0) {
        std::free(bits);
        bits = nullptr;
    }
    // The header (and the palette a drawing set in it) stays.
    m_pData = bits;
    // Cleared only after m_pData is stored, so a thread that skips the lock because the flag is
    // false finds the pointer already in place.
    m_pixelsPending.store(false, std::memory_order_release);
    return bits != nullptr;
}

bool CSLImage::BuildStencilBitmap(const CHULObjectHandle& stream, int32_t width, int32_t height, bool invert)
{
    // Must be set before either builder runs: ReadMaskRows and BuildMaskBitmap both test it.
    m_stencil = true;
    // A fax stencil a printer may take as its own bytes: its rows are only
    // counted now, its pixels decoded when a drawing needs them.
    const bool built = m_faxCoded && !m_isSoftMask ? NoteFaxStencilRows(stream, width, height, invert)
                                                   : BuildMaskBitmap(stream, width, height, invert);
    if (!built)
        return false;
    // The 8 bytes are the two palette entries that a 1-bit header is made with.
    const size_t headerBytes = sizeof(PdfDibHeader) + 8;
    m_pSourceHeader = static_cast<PdfDibHeader*>(std::malloc(headerBytes));
    if (m_pSourceHeader == nullptr)
        return false;
    std::memcpy(static_cast<void*>(m_pSourceHeader), m_pBmpInfo, headerBytes);
    return true;
}

// Turns the samples ReadSamples kept into a 24-bit bitmap, at full size or, for a small drawing,
// at the drawn size. It does nothing unless a conversion is pending, so a call after a full-size
// conversion returns at once.
void CFPPImage::DoColorMap(int32_t width, int32_t height)
{
    if (int64_t(width) * height <= 0 || !m_conversionPending || m_pOriginalData == nullptr ||
        m_pSourceHeader == nullptr || m_colorMap == nullptr || m_pBmpInfo == nullptr)
        return;
    const int32_t sw = m_pSourceHeader->width, sh = m_pSourceHeader->height;
    // Both sides must be under half. An image of 1000 by 800 drawn at 400 by 300 converts 120,000
    // pixels in place of 800,000; drawn at 400 by 500 it is converted whole, as 500 / 800 is over
    // half.
    const bool reduce = double(width) / sw < 0.5 && double(height) / sh < 0.5;
    const int32_t ow = reduce ? width : sw, oh = reduce ? height : sh;
    const int64_t stride = PaddedStride((int64_t(ow) * 24 + 7) / 8);
    const int64_t bytes = ImageBytes(stride, oh);
    if (bytes < 0)
        return;
    if (m_pData == nullptr || m_dataSize != bytes) {
        auto* data = static_cast<uint8_t*>(std::realloc(m_pData, static_cast<size_t>(std::max<int64_t>(bytes, 1))));
        // A failed realloc leaves the old bitmap and its header as they were, with the conversion
        // still pending.
        if (data == nullptr)
            return;
        m_pData = data;
        m_dataSize = static_cast<int32_t>(ImageBytes(stride, height));
    }
    const int32_t n = std::max(m_components, 1);
    const uint8_t* samples = m_pOriginalData;
    uint8_t* reduced = nullptr;
    if (reduce) {
        const int64_t reducedBytes = ImageBytes(PaddedStride(int64_t(ow) * n), oh);
        reduced = reducedBytes < 0 ? nullptr : static_cast<uint8_t*>(std::malloc(static_cast<size_t>(reducedBytes)));
        if (reduced == nullptr)
            return;
        // Picking the samples first means the colour map runs only for pixels that are kept.
        DownsampleNearest(m_pOriginalData, reduced, n, sw, sh, ow, oh);
        samples = reduced;
    }
    const int64_t sampleStride = PaddedStride(int64_t(ow) * n);
    for (int64_t r = 0; r < oh; ++r) {
        uint8_t* out = m_pData + r * stride;
        // The same formula as in DownsampleNearest, so it names the source row behind reduced row
        // r. With 10 rows reduced to 4 and 5 rows read, row 1 comes from row 3 and is converted,
        // while row 2 comes from row 5 and gets the background.
        const int64_t sourceRow = reduce ? NearestSource(r, sh, oh) : r;
        if (sourceRow >= m_rowsRead) {
            std::memset(out, m_softMaskRows ? 0 : 0xFF, static_cast<size_t>(stride));
            continue;
        }
        const uint8_t* in = samples + r * sampleStride;
        for (int64_t x = 0; x < ow; ++x) {
            double rgb[3] = {};
            m_colorMap->GetRGB(in + x * n, rgb, true);
            out[3 * x] = ToByte(rgb[2]);
            out[3 * x + 1] = ToByte(rgb[1]);
            out[3 * x + 2] = ToByte(rgb[0]);
        }
        std::memset(out + 3 * int64_t(ow), 0, static_cast<size_t>(stride - 3 * int64_t(ow)));
    }
    std::free(reduced);
    // A reduced bitmap leaves the conversion pending, so a later drawing at another size starts
    // again from the original samples and not from the smaller result.
    m_conversionPending = reduce;
    m_pBmpInfo->width = ow;
    m_pBmpInfo->height = oh;
}

// Decodes an image whose JPEG bytes were kept by ReadSamples. The result goes to m_decoded, and
// the encoded bytes in m_pData stay as they are.
bool CSLImage::DecodeToBitmap()
{
    if (!m_encodedData || m_colorMap == nullptr || m_colorSpace == nullptr || m_pSourceHeader == nullptr)
        return false;
    const int32_t family = m_colorSpace->GetFamily();
    const bool palette = family == PDFCS_INDEXED || family == PDFCS_DEVICEGRAY;
    const int32_t width = m_pSourceHeader->width, height = m_pSourceHeader->height;
    const int64_t rowBytes = palette ? (int64_t(width) * m_bits + 7) / 8 : (int64_t(width) * 24 + 7) / 8;
    const int64_t stride = PaddedStride(rowBytes);
    const int64_t bytes = ImageBytes(stride, height);
    CPdfStreamRef data(m_stream.GetStream(), false);
    if (bytes <= 0 || !data)
        return false;
    CPDFImageLineReader reader(data.Get(), width, m_components, m_bits);
    if (!reader.IsValid())
        return false;
    // The header gets the image's real depth and palette here, not the 24 bits that m_pBmpInfo
    // states for the kept bytes.
    PdfDibHeader* header = MakeHeader(width, height, palette ? m_bits : 24, palette ? PaletteEntries() : 0);
    auto* bits = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(bytes)));
    // A failed allocation of either block is folded into the -1 of ReadRows, so one branch frees
    // both.
    const int32_t row = header != nullptr && bits != nullptr
                            ? ReadRows(reader, bits, stride, width, height, m_components,
                                       palette ? RowForm::Packed : RowForm::BlueGreenRed)
                            : -1;
    if (row < 0) {
        std::free(header);
        std::free(bits);
        return false;
    }
    // Filled before the missing rows, because WhitestEntry below reads it.
    if (palette)
        FillPalette(header);
    if (row < height)
        std::memset(bits + int64_t(row) * stride, palette ? RepeatIndex(WhitestEntry(header), m_bits) : 0xFF,
                    static_cast<size_t>(int64_t(height - row) * stride));
    // The earlier result is released only once the new one is complete, so a failed decode keeps
    // it.
    m_decoded.Free();
    m_decoded.header = header;
    m_decoded.bits = bits;
    return true;
}
