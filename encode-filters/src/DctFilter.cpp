// Baseline JPEG coding in integers: colour conversion with 9-bit weights, the
// fast forward DCT with 9-bit constants, divisors that fold in its scale
// factors, and pre-shifted Huffman entries.
#include "pixelcodec/DctFilter.h"

#include "DctTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace pixelcodec {

namespace {

// round(16384 x f(r) x f(c)), f(0) = 1, f(k) = sqrt(2) cos(k pi / 16), natural order.
struct AanScales {
    int32_t s[64];
    AanScales() {
        double f[8];
        f[0] = 1.0;
        for (int k = 1; k < 8; ++k)
            f[k] = std::sqrt(2.0) * std::cos(k * M_PI / 16.0);
        for (int r = 0; r < 8; ++r)
            for (int c = 0; c < 8; ++c)
                s[r * 8 + c] = static_cast<int32_t>(std::lround(16384.0 * f[r] * f[c]));
    }
};

// The table is computed once, on the first call, and shared by all filters.
const AanScales& Aan() {
    static const AanScales scales;
    return scales;
}

// The test for 0 is needed because __builtin_clz is undefined there. 5 gives 3 and 255 gives 8,
// the JPEG size category of a magnitude.
int SignificantBits(int32_t v) {
    return v == 0 ? 0 : 32 - __builtin_clz(static_cast<uint32_t>(v));
}

// Truncating division by a quantisation divisor through its reciprocal
// (exact for |v| < 2^26 and divisors from 1024 to 2^21).
inline int32_t DctQuantise(int32_t v, int32_t divisor, uint64_t reciprocal) {
    // Works on the magnitude and restores the sign at the end, since a right shift of a negative
    // number would round away from zero, unlike the division it replaces.
    const uint32_t a = static_cast<uint32_t>(v < 0 ? -v : v);
    // A reciprocal of 0 marks a divisor outside the exact range. Below 2^26 the product stays
    // within 64 bits, as the largest reciprocal is 2^37.
    if (__builtin_expect(reciprocal == 0 || a >= (1u << 26), 0))
        return v / divisor;
    const int32_t q = static_cast<int32_t>((uint64_t(a) * reciprocal) >> 47);
    const int32_t sign = v >> 31;  // 0 or -1
    // With sign -1 this is the two's complement negation, with 0 it changes nothing.
    return (q ^ sign) - sign;
}

// The constants are fractions of 512, for instance 362 / 512 = 0.7071. The product is taken in 64
// bits because column sums times 669 can exceed 32.
inline int32_t DctMul(int32_t v, int32_t c) {
    return static_cast<int32_t>((static_cast<int64_t>(v) * c) >> 9);
}

// The fast DCT of one row or column (stride apart), in place.
inline void Dct1D(int32_t* d, int stride) {
    // All eight inputs are read into sums and differences before the first output is stored, which
    // makes the in-place transform possible. The sums feed the even coefficients, the differences
    // the odd ones. The outputs still carry the scale factors of AanScales, which the divisors
    // from SetUp take out.
    const int32_t t0 = d[0] + d[7 * stride], t7 = d[0] - d[7 * stride];
    const int32_t t1 = d[stride] + d[6 * stride], t6 = d[stride] - d[6 * stride];
    const int32_t t2 = d[2 * stride] + d[5 * stride], t5 = d[2 * stride] - d[5 * stride];
    const int32_t t3 = d[3 * stride] + d[4 * stride], t4 = d[3 * stride] - d[4 * stride];
    int32_t t10 = t0 + t3, t13 = t0 - t3, t11 = t1 + t2, t12 = t1 - t2;
    d[0] = t10 + t11;
    d[4 * stride] = t10 - t11;
    const int32_t z1 = DctMul(t12 + t13, 362);
    d[2 * stride] = t13 + z1;
    d[6 * stride] = t13 - z1;
    t10 = t4 + t5;
    t11 = t5 + t6;
    t12 = t6 + t7;
    const int32_t z5 = DctMul(t10 - t12, 196);
    const int32_t z2 = DctMul(t10, 277) + z5;
    const int32_t z4 = DctMul(t12, 669) + z5;
    const int32_t z3 = DctMul(t11, 362);
    const int32_t z11 = t7 + z3, z13 = t7 - z3;
    d[5 * stride] = z13 + z2;
    d[3 * stride] = z13 - z2;
    d[stride] = z11 + z4;
    d[7 * stride] = z11 - z4;
}

}  // namespace

