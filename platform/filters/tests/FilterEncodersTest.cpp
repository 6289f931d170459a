#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FilterTestSupport.h"
#include "filters/FilterEncoders.h"

namespace {

struct Collected {
    std::string bytes;
    int calls = 0;
    int32_t takeAtMost = -1;  // a sink that refuses the rest
};

int Collect(void* target, const uint8_t* data, int32_t length, int32_t* written)
{
    auto* out = static_cast<Collected*>(target);
    ++out->calls;
    const int32_t take = out->takeAtMost >= 0 && length > out->takeAtMost ? out->takeAtMost : length;
    out->bytes.append(reinterpret_cast<const char*>(data), size_t(take));
    *written = take;
    return 0;
}

// The chained LZW then ASCII85 pipe as the PostScript image output runs it.
int ToAscii85(void* target, const uint8_t* data, int32_t length, int32_t* written)
{
    *written = length;
    return static_cast<IFilterEncoder*>(target)->Write(data, length) == length ? 0 : 1;
}

std::string Encode(int32_t kind, const std::string& data, size_t piece)
{
    Collected out;
    IFilterEncoder* encoder = CreateEncoder(kind);
    EXPECT_NE(encoder, nullptr);
    if (!encoder)
        return {};
    EXPECT_NE(encoder->Chain(&out, Collect), 0);
    EXPECT_EQ(encoder->Begin(0), 0);
    for (size_t at = 0; at < data.size(); at += piece) {
        const size_t n = std::min(piece, data.size() - at);
        EXPECT_EQ(encoder->Write(reinterpret_cast<const uint8_t*>(data.data() + at), int32_t(n)), int32_t(n));
    }
    EXPECT_EQ(encoder->Finish(), 0);
    EXPECT_EQ(encoder->Close(), 0);
    DestroyEncoder(&encoder);
    EXPECT_EQ(encoder, nullptr);
    return out.bytes;
}

std::string Sample(size_t n)
{
    std::string s(n, '\0');
    uint32_t x = 12345;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        s[i] = char(i % 7 < 4 ? 0xFF : (x >> 24) & 0x3);  // runs and noise, as scans have
    }
    return s;
}

TEST(FilterEncoders, RoundTripThroughTheLayersDecoders)
{
    struct Case {
        int32_t encoder, decoder;
        size_t size, piece;
    };
    const Case cases[] = {
        {FILTER_ENCODE_LZW, FILTER_LZW, 0, 1},           {FILTER_ENCODE_LZW, FILTER_LZW, 1, 1},
        {FILTER_ENCODE_LZW, FILTER_LZW, 200000, 7},      {FILTER_ENCODE_LZW, FILTER_LZW, 200000, 65536},
        {FILTER_ENCODE_ASCII85, FILTER_ASCII85, 0, 1},   {FILTER_ENCODE_ASCII85, FILTER_ASCII85, 3, 1},
        {FILTER_ENCODE_ASCII85, FILTER_ASCII85, 9999, 5}, {FILTER_ENCODE_ASCII85, FILTER_ASCII85, 100000, 4096},
    };
    for (const Case& c : cases) {
        const std::string data = Sample(c.size);
        const std::string encoded = Encode(c.encoder, data, c.piece);
        EXPECT_EQ(RunDecoder(c.decoder, encoded), data) << c.encoder << " " << c.size << " " << c.piece;
    }
}

TEST(FilterEncoders, LzwOutputFlowsWhileWriting)
{
    // A large stream reaches the sink before Finish, not as one block at the end.
    Collected out;
    IFilterEncoder* encoder = CreateEncoder(FILTER_ENCODE_LZW);
    ASSERT_NE(encoder, nullptr);
    ASSERT_NE(encoder->Chain(&out, Collect), 0);
    ASSERT_EQ(encoder->Begin(0), 0);
    const std::string data = Sample(400000);
    ASSERT_EQ(encoder->Write(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size())),
              int32_t(data.size()));
    EXPECT_GT(out.bytes.size(), 0u);
    EXPECT_EQ(encoder->Close(), 0);  // finishes the stream
    DestroyEncoder(&encoder);
    EXPECT_EQ(RunDecoder(FILTER_LZW, out.bytes), data);
}

