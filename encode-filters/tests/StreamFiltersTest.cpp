// LZW, Flate, run length, ASCII85 and the copy: outside decoders read back
// what the encoders write, and the edge cases of each coder.
#include "TestSupport.h"

#include "filters/FilterLibrary.h"
#include "pixelcodec/Ascii85Encoder.h"
#include "pixelcodec/LzwFilter.h"
#include "pixelcodec/RunFilter.h"

#include <gtest/gtest.h>

#include <zlib.h>

namespace {

using pctest::Bytes;
using pctest::Quote;

// The inputs every lossless type is judged on.
struct Sample {
    const char* name;
    Bytes data;
};

// Returns the same bytes on each run: the generators start from fixed values. The directory is
// needed for the raster files and must exist during the call.
std::vector<Sample> Samples(const pctest::ScratchDir& dir) {
    std::vector<Sample> samples;
    samples.push_back({"empty", {}});
    samples.push_back({"one byte", {0x41}});
    samples.push_back({"grey raster", pctest::MakeRaster(dir, "gray", 301, 157).pixels});
    samples.push_back({"colour raster", pctest::MakeRaster(dir, "color", 200, 120).pixels});
    // A single repeated value gives the longest runs and matches, the opposite of the noise below.
    Bytes uniform(70000, 0x55);
    samples.push_back({"uniform", uniform});
    Bytes noise(50000);
    // A linear congruential generator on unsigned arithmetic, which wraps by definition. The cast
    // keeps bits 23 to 30, as the low bits of such a generator repeat after short periods.
    uint32_t x = 12345;
    for (auto& b : noise) {
        x = x * 1103515245 + 12345;
        b = static_cast<uint8_t>(x >> 23);
    }
    samples.push_back({"noise", noise});
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i % 97) + " of a text stream\n";
    samples.push_back({"text", pctest::ToBytes(text)});
    return samples;
}

// Wraps the coded bytes as object 1 of a small PDF and returns what qpdf decodes from it. EXPECT
// is used because the fatal ASSERT macros cannot stand in a function that returns a value.
std::string QpdfStream(const pctest::ScratchDir& dir, const std::string& filter, const Bytes& data) {
    const std::string pdf = dir.Path("one.pdf");
    pctest::WriteFile(pdf, pctest::OneStreamPdf("/Filter /" + filter, data));
    std::string out;
    const int rc = pctest::Run("qpdf --show-object=1 --filtered-stream-data " + Quote(pdf) + " 2>/dev/null", &out);
    EXPECT_EQ(rc, 0) << filter;
    return out;
}

TEST(StreamEncoders, OutsideDecodersReadEveryLosslessType) {
    pctest::ScratchDir dir;
    struct Type {
        int32_t type;
        const char* pdfFilter;
        int32_t decoder;
    };
    const Type types[] = {{PIXELCODEC_FLATE, "FlateDecode", FILTER_FLATE},
                          {PIXELCODEC_LZW, "LZWDecode", FILTER_LZW},
                          {PIXELCODEC_RUNLENGTH, "RunLengthDecode", FILTER_RUNLENGTH}};
    for (const Sample& s : Samples(dir)) {
        for (const Type& t : types) {
            SCOPED_TRACE(std::string(s.name) + " " + t.pdfFilter);
            const Bytes coded = pctest::EncodeWith(t.type, s.data);
            // Holds for the empty sample too, since each of the three formats writes at least an
            // end mark or a header.
            ASSERT_FALSE(coded.empty());
            EXPECT_EQ(QpdfStream(dir, t.pdfFilter, coded), pctest::ToString(s.data));
            // The 1 selects early change, where code widths grow one code sooner. It is also the
            // PDF default, so qpdf needs no decode parameters for the same stream.
            FilterLzwParams lzw{1};
            bool ok = false;
            // A second reading by the library's own decoder; just LZW takes parameters.
            const Bytes back = pctest::DecodeWith(t.decoder, t.decoder == FILTER_LZW ? &lzw : nullptr, coded, &ok);
            EXPECT_TRUE(ok);
            EXPECT_EQ(back, s.data);
        }
    }
}