// The sample area holds four components of one 16 x 16 MCU, the largest case.
CDCTFilter::CDCTFilter() : m_area(4 * 256) {
    Aan();
}

// Checks the parameters and derives sampling, divisors and table choices from them. A false return
// can leave members partly changed, which is harmless to callers only because Begin then keeps
// m_begun false.
bool CDCTFilter::SetUp(const DCTParams& p) {
    // Two components have no meaning here (their samples would come out inverted).
    if (p.Width <= 0 || p.Height <= 0 || (p.Components != 1 && p.Components != 3 && p.Components != 4) ||
        p.Width > 65535 ||
        p.Height > 65535 || !(p.Scale >= 0.0) || !std::isfinite(p.Scale))
        return false;
    m_width = p.Width;
    m_height = p.Height;
    m_components = p.Components;
    m_rowsLeft = static_cast<size_t>(p.Height);
    m_transform = p.ColorTransform != 0 && p.Components >= 3;
    m_scale = p.Scale;
    const int n = m_components;
    // Sampling: every component 1 x 1 (8 x 8 MCUs), or components 0 and 3 at 2 x 2 (16 x 16 MCUs).
    for (int c = 0; c < n; ++c) {
        if ((p.HSampling && p.HSampling[c] != 1 && p.HSampling[c] != 2) ||
            (p.VSampling && p.VSampling[c] != 1 && p.VSampling[c] != 2))
            return false;
    }
    // Only the factors of component 0 decide, and a 2 in either direction selects 2 x 2 in both;
    // the factors of the other components are merely checked for range.
    const bool big = n > 1 && ((p.HSampling && p.HSampling[0] >= 2) || (p.VSampling && p.VSampling[0] >= 2));
    m_mcu = big ? 16 : 8;
    for (int c = 0; c < n; ++c)
        m_h[c] = m_v[c] = big && (c == 0 || c == 3) ? 2 : 1;
    // Quantisation tables.
    m_quant.clear();
    // Tables are told apart by address, so components that pass the same pointer share one table
    // in the stream.
    std::vector<const uint8_t*> given;
    if (p.QuantTables != nullptr) {
        for (int c = 0; c < n; ++c) {
            const uint8_t* t = p.QuantTables[c];
            if (t == nullptr)
                return false;
            size_t k = 0;
            while (k < given.size() && given[k] != t)
                ++k;
            if (k == given.size())
                given.push_back(t);
            m_quantIndex[c] = static_cast<int>(k);
        }
    } else if (m_transform || big) {
        given = {kDctQuantLuminance, big ? kDctQuantChrominance16 : kDctQuantChrominance8};
        for (int c = 0; c < n; ++c)
            m_quantIndex[c] = c == 1 || c == 2 ? 1 : 0;
    } else {
        given = {kDctQuantLuminance};
        for (int c = 0; c < n; ++c)
            m_quantIndex[c] = 0;
    }
    if (given.size() > 4)
        return false;
    const AanScales& aan = Aan();
    m_divisors.assign(given.size(), {});
    m_reciprocals.assign(given.size(), {});
    for (const uint8_t* base : given) {
        std::array<uint8_t, 64> q{};
        for (int j = 0; j < 64; ++j) {
            // Rounds and limits to 1..255, because the stream stores 8-bit entries and a zero
            // would make the divisor zero. A base of 16 at scale 0.5 gives 8; scale 0 turns every
            // entry into 1.
            double v = std::trunc(base[j] * m_scale + 0.5);
            v = v < 1.0 ? 1.0 : v > 255.0 ? 255.0 : v;
            q[static_cast<size_t>(j)] = static_cast<uint8_t>(v);
            // The samples are scaled by 512 and the transform adds a factor 8 x f(r) x f(c), so
            // the divisor is q x 4096 x f(r) x f(c), the table value over 4. For a DC entry of 16
            // that is 65536: a flat block of 100 above mid-grey sums to 64 x 51200 = 3276800 and
            // quantises to 50.
            const int32_t d = (q[static_cast<size_t>(j)] * aan.s[kDctZigzag[j]]) >> 2;
            m_divisors[m_quant.size()][static_cast<size_t>(j)] = d;
            // The reciprocal is 2^47 / d rounded up. Small divisors get 0 and are divided plainly:
            // an entry of 1 at the last coefficient gives d = 1247 >> 2 = 311.
            m_reciprocals[m_quant.size()][static_cast<size_t>(j)] =
                d >= 1024 && d < (1 << 21) ? ((uint64_t(1) << 47) + uint64_t(d) - 1) / uint64_t(d) : 0;
        }
        m_quant.push_back(q);
    }
    // Huffman tables.
    m_dcTables.clear();
    m_acTables.clear();
    // Gives the index of a table in the list, adding it if its address is new.
    auto number = [](std::vector<const uint8_t*>& list, const uint8_t* t) {
        size_t k = 0;
        while (k < list.size() && list[k] != t)
            ++k;
        if (k == list.size())
            list.push_back(t);
        return static_cast<int>(k);
    };
    if (p.HuffmanTables != nullptr) {
        for (int c = 0; c < n; ++c) {
            // The caller's list alternates DC and AC tables, two per component. Each table is 16
            // counts, one for each code length, followed by the symbols.
            const uint8_t* dc = p.HuffmanTables[2 * c];
            const uint8_t* ac = p.HuffmanTables[2 * c + 1];
            if (dc == nullptr || ac == nullptr)
                return false;
            m_dcIndex[c] = number(m_dcTables, dc);
            m_acIndex[c] = number(m_acTables, ac);
        }
        if (m_dcTables.size() > 4 || m_acTables.size() > 4)
            return false;
        // A table whose counts promise more than 256 symbols, or codes that
        // do not fit their lengths, is refused.
        for (const auto* list : {&m_dcTables, &m_acTables})
            for (const uint8_t* t : *list) {
                uint32_t total = 0, code = 0;
                for (int len = 1; len <= 16; ++len) {
                    total += t[len - 1];
                    // Counts the codes used up to this length; three codes of length 1 give 3 > 2
                    // and are refused.
                    code += t[len - 1];
                    if (code > (1u << len))
                        return false;
                    code <<= 1;
                }
                if (total > 256)
                    return false;
            }
    } else {
        const bool setA = m_scale >= 0.25;
        const uint8_t* dcl = setA ? kDctHuffADcLuminance : kDctHuffBDcLuminance;
        const uint8_t* acl = setA ? kDctHuffAAcLuminance : kDctHuffBAcLuminance;
        const uint8_t* dcc = setA ? kDctHuffADcChrominance : kDctHuffBDcChrominance;
        const uint8_t* acc = setA ? kDctHuffAAcChrominance : kDctHuffBAcChrominance;
        // Without colour conversion and subsampling the components are treated alike and share one
        // pair of tables, as with the quantisation tables above.
        const bool one = !m_transform && !big;
        for (int c = 0; c < n; ++c) {
            const bool chroma = !one && (c == 1 || c == 2);
            m_dcIndex[c] = number(m_dcTables, chroma ? dcc : dcl);
            m_acIndex[c] = number(m_acTables, chroma ? acc : acl);
        }
    }
    return true;
}