TEST(FilterEncoders, ChainedLzwIntoAscii85DecodesBack)
{
    Collected text;
    IFilterEncoder* lzw = CreateEncoder(FILTER_ENCODE_LZW);
    IFilterEncoder* a85 = CreateEncoder(FILTER_ENCODE_ASCII85);
    ASSERT_TRUE(lzw && a85);
    ASSERT_NE(lzw->Chain(a85, ToAscii85), 0);
    ASSERT_NE(a85->Chain(&text, Collect), 0);
    ASSERT_EQ(lzw->Begin(0), 0);
    ASSERT_EQ(a85->Begin(0), 0);
    const std::string data = Sample(70001);
    ASSERT_EQ(lzw->Write(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size())), int32_t(data.size()));
    EXPECT_EQ(lzw->Finish(), 0);
    EXPECT_EQ(lzw->Close(), 0);
    EXPECT_EQ(a85->Finish(), 0);
    EXPECT_EQ(a85->Close(), 0);
    DestroyEncoder(&a85);
    DestroyEncoder(&lzw);
    ASSERT_GE(text.bytes.size(), 2u);
    EXPECT_EQ(text.bytes.substr(text.bytes.size() - 2), "~>");
    EXPECT_EQ(RunDecoder(FILTER_LZW, RunDecoder(FILTER_ASCII85, text.bytes)), data);
}

// Bilevel rows of `columns` pixels: runs of random lengths, rows alike in
// parts (as a scan's are), an all-white and an all-black row.
std::string FaxRows(int32_t columns, int32_t rows)
{
    const size_t rowBytes = (size_t(columns) + 7) / 8;
    std::string data(rowBytes * size_t(rows), '\0');
    uint32_t x = 99;
    for (int32_t r = 0; r < rows; ++r) {
        uint8_t* row = reinterpret_cast<uint8_t*>(data.data()) + size_t(r) * rowBytes;
        if (r == 1) {  // black; the bits past the last column stay 0
            for (int32_t i = 0; i < columns; ++i)
                row[i >> 3] |= uint8_t(0x80 >> (i & 7));
            continue;
        }
        if (r == 2 || r % 5 == 4)
            continue;  // white
        bool black = false;
        for (int32_t p = 0; p < columns;) {
            x = x * 1103515245u + 12345u;
            const int32_t run = 1 + int32_t((x >> 16) % (r % 3 == 0 ? 9u : 300u));
            for (int32_t i = p; i < std::min(columns, p + run); ++i)
                if (black)
                    row[i >> 3] |= uint8_t(0x80 >> (i & 7));
            p += run;
            black = !black;
        }
    }
    return data;
}

TEST(FilterEncoders, FaxRowsDecodeBackThroughTheLayersDecoder)
{
    struct Case {
        int32_t columns, rows;
        size_t rowsAWrite;
    };
    // Widths inside a byte, on a byte, past one; one row a write and many.
    for (Case c : {Case{1, 3, 1}, Case{7, 9, 2}, Case{8, 6, 6}, Case{33, 40, 1}, Case{2561, 12, 5}, Case{5000, 70, 7}}) {
        const std::string data = FaxRows(c.columns, c.rows);
        const size_t rowBytes = (size_t(c.columns) + 7) / 8;
        Collected out;
        IFilterEncoder* fax = CreateEncoder(FILTER_ENCODE_CCITTFAX);
        ASSERT_NE(fax, nullptr);
        ASSERT_NE(fax->Chain(&out, Collect), 0);
        ASSERT_EQ(fax->Begin(c.columns), 0);
        for (size_t at = 0; at < data.size(); at += rowBytes * c.rowsAWrite) {
            const size_t n = std::min(rowBytes * c.rowsAWrite, data.size() - at);
            EXPECT_EQ(fax->Write(reinterpret_cast<const uint8_t*>(data.data() + at), int32_t(n)), int32_t(n));
        }
        EXPECT_EQ(fax->Close(), 0);
        DestroyEncoder(&fax);
        const FilterCcittParams params{0, -1, 0, 0, c.columns, c.rows, 1, 1};
        EXPECT_EQ(RunDecoder(FILTER_CCITTFAX, out.bytes, &params), data) << c.columns;
        // Without BlackIs1 the same runs decode as the rows' complement, the
        // bits past the last column clear.
        std::string inverted = data;
        for (size_t i = 0; i < inverted.size(); ++i) {
            inverted[i] = char(~uint8_t(inverted[i]));
            if (c.columns % 8 && i % rowBytes == rowBytes - 1)
                inverted[i] = char(uint8_t(inverted[i]) & uint8_t(0xFF << (8 - c.columns % 8)));
        }
        const FilterCcittParams whiteIs1{0, -1, 0, 0, c.columns, c.rows, 1, 0};
        EXPECT_EQ(RunDecoder(FILTER_CCITTFAX, out.bytes, &whiteIs1), inverted) << c.columns;
        // Scan-like rows code well below their raw size.
        if (c.columns >= 2561) {
            EXPECT_LT(out.bytes.size(), data.size() / 2) << c.columns;
        }
    }
    // Columns out of range and rows cut short are refused.
    Collected out;
    for (int32_t columns : {0, -1, (1 << 20) + 1}) {
        IFilterEncoder* fax = CreateEncoder(FILTER_ENCODE_CCITTFAX);
        ASSERT_NE(fax->Chain(&out, Collect), 0);
        EXPECT_EQ(fax->Begin(columns), -1) << columns;
        DestroyEncoder(&fax);
    }
    IFilterEncoder* fax = CreateEncoder(FILTER_ENCODE_CCITTFAX);
    ASSERT_NE(fax->Chain(&out, Collect), 0);
    ASSERT_EQ(fax->Begin(20), 0);  // three bytes a row
    const uint8_t bytes[4] = {};
    EXPECT_EQ(fax->Write(bytes, 4), -1);
    EXPECT_EQ(fax->Write(bytes, 3), 3);
    EXPECT_EQ(fax->Begin(20), -1);  // one stream an object
    DestroyEncoder(&fax);
}

