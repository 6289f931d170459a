/*
 * Checks the PostScript text sent to a printer DC, by recording it and, for image masks, decoding
 * it again. PsImageMask writes a program whose data is fax-compressed and then ASCII85-encoded;
 * MaskData cuts that data out and undoes both layers with the filter library's decoders, so the
 * tests compare plain bitmap rows. Decode drives a decoder that pulls its input through
 * ReadSource. The other tests cover return values, the splitting of long output, and output from
 * two threads at once.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "HULPostScript.h"
#include "filters/FilterLibrary.h"
#include "render/PrintPathTestSupport.h"

namespace {

struct Source {
    std::string data;
    size_t at = 0;
};

// Input callback for the decoders. It hands over at most size bytes and returns 1 while more
// remain; the last bytes come together with the 0, so a caller has to use them before it stops.
int ReadSource(void* context, uint8_t* buffer, int32_t size, int32_t* count)
{
    auto* s = static_cast<Source*>(context);
    const size_t n = std::min<size_t>(size_t(size), s->data.size() - s->at);
    std::memcpy(buffer, s->data.data() + s->at, n);
    s->at += n;
    *count = int32_t(n);
    return s->at < s->data.size() ? 1 : 0;
}

std::string Decode(int32_t kind, const std::string& data, const void* params = nullptr)
{
    Source source{data};
    IFilterCodec* codec = CreateDecoder(kind);
    codec->InitDecoder(&source, ReadSource);
    std::string out;
    // A header that cannot be read skips decoding and gives an empty string, but the decoder is
    // still destroyed.
    if (codec->Decode_Header(params) != -1) {
        for (;;) {
            char buffer[4096];
            int32_t n = sizeof buffer;
            const int rc = codec->Decode(reinterpret_cast<uint8_t*>(buffer), &n);
            // Appended before rc is tested, because the call that reports the end or an error can
            // still have produced bytes.
            out.append(buffer, size_t(n));
            if (rc <= 0)
                break;
        }
    }
    DestroyDecoder(&codec);
    return out;
}

// The image data of one mask program: between "DrvPIn imagemask\n" and the
// closing matrix, decoded with the fax parameters the program gives.
std::string MaskData(const std::string& text)
{
    const std::string open = "DrvPIn imagemask\n", close = "\nsnuCTM setmatrix\n";
    const size_t a = text.find(open), b = text.rfind(close);
    // The size is read from the program itself. If either number or a marker is missing, the
    // "<missing>" text matches no expected data and the test fails.
    FilterCcittParams params{0, -1, 0, 0, 0, 0, 1, 1};
    const size_t p = text.find("<< /K -1 /Columns ");
    if (a == std::string::npos || b == std::string::npos || p == std::string::npos ||
        std::sscanf(text.c_str() + p, "<< /K -1 /Columns %d /Rows %d /BlackIs1 true >>", &params.columns,
                    &params.rows) != 2)
        return "<missing>";
    // ASCII85 is the outer layer and has to come off first.
    return Decode(FILTER_CCITTFAX, Decode(FILTER_ASCII85, text.substr(a + open.size(), b - a - open.size())), &params);
}

TEST(PostScriptOutput, TextsColourAndPieces)
{
    RecordingDc dc(true);
    EXPECT_EQ(PsPrintf(&dc, "%d %s\n", 12, "moveto"), 10);
    // A COLORREF keeps red in its low byte, so 0x0000FF is pure red.
    EXPECT_EQ(PsSetRgbColor(&dc, 0x0000FF), 28);  // COLORREF red
    EXPECT_EQ(dc.text, "12 moveto\n\n1.00 0.00 0.00 setrgbcolor\n");
    // Empty and overlong texts are not sent.
    dc.sizes.clear();
    EXPECT_EQ(PsPrintf(&dc, "%s", ""), 0);
    const std::string big(5000, 'x');
    // The return value is the formatted length, not the amount sent: 5000 comes back although no
    // escape was made.
    EXPECT_EQ(PsPrintf(&dc, "%s", big.c_str()), 5000);
    EXPECT_TRUE(dc.sizes.empty());
    // 70000 bytes of encoder output: two escapes of 32767 bytes and one of 4466.
    const std::string output(70000, 'a');
    int32_t written = 0;
    EXPECT_EQ(PsEncoderSink(&dc, reinterpret_cast<const uint8_t*>(output.data()), 70000, &written), 0);
    EXPECT_EQ(written, 70000);
    EXPECT_EQ(dc.sizes, (std::vector<int32_t>{32767, 32767, 4466}));
    // A raw send above 32767 bytes is cut.
    dc.sizes.clear();
    // Unlike the encoder sink, this makes one escape and does not loop; the return value tells the
    // caller that 7233 bytes are still unsent.
    EXPECT_EQ(PsSendRaw(&dc, output.data(), 40000), 32767);
    EXPECT_EQ(PsSendRaw(nullptr, output.data(), 3), GDI_SP_ERROR);
}

TEST(PostScriptOutput, PolarityFromPaletteEntryZero)
{
    struct Case {
        uint32_t entry0;
        const char* polarity;
    };
    // The polarity depends on the sum of entry 0's three channels, and 760 is the first sum that
    // gives "true": 253 + 253 + 254 = 760, but 3 x 253 = 759.
    for (Case c : {Case{0x000000, "false"}, Case{0xFFFFFF, "true"}, Case{0xFDFDFE, "true"} /* 760 */,
                   Case{0xFDFDFD, "false"} /* 759 */}) {
        RecordingDc dc(true);
        TextDib dib({"10", "01"}, true, c.entry0);
        PsImageMask(&dc, 5, 6, 2, 2, dib.info(), dib.bits.data());
        EXPECT_NE(dc.text.find(std::string("2 2 ") + c.polarity + " [2 0 0 2 0 0]\n"), std::string::npos)
            << std::hex << c.entry0 << dc.text;
        EXPECT_NE(dc.text.find("5 6 translate 2 2 scale\n"), std::string::npos);
        // Searching backwards from position 0 can match only at the start, so this tests that the
        // text begins by saving the matrix.
        EXPECT_EQ(dc.text.rfind("\n/snuCTM matrix currentmatrix def\n", 0), 0u);
    }
}