// Writes one table of the DHT segment and builds the matching lookup entries, so the codes used
// later agree with the header.
void CDCTFilter::WriteHuffman(uint8_t classIndex, const uint8_t* table, HuffTable& codes) {
    size_t count = 0;
    for (int i = 0; i < 16; ++i)
        count += table[i];
    PutByte(classIndex);
    PutBytes(table, 16 + count);
    // Canonical codes (ISO/IEC 10918-1 Annex C).
    codes = HuffTable{};
    const bool ac = (classIndex & 0x10) != 0;
    uint32_t code = 0;
    size_t k = 0;
    for (int len = 1; len <= 16; ++len) {
        for (int i = 0; i < table[len - 1]; ++i, ++k) {
            const uint8_t symbol = table[16 + k];
            // An AC symbol holds the zero run in its upper four bits and the size in its lower
            // four; a DC symbol is the size itself.
            const int size = ac ? (symbol & 15) : symbol;
            if (size <= 16) {
                // The code is shifted to leave room for the value bits and the length includes
                // them, so one PutBits call writes both. Code 100 for symbol 2 is stored as 10000
                // with length 5.
                codes.entries[symbol].code = code << size;
                codes.entries[symbol].length = static_cast<uint8_t>(len + size);
            }
            // Counts skipped symbols too, otherwise all later codes would differ from those a
            // decoder derives.
            ++code;
        }
        code <<= 1;
    }
}