TEST(FilterEncoders, RepeatedFaxRowsDecodeAsTheRowBefore)
{
    // Rows like the one before (a scan's blocks, white margins) share the
    // decoded bytes of their first: each row of FaxRows three times, after
    // four white rows, read in pieces that end inside rows and across them.
    for (int32_t columns : {13, 64, 1000}) {
        const std::string once = FaxRows(columns, 20);
        const size_t rowBytes = (size_t(columns) + 7) / 8;
        std::string data(rowBytes * 4, '\0');
        for (size_t at = 0; at < once.size(); at += rowBytes)
            for (int k = 0; k < 3; ++k)
                data.append(once, at, rowBytes);
        const int32_t rows = int32_t(data.size() / rowBytes);
        Collected out;
        IFilterEncoder* fax = CreateEncoder(FILTER_ENCODE_CCITTFAX);
        ASSERT_NE(fax, nullptr);
        ASSERT_NE(fax->Chain(&out, Collect), 0);
        ASSERT_EQ(fax->Begin(columns), 0);
        EXPECT_EQ(fax->Write(reinterpret_cast<const uint8_t*>(data.data()), int32_t(data.size())), int32_t(data.size()));
        EXPECT_EQ(fax->Close(), 0);
        DestroyEncoder(&fax);
        std::string inverted = data;
        for (size_t i = 0; i < inverted.size(); ++i) {
            inverted[i] = char(~uint8_t(inverted[i]));
            if (columns % 8 && i % rowBytes == rowBytes - 1)
                inverted[i] = char(uint8_t(inverted[i]) & uint8_t(0xFF << (8 - columns % 8)));
        }
        const FilterCcittParams blackIs1{0, -1, 0, 0, columns, rows, 1, 1};
        const FilterCcittParams whiteIs1{0, -1, 0, 0, columns, 0, 1, 0};
        for (int32_t piece : {1, 7, 4096}) {
            EXPECT_EQ(RunDecoder(FILTER_CCITTFAX, out.bytes, &blackIs1, piece), data) << columns << " " << piece;
            EXPECT_EQ(RunDecoder(FILTER_CCITTFAX, out.bytes, &whiteIs1, piece), inverted) << columns << " " << piece;
        }
    }
}