TEST(StreamEncoders, FlateIsZlibAtTheDefaultLevel) {
    pctest::ScratchDir dir;
    for (const Sample& s : Samples(dir)) {
        SCOPED_TRACE(s.name);
        const std::string in = dir.Path("in.bin");
        pctest::WriteFile(in, s.data);
        std::string expected;
        // The comparison is on the compressed bytes and not on the decoded data, so header, level
        // and block choices must all agree with Python's zlib.
        ASSERT_EQ(pctest::Run("/usr/bin/python3 -c 'import sys,zlib; sys.stdout.buffer.write(zlib.compress(open(sys.argv[1],"
                              "\"rb\").read()))' " + Quote(in),
                              &expected),
                  0);
        EXPECT_EQ(pctest::ToString(pctest::EncodeWith(PIXELCODEC_FLATE, s.data)), expected);
    }
}

TEST(StreamEncoders, GhostscriptReadsTheLzwStream) {
    pctest::ScratchDir dir;
    const Bytes data = pctest::MakeRaster(dir, "color", 180, 140).pixels;
    pctest::WriteFile(dir.Path("in.lzw"), pctest::EncodeWith(PIXELCODEC_LZW, data));
    // The PostScript loop reads pieces of up to 4096 bytes and writes each one before it looks at
    // the flag from readstring. The last, shorter piece is thus written before the loop ends.
    const std::string ps = "/in (" + dir.Path("in.lzw") + ") (r) file /LZWDecode filter def /out (" +
                           dir.Path("out.bin") + ") (w) file def /buf 4096 string def "
                           "{ in buf readstring exch out exch writestring not { exit } if } loop out closefile quit";
    pctest::WriteFile(dir.Path("read.ps"), ps);
    // NOSAFER lets the script open files by path, which Ghostscript's safer mode would refuse.
    ASSERT_EQ(pctest::Run("gs -q -dNOSAFER -dNODISPLAY -dBATCH -dNOPAUSE " + Quote(dir.Path("read.ps")) +
                          " >/dev/null 2>&1"),
              0);
    EXPECT_EQ(pctest::ReadFile(dir.Path("out.bin")), data);
}

TEST(StreamEncoders, Ascii85TextDecodesToTheRawOutputIn80Columns) {
    pctest::ScratchDir dir;
    // 0 and 18 stand for the copy, so here the text is checked over plain input as well as over
    // the output of three coders.
    for (int32_t type : {int32_t(0), int32_t(PIXELCODEC_LZW), int32_t(PIXELCODEC_FLATE), int32_t(PIXELCODEC_RUNLENGTH), int32_t(18)}) {
        for (const Sample& s : Samples(dir)) {
            SCOPED_TRACE(std::string(s.name) + " type " + std::to_string(type));
            const Bytes raw = pctest::EncodeWith(type, s.data);
            const Bytes text = pctest::EncodeWith(type, s.data, nullptr, 1);
            // Even empty input gives the two characters "~>".
            ASSERT_GE(text.size(), 2u);
            pctest::WriteFile(dir.Path("a85.txt"), text);
            std::string decoded;
            // With adobe=True the Python decoder insists on the closing "~>"; line ends are
            // skipped as white space.
            ASSERT_EQ(pctest::Run("/usr/bin/python3 -c 'import sys,base64; sys.stdout.buffer.write(base64.a85decode(open("
                                  "sys.argv[1],\"rb\").read(), adobe=True))' " + Quote(dir.Path("a85.txt")),
                                  &decoded),
                      0);
            EXPECT_EQ(decoded, pctest::ToString(raw));
            // Lines of at most 80 characters; only the last (with "~>") may be longer.
            const std::string t = pctest::ToString(text);
            // Each pass measures one line closed by a newline. What remains after the last newline
            // may hold a full 80 characters and the two of "~>", hence the limit of 82 below.
            size_t start = 0, end;
            while ((end = t.find('\n', start)) != std::string::npos) {
                EXPECT_LE(end - start, 80u);
                start = end + 1;
            }
            EXPECT_LE(t.size() - start, 82u);
        }
    }
}