TEST(PostScriptOutput, RowsGoTopFirstAndCroppedToTheWidthDrawn)
{
    struct Case {
        const char* what;
        std::vector<std::string> rows;
        bool topDown;
        int32_t width, height;
        std::string data;  // the bytes of the rows sent
    };
    // The first two cases list the same rows and expect the same bytes, whatever the order in
    // memory. A row "1000" is the byte 0x80, as the first pixel is the highest bit. Data with zero
    // bytes needs an explicit length, or the string would end at the first of them.
    const Case cases[] = {
        {"bottom-up, last memory row first", {"1000", "0100", "0010"}, false, 4, 3, "\x80\x40\x20"},
        {"top-down", {"1000", "0100", "0010"}, true, 4, 3, "\x80\x40\x20"},
        // A whole-word top-down bitmap is sent as it is.
        {"top-down whole words", {std::string(32, '1'), std::string(32, '0')}, true, 32, 2,
         std::string("\xFF\xFF\xFF\xFF\0\0\0\0", 8)},
        // Narrower than the bitmap: ceil(10 / 8) = 2 bytes a row, not the 5 of 40 pixels.
        {"cropped", {"1111111111" + std::string(30, '1'), "0000000001" + std::string(30, '1')}, true, 10, 2,
         std::string("\xFF\xC0\x00\x40", 4)},
        // Shorter than the bitmap: the top rows only.
        {"fewer rows", {"10", "01", "11"}, false, 2, -2, "\x80\x40"},
    };
    for (const Case& c : cases) {
        RecordingDc dc(true);
        TextDib dib(c.rows, c.topDown);
        PsImageMask(&dc, 0, 0, c.width, c.height, dib.info(), dib.bits.data());
        EXPECT_EQ(MaskData(dc.text), c.data) << c.what;
    }
    // Nothing without a bitmap; a refused escape still ends quietly.
    RecordingDc dc(true);
    PsImageMask(&dc, 0, 0, 2, 2, nullptr, nullptr);
    EXPECT_TRUE(dc.text.empty());
}

TEST(PostScriptOutput, TwoThreadsNeverMixTheirBytes)
{
    std::vector<std::string> rows(300, std::string(200, '0'));
    for (size_t i = 0; i < rows.size(); ++i)
        rows[i][i % 200] = '1';
    TextDib dib(rows, false);
    // A run on one thread gives the reference text. The two threads share the DIB, which is only
    // read, but write to separate DCs, so bytes could mix only through state inside the output
    // code.
    RecordingDc alone(true);
    PsImageMask(&alone, 1, 2, 200, 300, dib.info(), dib.bits.data());
    RecordingDc a(true), b(true);
    std::thread ta([&] {
        for (int i = 0; i < 20; ++i)
            PsImageMask(&a, 1, 2, 200, 300, dib.info(), dib.bits.data());
    });
    std::thread tb([&] {
        for (int i = 0; i < 20; ++i)
            PsImageMask(&b, 1, 2, 200, 300, dib.info(), dib.bits.data());
    });
    ta.join();
    tb.join();
    // Twenty plain repeats, since a call must leave nothing behind that alters the next one.
    std::string expected;
    for (int i = 0; i < 20; ++i)
        expected += alone.text;
    EXPECT_EQ(a.text, expected);
    EXPECT_EQ(b.text, expected);
}

}  // namespace
