// The PNG and TIFF predictors.
#include <cstdlib>

#include "hul/PdfStream.h"

namespace {

// Undoes PNG and TIFF row prediction one row at a time. Create checks the geometry and computes
// the sizes; m_row then holds one zeroed pixel followed by the current row, whose places keep the
// previous row's bytes until they are overwritten. Undo restores a single byte of a PNG row, while
// UndoTiff sums a whole row in place.
constexpr int32_t kMaxPixelBytes = 32;
// A row longer than this is not an image row.
constexpr int64_t kMaxRowBytes = 1 << 28;

}  // namespace

std::unique_ptr<CPdfPredictor> CPdfPredictor::Create(int32_t predictor, int32_t columns, int32_t colors,
                                                     int32_t bits)
{
    if (columns < 1 || colors < 1 || (bits != 1 && bits != 2 && bits != 4 && bits != 8 && bits != 16))
        return nullptr;
    const int64_t pixelBits = static_cast<int64_t>(colors) * bits;
    // Partial bytes round up: three 8-bit colors and 100 columns give 3-byte pixels and 300-byte
    // rows, while one 1-bit color and 10 columns give 1 and 2.
    const int64_t pixelBytes = (pixelBits + 7) / 8;
    const int64_t rowBytes = (static_cast<int64_t>(columns) * pixelBits + 7) / 8;
    if (pixelBytes > kMaxPixelBytes || rowBytes > kMaxRowBytes)
        return nullptr;
    return std::unique_ptr<CPdfPredictor>(new CPdfPredictor(predictor, colors, bits, static_cast<int32_t>(pixelBytes),
                                                            static_cast<int32_t>(rowBytes)));
}

CPdfPredictor::CPdfPredictor(int32_t predictor, int32_t colors, int32_t bits, int32_t pixelBytes, int32_t rowBytes)
    : m_predictor(predictor), m_colors(colors), m_bits(bits), m_pixelBytes(pixelBytes), m_rowBytes(rowBytes),
      m_row(static_cast<size_t>(pixelBytes) + rowBytes, 0)
{
}

// CPDFFilterStream::Start calls this so that the first row of a restarted stream finds zeros above
// it.
void CPdfPredictor::Reset()
{
    std::fill(m_row.begin(), m_row.end(), 0);
}

// i indexes m_row with its leading pixel, so it starts at m_pixelBytes. Bytes must come in rising
// order: left has to be decoded already, while m_row[i] still holds the byte above.
void CPdfPredictor::Undo(int32_t type, int32_t i, int32_t raw)
{
    const int left = m_row[i - m_pixelBytes];
    const int up = m_row[i];
    // The byte above the left neighbour: the previous row's value, which the
    // left neighbour's own decoding replaced; kept aside per pixel byte.
    int value = raw;
    switch (type) {
    case 11:
        value = left + raw;
        break;
    case 12:
        value = up + raw;
        break;
    case 13:
        value = ((left + up) >> 1) + raw;
        break;
    case 14: {
        const int upLeft = m_upLeft[(i - m_pixelBytes) % kMaxUpLeft];
        const int p = left + up - upLeft;
        const int pa = std::abs(p - left);
        const int pb = std::abs(p - up);
        const int pc = std::abs(p - upLeft);
        // With left 10, up 20 and upLeft 12, p is 18 and the distances are 8, 2 and 6, so up is
        // taken. Ties prefer left, then up, as the PNG rule demands.
        const int pred = (pa <= pb && pa <= pc) ? left : (pb <= pc ? up : upLeft);
        value = pred + raw;
        break;
    }
    default:
        break;
    }
    m_upLeft[i % kMaxUpLeft] = static_cast<uint8_t>(up);
    m_row[i] = static_cast<uint8_t>(value);
}

void CPdfPredictor::UndoTiff()
{
    uint8_t* row = m_row.data() + m_pixelBytes;
    if (m_bits == 8) {
        for (int32_t i = m_colors; i < m_rowBytes; ++i)
            row[i] = static_cast<uint8_t>(row[i] + row[i - m_colors]);
        return;
    }
    if (m_bits == 16) {
        const int32_t step = 2 * m_colors;
        for (int32_t i = step; i + 1 < m_rowBytes; i += 2) {
            // Samples are big-endian and are added as whole values, so that a carry reaches the
            // high byte: 0x00FF + 0x0001 gives 0x0100.
            const unsigned sum = ((row[i] << 8) | row[i + 1]) + ((row[i - step] << 8) | row[i + 1 - step]);
            row[i] = static_cast<uint8_t>(sum >> 8);
            row[i + 1] = static_cast<uint8_t>(sum);
        }
        return;
    }
    // 1, 2 and 4 bits: samples most significant first.
    const int64_t samples = static_cast<int64_t>(m_rowBytes) * 8 / m_bits;
    const unsigned mask = (1u << m_bits) - 1;
    auto get = [&](int64_t s) {
        const int64_t bit = s * m_bits;
        return (row[bit / 8] >> (8 - m_bits - bit % 8)) & mask;
    };
    auto put = [&](int64_t s, unsigned v) {
        const int64_t bit = s * m_bits;
        const int shift = static_cast<int>(8 - m_bits - bit % 8);
        row[bit / 8] = static_cast<uint8_t>((row[bit / 8] & ~(mask << shift)) | ((v & mask) << shift));
    };
    // Going left to right, each sum uses a neighbour that is already restored. With 4 bits and one
    // color, the byte 0x12 holds 1 and 2 and becomes 0x13.
    for (int64_t s = m_colors; s < samples; ++s)
        put(s, get(s) + get(s - m_colors));
}
