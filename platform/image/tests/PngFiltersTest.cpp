// The PNG writer's rows against the filters written out byte by byte: each
// row's filter the one whose bytes sum smallest as signed values (none,
// then sub, up, average, Paeth on ties), the filtered bytes those of the
// filter, for one to four bytes a pixel and every length of a row's tail;
// at the streamed levels the picture's data is zlib's own stream of those
// bytes (compress2 at the level), at the gathered ones it inflates to them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/PngWriter.h"

namespace {

uint64_t ByteSize(uint8_t value)
{
    const int v = int8_t(value);
    return uint64_t(v < 0 ? -v : v);
}

// The rows filtered as the format describes, a kind byte before each.
std::vector<uint8_t> ReferenceFiltered(const std::vector<uint8_t>& pixels, size_t rowBytes, size_t height,
                                       size_t pixel)
{
    std::vector<uint8_t> out;
    std::vector<uint8_t> zeros(rowBytes, 0);
    for (size_t y = 0; y < height; ++y) {
        const uint8_t* row = pixels.data() + y * rowBytes;
        const uint8_t* up = y == 0 ? zeros.data() : pixels.data() + (y - 1) * rowBytes;
        std::vector<uint8_t> forms[5];
        for (int kind = 0; kind < 5; ++kind) {
            forms[kind].resize(rowBytes);
            for (size_t i = 0; i < rowBytes; ++i) {
                const int a = i >= pixel ? row[i - pixel] : 0, b = up[i], c = i >= pixel ? up[i - pixel] : 0;
                int predicted = 0;
                switch (kind) {
                case 1: predicted = a; break;
                case 2: predicted = b; break;
                case 3: predicted = (a + b) / 2; break;
                case 4: {
                    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
                    predicted = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
                    break;
                }
                default: break;
                }
                forms[kind][i] = uint8_t(row[i] - predicted);
            }
        }
        int chosen = 0;
        uint64_t best = UINT64_MAX;
        for (int kind = 0; kind < 5; ++kind) {
            uint64_t sum = 0;
            for (uint8_t value : forms[kind])
                sum += ByteSize(value);
            if (sum < best) {
                best = sum;
                chosen = kind;
            }
        }
        out.push_back(uint8_t(chosen));
        out.insert(out.end(), forms[chosen].begin(), forms[chosen].end());
    }
    return out;
}

// The IDAT chunks' data joined.
std::vector<uint8_t> PictureData(const std::vector<uint8_t>& png)
{
    std::vector<uint8_t> data;
    for (size_t at = 8; at + 12 <= png.size();) {
        const size_t length = size_t(png[at]) << 24 | size_t(png[at + 1]) << 16 | size_t(png[at + 2]) << 8 | png[at + 3];
        if (std::memcmp(&png[at + 4], "IDAT", 4) == 0)
            data.insert(data.end(), png.begin() + long(at + 8), png.begin() + long(at + 8 + length));
        at += 12 + length;
    }
    return data;
}

// Rows on which every filter wins somewhere: flat, ramps of each step,
// noise, values about 0 and 255 (the Paeth distances' ties and the
// differences' wrap), repeated rows.
std::vector<uint8_t> TestPixels(size_t rowBytes, size_t height, uint32_t seed)
{
    std::vector<uint8_t> pixels(rowBytes * height);
    std::mt19937 random(seed);
    for (size_t y = 0; y < height; ++y)
        for (size_t i = 0; i < rowBytes; ++i) {
            uint8_t value = 0;
            switch (y % 7) {
            case 0: value = uint8_t(i * 3); break;
            case 1: value = uint8_t(random()); break;
            case 2: value = uint8_t(random() % 2 ? 0 : 255); break;
            case 3: value = pixels[(y - 1) * rowBytes + i]; break;
            case 4: value = uint8_t(y * 11 + (i / 5) * 40); break;
            case 5: value = uint8_t(128 + int(random() % 5) - 2); break;
            default: value = uint8_t((i % 9 < 4 ? 250 : 3) + random() % 3); break;
            }
            pixels[y * rowBytes + i] = value;
        }
    return pixels;
}

}  // namespace

TEST(PngFilters, RowsAreTheFiltersOfTheirBytesAndZlibsOwnStream)
{
    struct Kind {
        uint8_t colourType;
        size_t channels;
    };
    for (const Kind& kind : {Kind{0, 1}, Kind{2, 3}, Kind{6, 4}})
        for (uint32_t width : {1u, 2u, 5u, 6u, 11u, 16u, 17u, 33u, 100u, 257u}) {
            const size_t rowBytes = width * kind.channels, height = 21;
            const std::vector<uint8_t> pixels = TestPixels(rowBytes, height, width * 7 + kind.colourType);
            const std::vector<uint8_t> filtered = ReferenceFiltered(pixels, rowBytes, height, kind.channels);
            platform::PngRows rows;
            rows.width = width;
            rows.height = uint32_t(height);
            rows.colourType = kind.colourType;
            rows.top = pixels.data();
            rows.stride = ptrdiff_t(rowBytes);
            for (int level : {0, 1, 2, 3, 6}) {
                SCOPED_TRACE("colour type " + std::to_string(kind.colourType) + ", width " + std::to_string(width) +
                             ", level " + std::to_string(level));
                std::vector<uint8_t> png;
                ASSERT_TRUE(platform::WritePng(rows, level, png));
                const std::vector<uint8_t> data = PictureData(png);
                std::vector<uint8_t> inflated(filtered.size() + 1);
                uLongf inflatedSize = uLongf(inflated.size());
                ASSERT_EQ(uncompress(inflated.data(), &inflatedSize, data.data(), uLong(data.size())), Z_OK);
                inflated.resize(inflatedSize);
                EXPECT_EQ(inflated, filtered);
                if (level <= 3) {
                    std::vector<uint8_t> zlibs(compressBound(uLong(filtered.size())));
                    uLongf zlibsSize = uLongf(zlibs.size());
                    ASSERT_EQ(compress2(zlibs.data(), &zlibsSize, filtered.data(), uLong(filtered.size()), level), Z_OK);
                    zlibs.resize(zlibsSize);
                    EXPECT_EQ(data, zlibs);
                }
            }
        }
}