// Writes everything up to the entropy-coded data and fills m_dcCodes and m_acCodes, which
// CodeBlock needs.
void CDCTFilter::WriteHeader() {
    // SOI, JFIF APP0.
    PutMarkerBytes({0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0, 1, 2, 0, 0, 1, 0, 1, 0, 0});
    // JFIF readers take three components as YCbCr, so untransformed ones need the Adobe marker
    // with transform 0; four transformed components are announced as YCCK with 2.
    if ((m_components == 4 && m_transform) || (m_components == 3 && !m_transform)) {
        PutMarkerBytes({0xFF, 0xEE, 0x00, 0x0E, 'A', 'd', 'o', 'b', 'e', 0x00, 0x64, 0x80, 0x00, 0x00, 0x00});
        PutByte(m_components == 4 ? 2 : 0);
    }
    // DQT.
    Reserve(4 + 65 * m_quant.size());
    PutMarkerBytes({0xFF, 0xDB});
    // The length counts its own two bytes, then per table one id byte and 64 entries already in
    // zigzag order; two tables give 132.
    Put16(static_cast<uint32_t>(2 + 65 * m_quant.size()));
    for (size_t t = 0; t < m_quant.size(); ++t) {
        PutByte(static_cast<uint8_t>(t));
        PutBytes(m_quant[t].data(), 64);
    }
    // DHT.
    auto tableLength = [](const uint8_t* t) {
        size_t n = 0;
        for (int i = 0; i < 16; ++i)
            n += t[i];
        // 17 is the class byte plus the 16 counts.
        return 17 + n;
    };
    size_t length = 2;
    for (const uint8_t* t : m_dcTables)
        length += tableLength(t);
    for (const uint8_t* t : m_acTables)
        length += tableLength(t);
    PutMarkerBytes({0xFF, 0xC4});
    Put16(static_cast<uint32_t>(length));
    m_dcCodes.assign(m_dcTables.size(), {});
    m_acCodes.assign(m_acTables.size(), {});
    for (size_t t = 0; t < m_dcTables.size(); ++t)
        WriteHuffman(static_cast<uint8_t>(t), m_dcTables[t], m_dcCodes[t]);
    for (size_t t = 0; t < m_acTables.size(); ++t)
        WriteHuffman(static_cast<uint8_t>(0x10 + t), m_acTables[t], m_acCodes[t]);
    // SOF0.
    PutMarkerBytes({0xFF, 0xC0});
    Put16(static_cast<uint32_t>(8 + 3 * m_components));
    PutByte(8);
    Put16(static_cast<uint32_t>(m_height));
    Put16(static_cast<uint32_t>(m_width));
    PutByte(static_cast<uint8_t>(m_components));
    for (int c = 0; c < m_components; ++c) {
        PutByte(static_cast<uint8_t>(c + 1));
        // Horizontal and vertical factors share a byte: 0x22 for a component at 2 x 2, 0x11
        // otherwise.
        PutByte(static_cast<uint8_t>(m_h[c] * 16 + m_v[c]));
        PutByte(static_cast<uint8_t>(m_quantIndex[c]));
    }
    // SOS.
    PutMarkerBytes({0xFF, 0xDA});
    Put16(static_cast<uint32_t>(6 + 2 * m_components));
    PutByte(static_cast<uint8_t>(m_components));
    for (int c = 0; c < m_components; ++c) {
        PutByte(static_cast<uint8_t>(c + 1));
        PutByte(static_cast<uint8_t>(m_dcIndex[c] * 16 + m_acIndex[c]));
    }
    // Baseline coding sends all coefficients, 0 to 63, in one scan.
    PutMarkerBytes({0, 63, 0});
}

// Returns the bytes of one row of MCUs, the unit in which Write takes its pieces. m_begun is
// cleared first, so after a failure Write and End refuse to work.
int CDCTFilter::Begin(int32_t tag, const void* params) {
    if (m_start == nullptr || m_area.empty() || params == nullptr)
        return -1;
    m_tag = tag;
    m_begun = false;
    if (!SetUp(*static_cast<const DCTParams*>(params)))
        return -1;
    WriteHeader();
    // The DC prediction starts at 0 for every component, as in the decoder.
    for (int32_t& dc : m_lastDc)
        dc = 0;
    m_acc = 0;
    // m_free counts the unused low bits of m_acc; 32 means empty.
    m_free = 32;
    MarkHeader();
    m_begun = true;
    return static_cast<int>(static_cast<size_t>(m_width) * m_components * m_mcu);
}