TEST(FilterEncoders, FaxRowsCountedAsTheDecoderHandsThemOut)
{
    // Rows counted without being made are the rows the decoder hands out:
    // whole data, data cut anywhere, bits flipped, fill and EOFB after the
    // rows, under every mode (K) and option, with and without Rows, and
    // limits below, at and past the rows.
    struct Option {
        int32_t k, endOfLine, byteAlign, rows, endOfBlock;
    };
    const Option options[] = {{-1, 0, 0, 0, 1}, {-1, 0, 0, 9, 1}, {-1, 0, 1, 0, 1}, {-1, 0, 0, 0, 0},
                              {0, 0, 0, 0, 1},  {0, 1, 0, 0, 1},  {0, 0, 1, 0, 1}, {2, 0, 0, 0, 1},
                              {2, 1, 1, 5, 0}};
    uint32_t seed = 5;
    int compared = 0;
    for (int32_t columns : {7, 64, 700}) {
        const int32_t rows = 30;
        Collected coded;
        IFilterEncoder* fax = CreateEncoder(FILTER_ENCODE_CCITTFAX);
        ASSERT_NE(fax, nullptr);
        ASSERT_NE(fax->Chain(&coded, Collect), 0);
        ASSERT_EQ(fax->Begin(columns), 0);
        const std::string raw = FaxRows(columns, rows);
        ASSERT_EQ(fax->Write(reinterpret_cast<const uint8_t*>(raw.data()), int32_t(raw.size())), int32_t(raw.size()));
        EXPECT_EQ(fax->Close(), 0);
        DestroyEncoder(&fax);
        std::vector<std::string> inputs = {coded.bytes, coded.bytes + std::string("\0\x10\x01\0\x10\x01junk", 10),
                                           std::string(), std::string(3, '\0')};
        for (size_t cut : {size_t(1), size_t(5), coded.bytes.size() / 3, coded.bytes.size() - 1})
            inputs.push_back(coded.bytes.substr(0, cut));
        for (int flips = 0; flips < 12; ++flips) {
            std::string damaged = coded.bytes;
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] ^= char(1 << ((seed >> 4) % 8));
            inputs.push_back(damaged);
        }
        const size_t rowBytes = (size_t(columns) + 7) / 8;
        for (const Option& o : options)
            for (const std::string& input : inputs) {
                const FilterCcittParams params{0, o.k, o.endOfLine, o.byteAlign, columns, o.rows, o.endOfBlock, 0};
                const int32_t decoded = int32_t(RunDecoder(FILTER_CCITTFAX, input, &params, 333).size() / rowBytes);
                for (int32_t limit : {0, 4, rows, 1000}) {
                    EXPECT_EQ(CountCcittRows(reinterpret_cast<const uint8_t*>(input.data()), input.size(), &params,
                                             limit),
                              std::min(limit, decoded))
                        << columns << " k " << o.k << " eol " << o.endOfLine << " align " << o.byteAlign << " rows "
                        << o.rows << " eob " << o.endOfBlock << " input " << input.size() << " limit " << limit;
                    ++compared;
                }
            }
    }
    EXPECT_GT(compared, 0);
    // Parameters the decoder refuses are refused here too.
    const FilterCcittParams wide{0, -1, 0, 0, (1 << 20) + 1, 0, 1, 0};
    EXPECT_EQ(CountCcittRows(reinterpret_cast<const uint8_t*>("\0"), 1, &wide, 10), -1);
    EXPECT_EQ(CountCcittRows(nullptr, 0, nullptr, 10), 0);
}

