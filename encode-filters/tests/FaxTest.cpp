// CCITT fax (types 4 and 5): libtiff's tools, pdftoppm and mutool read the
// coded rows back bit for bit; the codes of the edge cases.
#include "TestSupport.h"

#include "filters/FilterLibrary.h"
#include "pixelcodec/FaxFilter.h"

#include <gtest/gtest.h>

namespace {

using pctest::Bytes;
using pctest::Quote;

// Low byte first; bits above the sixteenth are dropped.
void Put16(Bytes& b, uint32_t v) {
    b.push_back(static_cast<uint8_t>(v));
    b.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(Bytes& b, uint32_t v) {
    // The low half goes first, which together with Put16 gives little-endian order.
    Put16(b, v & 0xFFFF);
    Put16(b, v >> 16);
}

// A little-endian TIFF of one strip with Compression 4 (Group 4), white is zero.
Bytes G4Tiff(const Bytes& strip, uint32_t w, uint32_t h) {
    Bytes t = {'I', 'I', 42, 0};
    Put32(t, 8);
    const uint16_t count = 9;
    // The strip follows the header (8), the entry count (2), nine entries of 12 bytes and the
    // next-directory offset (4), at byte 122. A tag added below without raising count would make
    // this offset wrong.
    const uint32_t dataAt = 8 + 2 + count * 12 + 4;
    Put16(t, count);
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t value) {
        Put16(t, tag);
        Put16(t, type);
        Put32(t, 1);
        // Type 3 is a 16-bit value: it occupies the first two bytes of the four-byte value field,
        // and the rest is filled with zeros. Type 4 uses the field whole.
        if (type == 3) {
            Put16(t, value);
            Put16(t, 0);
        } else {
            Put32(t, value);
        }
    };
    // TIFF wants the entries in ascending tag order. The rows-per-strip tag (278) equals the
    // height, which makes the image one strip.
    entry(256, 4, w);
    entry(257, 4, h);
    entry(258, 3, 1);
    entry(259, 3, 4);
    entry(262, 3, 0);
    entry(273, 4, dataAt);
    entry(277, 3, 1);
    entry(278, 4, h);
    entry(279, 4, static_cast<uint32_t>(strip.size()));
    // A next-directory offset of zero ends the list.
    Put32(t, 0);
    t.insert(t.end(), strip.begin(), strip.end());
    return t;
}

// The strips of an uncompressed little-endian TIFF, joined.
Bytes TiffStrips(const Bytes& t) {
    // Reads through at(), so a truncated file raises an exception instead of reading past the
    // buffer.
    auto u16 = [&](size_t at) { return uint32_t(t.at(at)) | uint32_t(t.at(at + 1)) << 8; };
    auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
    if (t.size() < 8 || t[0] != 'I')
        return {};
    const size_t ifd = u32(4);
    const uint32_t n = u16(ifd);
    std::vector<uint32_t> offsets, counts;
    for (uint32_t i = 0; i < n; ++i) {
        const size_t e = ifd + 2 + i * 12;
        const uint32_t tag = u16(e), type = u16(e + 2), cnt = u32(e + 4);
        std::vector<uint32_t> values;
        const size_t size = type == 3 ? 2 : 4;
        // Values of up to four bytes sit in the entry itself; longer lists are stored elsewhere
        // and the entry holds their offset. Two 16-bit values are inline, two 32-bit values are
        // not.
        const size_t at = cnt * size <= 4 ? e + 8 : u32(e + 8);
        for (uint32_t k = 0; k < cnt; ++k)
            values.push_back(type == 3 ? u16(at + k * 2) : u32(at + k * 4));
        if (tag == 273)
            offsets = values;
        if (tag == 279)
            counts = values;
    }
    Bytes out;
    // The writer may split the image into several strips, so they are joined in table order to
    // give the rows back as one block.
    for (size_t i = 0; i < offsets.size() && i < counts.size(); ++i)
        out.insert(out.end(), t.begin() + offsets[i], t.begin() + offsets[i] + counts[i]);
    return out;
}

// Clears the bits of each row beyond the width.
Bytes MaskRows(Bytes rows, uint32_t w, uint32_t h) {
    const size_t rowBytes = (w + 7) / 8;
    // For a width of 203 the last of 26 bytes keeps 3 bits, mask 0xE0. A multiple of 8 has to be
    // skipped: the shift would be 8 and the mask 0, which would wipe eight real pixels.
    if (w % 8 != 0)
        for (uint32_t y = 0; y < h && (y + 1) * rowBytes <= rows.size(); ++y)
            rows[y * rowBytes + rowBytes - 1] &= static_cast<uint8_t>(0xFF << (8 - w % 8));
    return rows;
}

struct FaxImage {
    const char* kind;
    uint32_t w, h;
};
// The widths include whole bytes, odd remainders and a single pixel. 2700 goes beyond 2560, the
// longest run that one make-up code can express.
const FaxImage kFaxImages[] = {{"mono", 320, 200}, {"text", 1728, 120}, {"mono", 203, 77}, {"text", 613, 99},
                               {"white", 64, 10},  {"mono", 1, 1},      {"mono", 2700, 16}};

TEST(FaxEncoder, LibtiffToolsReadGroup4BitForBit) {
    pctest::ScratchDir dir;
    for (const FaxImage& img : kFaxImages) {
        SCOPED_TRACE(std::string(img.kind) + " " + std::to_string(img.w) + "x" + std::to_string(img.h));
        const pctest::Raster r = pctest::MakeRaster(dir, img.kind, img.w, img.h);
        EncodeImageInfo info = pctest::ImageInfo(r.width, r.height, 1);
        const Bytes coded = pctest::EncodeWith(PIXELCODEC_FAX_G4, pctest::MonoInput(r), &info);
        ASSERT_FALSE(coded.empty());
        pctest::WriteFile(dir.Path("g4.tif"), G4Tiff(coded, r.width, r.height));
        std::string info_text;
        ASSERT_EQ(pctest::Run("tiffinfo " + Quote(dir.Path("g4.tif")) + " 2>&1", &info_text), 0);
        EXPECT_NE(info_text.find("CCITT Group 4"), std::string::npos) << info_text;
        ASSERT_EQ(pctest::Run("tiffcp -c none " + Quote(dir.Path("g4.tif")) + " " + Quote(dir.Path("raw.tif")) +
                              " 2>&1"),
                  0);
        // The TIFF is marked white-is-zero, the same sense as PBM, so the rows compare with the
        // raster directly and need no inversion.
        EXPECT_EQ(MaskRows(TiffStrips(pctest::ReadFile(dir.Path("raw.tif"))), r.width, r.height), r.pixels);
        // The stream filter layer's decoder agrees.
        FilterCcittParams p{0, -1, 0, 0, static_cast<int32_t>(r.width), static_cast<int32_t>(r.height), 1, 0};
        bool ok = false;
        // The decoder is compared with the encoder's own input; both sides are masked because the
        // bits beyond the width carry no picture.
        EXPECT_EQ(MaskRows(pctest::DecodeWith(FILTER_CCITTFAX, &p, coded, &ok), r.width, r.height),
                  MaskRows(pctest::MonoInput(r), r.width, r.height));
        EXPECT_TRUE(ok);
    }
}

TEST(FaxEncoder, PdfRenderersDrawGroup3BitForBit) {
    pctest::ScratchDir dir;
    for (const FaxImage& img : kFaxImages) {
        // Of the listed images this leaves out only the 1 x 1 one; the largest, 1728 x 120, has
        // 207360 pixels.
        if (img.w * img.h > 400000 || img.w < 8)
            continue;
        SCOPED_TRACE(std::string(img.kind) + " " + std::to_string(img.w) + "x" + std::to_string(img.h));
        const pctest::Raster r = pctest::MakeRaster(dir, img.kind, img.w, img.h);
        EncodeImageInfo info = pctest::ImageInfo(r.width, r.height, 1);
        const Bytes coded = pctest::EncodeWith(PIXELCODEC_FAX_G3, pctest::MonoInput(r), &info);
        ASSERT_FALSE(coded.empty());
        const std::string W = std::to_string(r.width), H = std::to_string(r.height);
        // K 0 announces one-dimensional Group 3 coding, and EndOfBlock tells the reader to expect
        // the closing EOL sequence.
        pctest::WriteFile(dir.Path("g3.pdf"),
                          pctest::ImagePagePdf("/ColorSpace /DeviceGray /BitsPerComponent 1 /Filter /CCITTFaxDecode "
                                               "/DecodeParms << /K 0 /Columns " + W + " /Rows " + H +
                                                   " /EndOfBlock true >>",
                                               coded, r.width, r.height));
        ASSERT_EQ(pctest::Run("pdftoppm -mono -r 72 -singlefile " + Quote(dir.Path("g3.pdf")) + " " +
                              Quote(dir.Path("poppler")) + " 2>&1"),
                  0);
        pctest::Raster drawn;
        ASSERT_TRUE(pctest::ReadPnm(dir.Path("poppler.pbm"), drawn));
        // pdftoppm smooths 1-bit images even at their own size: it is judged
        // against its drawing of the same rows stored without a filter.
        pctest::WriteFile(dir.Path("plain.pdf"),
                          pctest::ImagePagePdf("/ColorSpace /DeviceGray /BitsPerComponent 1", pctest::MonoInput(r),
                                               r.width, r.height));
        ASSERT_EQ(pctest::Run("pdftoppm -mono -r 72 -singlefile " + Quote(dir.Path("plain.pdf")) + " " +
                              Quote(dir.Path("plain")) + " 2>&1"),
                  0);
        pctest::Raster plain;
        ASSERT_TRUE(pctest::ReadPnm(dir.Path("plain.pbm"), plain));
        EXPECT_EQ(drawn.pixels, plain.pixels);
        ASSERT_EQ(pctest::Run("mutool draw -q -r 72 -o " + Quote(dir.Path("mupdf.pbm")) + " " +
                              Quote(dir.Path("g3.pdf")) + " 1 2>&1"),
                  0);
        pctest::Raster mu;
        ASSERT_TRUE(pctest::ReadPnm(dir.Path("mupdf.pbm"), mu));
        // Unlike pdftoppm, mutool is held to the raster itself.
        EXPECT_EQ(MaskRows(mu.pixels, r.width, r.height), r.pixels);
    }
}

// Writes the bits high bit first. Output that is too short yields a shorter string, so a prefix
// check fails instead of reading past the end.
std::string Bits(const Bytes& b, size_t count) {
    std::string s;
    for (size_t i = 0; i < count && i / 8 < b.size(); ++i)
        s += ((b[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return s;
}

// Runs the filter in its required order, Begin, Write, End, and checks that Begin returns the row
// length in bytes. With no rows Write is skipped, which shows what End produces alone.
Bytes CodeRows(int32_t k, int32_t columns, const Bytes& rows, int32_t eob = 1) {
    pixelcodec::FaxParams p;
    p.K = k;
    p.Columns = columns;
    p.EndOfBlock = eob;
    pixelcodec::CFAXFilter fax;
    EXPECT_EQ(fax.Begin(0, &p), (columns + 7) / 8);
    if (!rows.empty())
        fax.Write(rows.data(), rows.size());
    fax.End();
    return fax.Output();
}

TEST(FaxEncoder, CodesOfTheEdgeCases) {
    const std::string eol = "000000000001";
    struct Case {
        const char* name;
        int32_t k, columns;
        Bytes rows;  // 0 = black
        std::string prefix;
        size_t bytes;  // 0: not checked
    };
    // Rows start with a white run, so 0x0F (four black, four white) codes as white 0, black 4,
    // white 4. 1728 is a make-up code that still needs a terminating white 0, and 2600 is 2560 +
    // 40. Two 12-bit EOLs fill 3 bytes and six fill 9; V0 and two EOLs are 25 bits, padded to 4
    // bytes.
    const Case cases[] = {
        {"a row starting black begins with white 0", 0, 8, {0x0F}, "00110101" "011" "1011", 0},
        {"a white 1728-pixel row", 0, 1728, Bytes(216, 0xFF), "010011011" "00110101" + eol, 0},
        {"a 2600-pixel white run", 0, 2600, Bytes(325, 0xFF), "000000011111" "00101001", 0},
        {"no rows under G4: two EOLs in 3 bytes", -1, 1728, {}, eol + eol, 3},
        {"no rows under G3: six EOLs in 9 bytes", 0, 1728, {}, eol + eol + eol + eol + eol + eol, 9},
        {"a white row under G4 is V0", -1, 16, {0xFF, 0xFF}, "1" + eol + eol, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes out = CodeRows(c.k, c.columns, c.rows);
        EXPECT_EQ(Bits(out, c.prefix.size()), c.prefix);
        if (c.bytes != 0) {
            EXPECT_EQ(out.size(), c.bytes);
        }
    }
    // A piece that is not whole rows is refused and not coded.
    pixelcodec::CFAXFilter fax;
    pixelcodec::FaxParams p;
    p.Columns = 16;
    // 16 columns are 2 bytes per row, so the three bytes below are one and a half rows.
    ASSERT_EQ(fax.Begin(0, &p), 2);
    const Bytes three = {0, 0, 0};
    EXPECT_EQ(fax.Write(three.data(), 3), -2);
    // Columns out of range are refused.
    p.Columns = 0;
    EXPECT_EQ(fax.Begin(0, &p), -1);
}

TEST(FaxEncoder, TaggedAndAlignedFormsDecode) {
    pctest::ScratchDir dir;  // the raster's file
    const pctest::Raster r = pctest::MakeRaster(dir, "text", 300, 90);
    const Bytes input = pctest::MonoInput(r);
    struct Form {
        int32_t k, eol, align;
    };
    // K of 1 mixes one- and two-dimensional rows, 0 is purely one-dimensional and -1 is Group 4.
    // The last form combines tagged rows, EOLs and byte alignment.
    for (const Form f : {Form{1, 0, 0}, Form{0, 1, 0}, Form{0, 1, 1}, Form{-1, 0, 1}, Form{1, 1, 1}}) {
        SCOPED_TRACE("K " + std::to_string(f.k) + " EOL " + std::to_string(f.eol) + " align " + std::to_string(f.align));
        pixelcodec::FaxParams p;
        p.K = f.k;
        p.EndOfLine = f.eol;
        p.EncodedByteAlign = f.align;
        p.Columns = 300;
        pixelcodec::CFAXFilter fax;
        // 300 pixels need 37.5 bytes, rounded up to 38; the four spare bits are masked in the
        // comparison.
        ASSERT_EQ(fax.Begin(0, &p), 38);
        fax.Write(input.data(), input.size());
        fax.End();
        // The decoder is given the same K, EOL and alignment values, since the coded data does not
        // announce them and a mismatch would be misread.
        FilterCcittParams d{0, f.k, f.eol, f.align, 300, 90, 1, 0};
        bool ok = false;
        EXPECT_EQ(MaskRows(pctest::DecodeWith(FILTER_CCITTFAX, &d, fax.Output(), &ok), 300, 90), MaskRows(input, 300, 90));
        EXPECT_TRUE(ok);
    }
}

TEST(FaxEncoder, RequestsOutsideTheImageAreRefused) {
    // At 16 pixels, or 2 bytes, per row this is exactly 50 rows; 51 rows would need 102 bytes.
    const Bytes rows(100, 0xFF);
    struct Case {
        const char* name;
        uint32_t w, h;
    };
    for (const Case c : {Case{"short of rows", 16, 51}, Case{"zero width", 0, 10}, Case{"zero height", 16, 0},
                         Case{"too wide", 70000, 1}}) {
        SCOPED_TRACE(c.name);
        EncodeImageInfo info = pctest::ImageInfo(c.w, c.h, 1);
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_FAX_G4, rows, &info).empty());
        EXPECT_TRUE(pctest::EncodeWith(PIXELCODEC_FAX_G3, rows, &info, 1).empty());
    }
    // The counterpart to the refusals: the same buffer used to its last byte must be accepted, so
    // the size check may not be off by one.
    EncodeImageInfo fits = pctest::ImageInfo(16, 50, 1);
    EXPECT_FALSE(pctest::EncodeWith(PIXELCODEC_FAX_G4, rows, &fits).empty());
}

}  // namespace