void CDCTFilter::StoreWord() {
    // Room for four bytes, each possibly followed by a stuffed zero.
    Reserve(8);
    for (int shift = 24; shift >= 0; shift -= 8) {
        const uint8_t b = static_cast<uint8_t>(m_acc >> shift);
        *m_cursor++ = b;
        // A zero after 0xFF keeps a decoder from reading the data as a marker.
        if (b == 0xFF)
            *m_cursor++ = 0;
    }
}

// Fills the accumulator from the top bit down. The code must have no bits set above its length,
// since they would be ORed into earlier codes.
void CDCTFilter::PutBits(uint32_t code, int length) {
    if (length <= 0)
        return;
    // The comparison is strict so that m_free stays at least 1; an exact fit goes on to store the
    // full word.
    if (length < m_free) {
        m_free -= length;
        m_acc |= code << m_free;
        return;
    }
    // With 5 bits free and a length of 8, the upper 5 bits complete the word and the lower 3 open
    // the next one, leaving 29 free.
    const int rest = length - m_free;
    m_acc |= code >> rest;
    StoreWord();
    m_free = 32 - rest;
    // For rest 0 the shift would be by 32, which is undefined, so that case is set to 0 directly.
    m_acc = rest > 0 ? (code & ((1u << rest) - 1)) << m_free : 0;
}

// Transforms, quantises and codes one 8 x 8 block, destroying its contents. Blocks must arrive in
// stream order, because each DC value is coded as the difference from the previous block of the
// same component.
void CDCTFilter::CodeBlock(int32_t* block, int component) {
    for (int r = 0; r < 8; ++r)
        Dct1D(block + r * 8, 1);
    for (int c = 0; c < 8; ++c)
        Dct1D(block + c, 8);
    const std::array<int32_t, 64>& div = m_divisors[static_cast<size_t>(m_quantIndex[component])];
    const HuffTable& dc = m_dcCodes[static_cast<size_t>(m_dcIndex[component])];
    const HuffTable& ac = m_acCodes[static_cast<size_t>(m_acIndex[component])];
    const std::array<uint64_t, 64>& rec = m_reciprocals[static_cast<size_t>(m_quantIndex[component])];
    // Quantised coefficients in zigzag order, without branches where the
    // reciprocals serve (every built-in and 8-bit table).
    int32_t zq[64];
    for (int z = 0; z < 64; ++z)
        zq[z] = DctQuantise(block[kDctZigzag[z]], div[static_cast<size_t>(z)], rec[static_cast<size_t>(z)]);
    // DC difference (within the 11 bits baseline allows).
    const int32_t q = zq[0];
    int32_t diff = q - m_lastDc[component];
    diff = diff > 2047 ? 2047 : diff < -2047 ? -2047 : diff;
    // Adds the limited difference instead of storing q, so the prediction equals what the decoder
    // has and a clipped step does not shift all later blocks.
    m_lastDc[component] += diff;
    int size = SignificantBits(diff < 0 ? -diff : diff);
    // Negative values are sent as value - 1 in size bits: -5 has size 3 and becomes -6 & 7 = 2,
    // bits 010, while 5 is sent as 101.
    uint32_t extra = static_cast<uint32_t>(diff >= 0 ? diff : (diff - 1) & ((1 << size) - 1));
    PutBits(dc.entries[static_cast<size_t>(size)].code | extra, dc.entries[static_cast<size_t>(size)].length);
    int run = 0;
    for (int j = 1; j < 64; ++j) {
        int32_t v = zq[j];
        if (v == 0) {
            ++run;
            // Trailing zeros of whatever number are covered by one end-of-block code; a block
            // whose last coefficient is nonzero gets none.
            if (j == 63) {
                const HuffEntry& eob = ac.entries[0];
                PutBits(eob.code, eob.length);
            }
            continue;
        }
        // Baseline AC sizes end at 10 bits, hence the limit of 1023.
        v = v > 1023 ? 1023 : v < -1023 ? -1023 : v;
        // A symbol can hold a run of at most 15, so longer ones are broken up by 0xF0, which
        // stands for 16 zeros. 20 zeros give one 0xF0 and a remaining run of 4.
        while (run > 15) {
            PutBits(ac.entries[0xF0].code, ac.entries[0xF0].length);
            run -= 16;
        }
        size = SignificantBits(v < 0 ? -v : v);
        extra = static_cast<uint32_t>(v >= 0 ? v : (v - 1) & ((1 << size) - 1));
        // A run of 2 before the value -5 selects symbol 0x23.
        const HuffEntry& e = ac.entries[static_cast<size_t>(run * 16 + size)];
        PutBits(e.code | extra, e.length);
        run = 0;
    }
}