TEST(StreamEncoders, Ascii85TextIsTheSameWhateverPiecesTheBytesComeIn) {
    // Zero groups, groups across pieces (a carry of one to three bytes) and
    // line ends inside a group: each split gives the text of the whole.
    Bytes data(1000);
    uint32_t state = 12345;
    for (size_t i = 0; i < data.size(); ++i) {
        state = state * 1103515245u + 12345u;
        // Blocks of 16 bytes, every third one zero: bytes 0 to 15 are zero, 16 to 47 come from the
        // generator, 48 to 63 are zero again. Zero groups thus keep shifting the line ends against
        // the five-character groups.
        data[i] = (i / 16) % 3 == 0 ? 0 : uint8_t(state >> 16);
    }
    // A new encoder for each split, since the carry and the column live in the object. Finish
    // writes the carried bytes and the end mark, so it must come after the last piece.
    const auto encode = [&](size_t piece) {
        pixelcodec::ASCII85Encoder encoder;
        std::string text;
        for (size_t at = 0; at < data.size(); at += piece)
            encoder.EncodeChunk(data.data() + at, std::min(piece, data.size() - at), text);
        encoder.Finish(text);
        return text;
    };
    const std::string whole = encode(data.size());
    // Four zero groups, then the digits of bytes 16 to 19, the highest first.
    uint32_t group = uint32_t(data[16]) << 24 | uint32_t(data[17]) << 16 | uint32_t(data[18]) << 8 | data[19];
    // A zero group would be written as a single "z" and not as five digits, which would make the
    // expectation below wrong.
    ASSERT_NE(group, 0u);
    std::string digits(5, ' ');
    // Division yields the lowest digit first, so the string is filled from its end; adding 33
    // moves digits 0 to 84 to the characters "!" to "u".
    for (int k = 4; k >= 0; --k, group /= 85)
        digits[size_t(k)] = char(group % 85 + 33);
    EXPECT_EQ(whole.substr(0, 9), "zzzz" + digits);
    // Sizes 1 to 3 never fill a group alone; 81 and 333 hold many groups and leave one byte to
    // carry (81 = 20 * 4 + 1).
    for (size_t piece : {1u, 2u, 3u, 5u, 7u, 81u, 333u})
        EXPECT_EQ(encode(piece), whole) << piece;
}