TEST(FilterEncoders, Group4RowsMeasuredWhereTheirCodesEnd)
{
    // Many rows of a scan-like picture (runs of every length, make-up
    // codes), once as they are and once each row three times over (rows
    // coded as the one above), counted as the decoder hands them out, and
    // the bytes the counted rows take: the whole data with its end-of-block
    // code, and a cut that keeps exactly the rows asked for.
    const int32_t columns = 3000, rows = 240;
    const size_t rowBytes = (size_t(columns) + 7) / 8;
    const std::string plain = FaxRows(columns, rows);
    std::string tripled;
    for (int32_t r = 0; r < rows / 3; ++r)
        for (int copy = 0; copy < 3; ++copy)
            tripled += plain.substr(size_t(r) * rowBytes, rowBytes);
    const std::string* const pictures[] = {&plain, &tripled};
    for (const std::string* picture : pictures) {
        const std::string& raw = *picture;
        Collected coded;
        IFilterEncoder* fax = CreateEncoder(FILTER_ENCODE_CCITTFAX);
        ASSERT_NE(fax, nullptr);
        ASSERT_NE(fax->Chain(&coded, Collect), 0);
        ASSERT_EQ(fax->Begin(columns), 0);
        ASSERT_EQ(fax->Write(reinterpret_cast<const uint8_t*>(raw.data()), int32_t(raw.size())), int32_t(raw.size()));
        EXPECT_EQ(fax->Close(), 0);
        DestroyEncoder(&fax);
        const auto* bytes = reinterpret_cast<const uint8_t*>(coded.bytes.data());
        for (int32_t givenRows : {0, rows}) {
            const FilterCcittParams params{0, -1, 0, 0, columns, givenRows, 1, 0};
            CcittRowSpan span;
            EXPECT_EQ(MeasureCcittRows(bytes, coded.bytes.size(), &params, rows, &span), rows);
            EXPECT_FALSE(span.damaged);
            EXPECT_EQ(span.bytes, coded.bytes.size()) << givenRows;
            // Bytes after the end-of-block code are left out of the span.
            const std::string longer = coded.bytes + std::string(5000, 'x');
            EXPECT_EQ(MeasureCcittRows(reinterpret_cast<const uint8_t*>(longer.data()), longer.size(), &params, rows,
                                       &span),
                      rows);
            EXPECT_EQ(span.bytes, coded.bytes.size()) << givenRows;
        }
        // Fewer rows asked for: the span holds them, decoding to the same rows.
        for (int32_t limit : {1, 17, 120, rows - 1}) {
            const FilterCcittParams params{0, -1, 0, 0, columns, limit, 1, 1};
            CcittRowSpan span;
            EXPECT_EQ(MeasureCcittRows(bytes, coded.bytes.size(), &params, limit, &span), limit);
            ASSERT_LT(span.bytes, coded.bytes.size());
            EXPECT_TRUE(RunDecoder(FILTER_CCITTFAX, coded.bytes.substr(0, span.bytes), &params) ==
                        raw.substr(0, rowBytes * size_t(limit)))
                << limit;
        }
        // Cut inside the last row (a row of its own codes, not one bit a
        // change as a row like the one above): every row counts, the last
        // one damaged.
        if (picture == &plain) {
            const FilterCcittParams params{0, -1, 0, 0, columns, rows, 1, 0};
            CcittRowSpan whole;
            MeasureCcittRows(bytes, coded.bytes.size(), &params, rows - 1, &whole);
            const std::string cut = coded.bytes.substr(0, whole.bytes + 2);
            CcittRowSpan span;
            const int32_t counted =
                MeasureCcittRows(reinterpret_cast<const uint8_t*>(cut.data()), cut.size(), &params, rows, &span);
            EXPECT_EQ(counted, int32_t(RunDecoder(FILTER_CCITTFAX, cut, &params).size() / rowBytes));
            EXPECT_EQ(counted, rows);
            EXPECT_TRUE(span.damaged);
        }
        // Damaged anywhere, with and without Rows and byte alignment: the count
        // is the decoder's.
        uint32_t seed = 11;
        for (int flips = 0; flips < 60; ++flips) {
            std::string damaged = coded.bytes;
            seed = seed * 1103515245u + 12345u;
            damaged[(seed >> 8) % damaged.size()] ^= char(1 << ((seed >> 4) % 8));
            for (const FilterCcittParams& params : {FilterCcittParams{0, -1, 0, 0, columns, 0, 1, 0},
                                                    FilterCcittParams{0, -1, 0, 0, columns, rows, 0, 0},
                                                    FilterCcittParams{0, -1, 1, 1, columns, 0, 1, 0}}) {
                const int32_t decoded = int32_t(RunDecoder(FILTER_CCITTFAX, damaged, &params, 999).size() / rowBytes);
                EXPECT_EQ(CountCcittRows(reinterpret_cast<const uint8_t*>(damaged.data()), damaged.size(), &params,
                                         1 << 20),
                          decoded)
                    << flips;
            }
        }
    }
}

TEST(FilterEncoders, MisuseIsRefused)
{
    EXPECT_EQ(CreateEncoder(7), nullptr);   // decoder numbers are not encoders
    EXPECT_EQ(CreateEncoder(0), nullptr);
    DestroyEncoder(nullptr);
    IFilterEncoder* none = nullptr;
    DestroyEncoder(&none);

    for (int32_t kind : {FILTER_ENCODE_LZW, FILTER_ENCODE_ASCII85}) {
        IFilterEncoder* encoder = CreateEncoder(kind);
        ASSERT_NE(encoder, nullptr);
        const uint8_t byte = 1;
        EXPECT_EQ(encoder->Chain(nullptr, nullptr), 0) << kind;
        EXPECT_EQ(encoder->Begin(0), -1) << kind;  // not chained
        EXPECT_EQ(encoder->Write(&byte, 1), -1) << kind;
        EXPECT_EQ(encoder->Finish(), -1) << kind;
        Collected out;
        out.takeAtMost = 0;  // a sink that takes nothing fails the write
        ASSERT_NE(encoder->Chain(&out, Collect), 0);
        ASSERT_EQ(encoder->Begin(0), 0);
        EXPECT_EQ(encoder->Write(nullptr, 1), -1) << kind;
        EXPECT_EQ(encoder->Write(&byte, -1), -1) << kind;
        EXPECT_EQ(encoder->Finish(), -1) << kind;
        EXPECT_EQ(encoder->Finish(), 0) << kind;  // nothing more to do
        EXPECT_EQ(encoder->Write(&byte, 1), -1) << kind;
        DestroyEncoder(&encoder);
    }
}

}  // namespace