// Loads one MCU into m_area as separate component planes, then codes its blocks component by
// component. mcuY and rows count within the current piece of data, not the whole image.
void CDCTFilter::CodeMcu(const uint8_t* data, size_t rows, size_t mcuX, size_t mcuY) {
    const int m = m_mcu;
    const size_t width = static_cast<size_t>(m_width);
    const size_t x0 = mcuX * static_cast<size_t>(m), y0 = mcuY * static_cast<size_t>(m);
    const int n = m_components;
    const size_t area = static_cast<size_t>(m) * static_cast<size_t>(m);
    // Level-shifted samples x 512 of every component; 0 outside the image.
    // The samples are read interleaved as they come: grey and (with the
    // transform off) every component give v - 128; with the transform, four
    // components are C, M, Y, K, coded as the complements R, G, B and K.
    const size_t inside = x0 < width ? std::min(static_cast<size_t>(m), width - x0) : 0;
    const size_t stride = static_cast<size_t>(n);
    for (int y = 0; y < m; ++y) {
        const size_t py = y0 + static_cast<size_t>(y);
        const size_t at = static_cast<size_t>(y * m);
        // Rows below the data load no samples and are filled entirely with zeros further down.
        const size_t xs = py < rows ? inside : 0;
        const uint8_t* src = data + (py * width + x0) * stride;
        if (m_transform) {
            int32_t* Y = &m_area[at];
            int32_t* Cb = &m_area[area + at];
            int32_t* Cr = &m_area[2 * area + at];
            // XOR with 255 turns a byte v into 255 - v, C, M, Y into R, G, B.
            const int32_t flip = n == 4 ? 255 : 0;
            for (size_t x = 0; x < xs; ++x) {
                const uint8_t* p = src + x * stride;
                const int32_t r = p[0] ^ flip, g = p[1] ^ flip, b = p[2] ^ flip;
                // The weights add up to 512 and 65536 is 128 x 512, so white gives 65024 = 127 x
                // 512. The Cb and Cr weights add up to 0, so greys come out as 0.
                Y[x] = 153 * r + 301 * g + 58 * b - 65536;
                Cb[x] = 256 * b - 170 * g - 86 * r;
                Cr[x] = 256 * r - 214 * g - 42 * b;
            }
            if (n == 4) {
                int32_t* K = &m_area[3 * area + at];
                for (size_t x = 0; x < xs; ++x)
                    K[x] = (int32_t(src[x * 4 + 3]) - 128) * 512;
            }
        } else {
            for (int c = 0; c < n; ++c) {
                int32_t* dst = &m_area[static_cast<size_t>(c) * area + at];
                for (size_t x = 0; x < xs; ++x)
                    dst[x] = (int32_t(src[x * stride + static_cast<size_t>(c)]) - 128) * 512;
            }
        }
        // After the level shift 0 stands for mid-grey, the padding right of and below the image.
        // It also clears what the previous MCU left in the area.
        for (int c = 0; c < n; ++c)
            std::fill(&m_area[static_cast<size_t>(c) * area + at + xs], &m_area[static_cast<size_t>(c) * area + at] + m, 0);
    }
    int32_t block[64];
    for (int c = 0; c < n; ++c) {
        const int32_t* src = &m_area[static_cast<size_t>(c) * area];
        if (m == 8) {
            // Copied, because CodeBlock works in place.
            std::memcpy(block, src, sizeof block);
            CodeBlock(block, c);
        } else if (m_h[c] == 2) {
            // A component at 2 x 2 gives four blocks, left to right and then top to bottom, the
            // order an interleaved scan requires.
            for (int by = 0; by < 2; ++by)
                for (int bx = 0; bx < 2; ++bx) {
                    for (int y = 0; y < 8; ++y)
                        for (int x = 0; x < 8; ++x)
                            block[y * 8 + x] = src[(by * 8 + y) * 16 + bx * 8 + x];
                    CodeBlock(block, c);
                }
        } else {
            for (int y = 0; y < 8; ++y)
                for (int x = 0; x < 8; ++x) {
                    // The subsampled components are reduced to half size by averaging 2 x 2
                    // samples; at the image edge the padding zeros enter the average.
                    const int32_t sum = src[(2 * y) * 16 + 2 * x] + src[(2 * y) * 16 + 2 * x + 1] +
                                        src[(2 * y + 1) * 16 + 2 * x] + src[(2 * y + 1) * 16 + 2 * x + 1];
                    block[y * 8 + x] = m_transform ? sum >> 2 : (sum + 2) >> 2;
                }
            CodeBlock(block, c);
        }
    }
}