TEST(StreamEncoders, EdgeCasesOfEachType) {
    struct Case {
        const char* name;
        int32_t type;
        int32_t mode;
        Bytes input;
        std::string expected;
    };
    // Empty LZW is 256 and 257 in nine bits each, 100000000 100000001, padded to 80 40 40. In run
    // length a byte n up to 127 announces n + 1 literals, one above 128 repeats the next byte 257
    // - n times (FF twice, FE three times), and 80 ends the data. For "abc" the group 61626300 hex
    // has the base 85 digits 31, 25, 36, 61, 39; three bytes keep four of them, "@:E^". Strings
    // that hold a zero byte or could be cut by one get an explicit length.
    const Case cases[] = {
        {"empty LZW: clear and end codes in 3 bytes", PIXELCODEC_LZW, 0, {}, std::string("\x80\x40\x40", 3)},
        {"empty run length: the end byte", PIXELCODEC_RUNLENGTH, 0, {}, "\x80"},
        {"empty copy", 0, 0, {}, ""},
        {"empty copy in ASCII85", 0, 1, {}, "~>"},
        {"four zero bytes", 0, 1, {0, 0, 0, 0}, "z~>"},
        {"five zero bytes", 0, 1, {0, 0, 0, 0, 0}, "z!!\n~>"},
        {"three bytes", 0, 1, {'a', 'b', 'c'}, "@:E^\n~>"},
        {"two equal bytes: a repeat run", PIXELCODEC_RUNLENGTH, 0, {7, 7}, "\xff\x07\x80"},
        {"single byte", PIXELCODEC_RUNLENGTH, 0, {9}, std::string("\x00\x09\x80", 3)},
        {"literal then repeat", PIXELCODEC_RUNLENGTH, 0, {1, 2, 3, 3, 3}, std::string("\x01\x01\x02\xfe\x03\x80", 6)},
        {"type 18 copies", 18, 0, {1, 2, 3}, "\x01\x02\x03"},
        {"negative type copies", -4, 0, {1, 2, 3}, "\x01\x02\x03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(pctest::ToString(pctest::EncodeWith(c.type, c.input, nullptr, c.mode)), c.expected);
    }
    // 129 equal bytes: a repeat block of 128 and a literal of one.
    const Bytes run129(129, 0xAA);
    // 81 hex is 129, and 257 - 129 gives the 128 repeats, the most one block can hold.
    EXPECT_EQ(pctest::ToString(pctest::EncodeWith(PIXELCODEC_RUNLENGTH, run129)), std::string("\x81\xaa\x00\xaa\x80", 5));
    // 300 distinct-neighbour bytes: literal blocks of 128, 128 and 44.
    Bytes literal(300);
    // Alternating 0 and 1, so no two neighbours are equal and no repeat block can arise.
    for (size_t i = 0; i < literal.size(); ++i)
        literal[i] = static_cast<uint8_t>(i & 1);
    const Bytes coded = pctest::EncodeWith(PIXELCODEC_RUNLENGTH, literal);
    // 300 data bytes, one length byte for each of three blocks, and the end byte.
    ASSERT_EQ(coded.size(), 300u + 3 + 1);
    // Length bytes hold the count less one. Each full block takes 129 bytes, so they stand at 0,
    // 129 and 258, and the last one is 44 - 1 = 43.
    EXPECT_EQ(coded[0], 127);
    EXPECT_EQ(coded[129], 127);
    EXPECT_EQ(coded[258], 43);
    // An empty zlib stream is complete.
    const Bytes flate = pctest::EncodeWith(PIXELCODEC_FLATE, {});
    // Goes in as the room in the buffer and comes back as the decoded length; uncompress reports
    // Z_OK just for a stream that is complete.
    uLongf size = 16;
    Bytef back[16];
    EXPECT_EQ(uncompress(back, &size, flate.data(), flate.size()), Z_OK);
    EXPECT_EQ(size, 0u);
}

TEST(Ascii85Encoder, BreaksLinesAfter80CharactersAcrossCalls) {
    pixelcodec::ASCII85Encoder a85;
    std::string out;
    const Bytes group = {1, 2, 3, 4};
    // Each group of 1, 2, 3, 4 is nonzero and takes five characters: 16 * 5 = 80.
    for (int i = 0; i < 16; ++i)  // 16 groups: exactly 80 characters
        a85.EncodeChunk(group.data(), group.size(), out);
    // The newline follows as soon as the line is full, without waiting for more data, so there are
    // 81 characters and the column is back at 0.
    ASSERT_EQ(out.size(), 81u);
    EXPECT_EQ(out.back(), '\n');
    EXPECT_EQ(a85.Column(), 0u);
    // Pieces that split groups keep the carry.
    const Bytes one = {1};
    // The result counts the bytes turned into text: 0 while the byte waits in the carry, then 4
    // when three more complete the group.
    EXPECT_EQ(a85.EncodeChunk(one.data(), 1, out), 0u);
    const Bytes three = {2, 3, 4};
    EXPECT_EQ(a85.EncodeChunk(three.data(), 3, out), 4u);
    // The same four bytes as in the first group, now split over two calls, must give the same five
    // characters.
    EXPECT_EQ(out.substr(81), out.substr(0, 5));
    a85.Finish(out);
    EXPECT_EQ(out.substr(out.size() - 2), "~>");
}

// An independent reader of the LZW codes: code widths as PDF decoders with
// early change 1 read them, the table size, and where clear codes stand.
struct LzwTrace {
    std::vector<uint32_t> codes;
    std::vector<int> widths;
};

// Follows the size of a decoder's table without building its strings, which is enough to know the
// width of each code. Reading stops at the end code or when fewer bits than one code are left.
LzwTrace TraceLzw(const Bytes& data) {
    LzwTrace t;
    size_t bit = 0;
    int width = 9;
    // Codes 0 to 255 are the bytes, 256 is clear and 257 is end, so the first new entry is 258.
    int tableSize = 258;
    bool afterClear = true;
    while (bit + width <= data.size() * 8) {
        // Codes are packed with the highest bit first and run on across byte borders.
        uint32_t code = 0;
        for (int i = 0; i < width; ++i, ++bit)
            code = (code << 1) | ((data[bit / 8] >> (7 - bit % 8)) & 1);
        t.codes.push_back(code);
        t.widths.push_back(width);
        if (code == 257)
            break;
        if (code == 256) {
            width = 9;
            tableSize = 258;
            afterClear = true;
            continue;
        }
        // The first code after a clear has no string before it to extend, so it adds no entry.
        if (!afterClear)
            ++tableSize;
        afterClear = false;
        // The width grows one entry early, at a table size of 511 and not 512. After code index i
        // the size is 257 + i, so index 254 is the last with 9 bits and 255 the first with 10.
        if (tableSize + 1 >= 512)
            width = 10;
        if (tableSize + 1 >= 1024)
            width = 11;
        if (tableSize + 1 >= 2048)
            width = 12;
    }
    return t;
}

TEST(LzwEncoder, WidthsGrowAndTheClearCodeFollowsAt4096) {
    Bytes data(200000);
    uint32_t x = 99;
    for (auto& b : data) {  // little repetition: the table fills fast
        x = x * 1664525 + 1013904223;
        b = static_cast<uint8_t>(x >> 24);
    }
    const Bytes coded = pctest::EncodeWith(PIXELCODEC_LZW, data);
    const LzwTrace t = TraceLzw(coded);
    ASSERT_GT(t.codes.size(), 5000u);
    EXPECT_EQ(t.codes.front(), 256u);
    EXPECT_EQ(t.codes.back(), 257u);
    // The first clear code after the start: after 3838 codes (next free code 258 + 3838 = 4096).
    size_t clear = 0;
    // Starts at 1 to pass over the clear code that opens the stream.
    for (size_t i = 1; i < t.codes.size(); ++i)
        if (t.codes[i] == 256) {
            clear = i;
            break;
        }
    // Index 0 is the opening clear code and indices 1 to 3838 are data codes, which puts the next
    // clear code at 3839.
    ASSERT_EQ(clear, 1u + 3838u);
    // The clear code itself still has the full 12 bits; the width falls back to 9 with the code
    // after it.
    EXPECT_EQ(t.widths[clear], 12);
    EXPECT_EQ(t.widths[1], 9);
    EXPECT_EQ(t.widths[254], 9);
    EXPECT_EQ(t.widths[255], 10);
    EXPECT_EQ(t.widths[clear + 1], 9);
    // Every code stays inside the table that the decoder has built so far.
    bool ok = false;
    FilterLzwParams early{1};
    // The trace checks widths and positions but not strings, so a full decode must also return the
    // input.
    EXPECT_EQ(pctest::DecodeWith(FILTER_LZW, &early, coded, &ok), data);
    EXPECT_TRUE(ok);
}

TEST(LzwEncoder, PredictorAndNarrowSymbolsRoundTrip) {
    // Predictor 2 over rows of 3 colours: the differences come back through qpdf.
    pctest::ScratchDir dir;
    const pctest::Raster r = pctest::MakeRaster(dir, "color", 64, 40);
    pixelcodec::LzwParams params;
    params.Predictor = 2;
    params.Columns = 64;
    params.Colors = 3;
    pixelcodec::CLZWFilter lzw;
    // Begin returns the bytes of a row, 64 columns times 3 colours.
    ASSERT_EQ(lzw.Begin(0, &params), 192);
    // 100 bytes are no whole row and are refused. The correct round trip below shows that nothing
    // of them entered the stream.
    EXPECT_EQ(lzw.Write(r.pixels.data(), 100), -2);
    // 64 * 40 * 3 = 7680 bytes, exactly 40 rows.
    EXPECT_EQ(lzw.Write(r.pixels.data(), r.pixels.size()), static_cast<int>(r.pixels.size()));
    EXPECT_EQ(lzw.End(), 1);
    const std::string pdf = dir.Path("pred.pdf");
    // The dictionary must repeat the predictor parameters, or qpdf would return the differences
    // and not the samples.
    pctest::WriteFile(pdf, pctest::OneStreamPdf("/Filter /LZWDecode /DecodeParms << /Predictor 2 /Colors 3 "
                                                "/Columns 64 /BitsPerComponent 8 >>",
                                                lzw.Output()));
    std::string out;
    ASSERT_EQ(pctest::Run("qpdf --show-object=1 --filtered-stream-data " + Quote(pdf), &out), 0);
    EXPECT_EQ(out, pctest::ToString(r.pixels));
    // Out-of-range parameters are refused.
    pixelcodec::LzwParams wide;
    wide.SymbolWidth = 9;
    pixelcodec::CLZWFilter refused;
    EXPECT_EQ(refused.Begin(0, &wide), -1);
}

TEST(RunFilter, RowLengthKeepsRunsInsideRows) {
    pixelcodec::CRunFilter run;
    // The parameter is the row length in bytes, and Begin returns it.
    const int32_t row = 4;
    ASSERT_EQ(run.Begin(0, &row), 4);
    const Bytes data = {5, 5, 5, 5, 5, 5, 5, 5};
    // An empty write is refused with -1 and leaves the filter usable for the write that follows.
    EXPECT_EQ(run.Write(data.data(), 0), -1);
    run.Write(data.data(), data.size());
    run.End();
    // Without rows, eight equal bytes would be one repeat block starting with F9 (257 - 8). Split
    // at the row border they become two blocks of four, each starting with FD (257 - 4).
    EXPECT_EQ(pctest::ToString(run.Output()), "\xfd\x05\xfd\x05\x80");
}

}  // namespace