// Codes a piece of whole rows and returns the rows still expected, 0 after the last piece. -1
// means not begun or more rows than announced, -2 an unsuitable length; a refused piece changes
// nothing.
int CDCTFilter::Write(const uint8_t* data, size_t length) {
    if (!m_begun)
        return -1;
    const size_t rowBytes = static_cast<size_t>(m_width) * static_cast<size_t>(m_components);
    if (length == 0 || length % rowBytes != 0)
        return -2;
    const size_t rows = length / rowBytes;
    if (rows > m_rowsLeft)
        return -1;
    // Only the last piece may end inside an MCU, since its missing rows are padded. With 20 rows
    // and 8 x 8 MCUs, pieces of 16 and 4 rows work, but 4 rows first are refused.
    if (rows != m_rowsLeft && rows % static_cast<size_t>(m_mcu) != 0)
        return -2;
    m_rowsLeft -= rows;
    const size_t m = static_cast<size_t>(m_mcu);
    // Rounded up, so a width of 20 takes three MCUs of 8.
    const size_t mcuRows = (rows + m - 1) / m, mcuCols = (static_cast<size_t>(m_width) + m - 1) / m;
    for (size_t my = 0; my < mcuRows; ++my)
        for (size_t mx = 0; mx < mcuCols; ++mx)
            CodeMcu(data, rows, mx, my);
    return static_cast<int>(m_rowsLeft);
}

// Completes the stream with the remaining bits and the EOI marker. Clearing m_begun first makes a
// second End, or a Write without a new Begin, return -1.
int CDCTFilter::End() {
    if (!m_begun)
        return -1;
    m_begun = false;
    // Rows are missing: the buffered bytes are still passed on, but without the accumulator's bits
    // and the end marker, and the result is -1.
    if (m_rowsLeft > 0) {
        m_dcCodes.clear();
        m_acCodes.clear();
        CFilter::Flush();
        return -1;
    }
    // At most four bytes, each with a stuffed zero, plus the two of the marker.
    Reserve(10);
    // Every byte of the accumulator that holds a used bit, the last padded with zeros.
    while (m_free < 32) {
        const uint8_t b = static_cast<uint8_t>(m_acc >> 24);
        *m_cursor++ = b;
        if (b == 0xFF)
            *m_cursor++ = 0;
        m_acc <<= 8;
        m_free += 8;
    }
    // Marks the accumulator as empty, so that a later Flush adds nothing behind the end marker.
    m_free = 32;
    PutByte(0xFF);
    PutByte(0xD9);
    const int flushed = CFilter::Flush();
    m_dcCodes.clear();
    m_acCodes.clear();
    return flushed == 0 ? 0 : -1;
}

// Can be called between pieces: up to 7 bits that do not fill a byte stay in the accumulator for
// the next code. With 13 bits held, m_free is 19; one byte goes out and 5 bits remain with m_free
// at 27.
int CDCTFilter::Flush() {
    // The accumulator's complete bytes (with stuffing), then the buffer.
    while (m_free <= 24) {
        Reserve(2);
        const uint8_t b = static_cast<uint8_t>(m_acc >> 24);
        *m_cursor++ = b;
        if (b == 0xFF)
            *m_cursor++ = 0;
        m_acc <<= 8;
        m_free += 8;
    }
    return CFilter::Flush();
}

}  // namespace pixelcodec
