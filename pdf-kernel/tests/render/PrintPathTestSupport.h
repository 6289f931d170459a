/*
 * Plays the printer for print tests and builds the bitmaps they print. The DC answers the
 * PostScript pass-through escape and appends the data of successive calls to one text, keeping
 * their sizes apart, so a test can check both the whole job and how it was split. The DIB is
 * packed from rows of text, in either row order.
 */
#pragma once
// A DC that records the escapes it is sent, and 1-bit DIBs built from text.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/Gdi.h"

class RecordingDc : public CGdiDc {
public:
    explicit RecordingDc(bool offers) : CGdiDc(300, 300), offers_(offers) {}
    // Pass-through input is a 16-bit byte count followed by that many bytes. The count must equal
    // inputSize, which therefore leaves out the two count bytes.
    int Escape(int32_t escape, int32_t inputSize, const void* input, void* output) override
    {
        if (escape == GDI_QUERYESCSUPPORT) {
            ++queries;
            int32_t code = 0;
            std::memcpy(&code, input, 4);
            return code == GDI_POSTSCRIPT_PASSTHROUGH && offers_ ? 1 : CGdiDc::Escape(escape, inputSize, input, output);
        }
        if (escape != GDI_POSTSCRIPT_PASSTHROUGH || !offers_)
            return GDI_SP_ERROR;
        uint16_t count = 0;
        std::memcpy(&count, input, 2);
        EXPECT_EQ(count, inputSize);
        sizes.push_back(inputSize);
        text.append(static_cast<const char*>(input) + 2, count);
        return inputSize;
    }
    std::vector<int32_t> sizes;
    std::string text;
    int queries = 0;

private:
    bool offers_;
};

// A 1-bit DIB whose rows (top first) are strings of '0' and '1'.
struct TextDib {
    std::vector<uint8_t> header;
    std::vector<uint8_t> bits;
    const GdiBitmapInfo* info() const { return reinterpret_cast<const GdiBitmapInfo*>(header.data()); }

    TextDib(const std::vector<std::string>& rows, bool topDown, uint32_t entry0 = 0, uint32_t entry1 = 0xFFFFFF)
        : header(48)
    {
        const int32_t w = int32_t(rows[0].size()), h = int32_t(rows.size());
        GdiBitmapInfoHeader hd = GdiDibHeader(w, topDown ? -h : h, 1);
        std::memcpy(header.data(), &hd, 40);
        std::memcpy(header.data() + 40, &entry0, 4);
        std::memcpy(header.data() + 44, &entry1, 4);
        // Rows are padded to 4 bytes: a width of 33 gives (64 / 32) * 4 = 8.
        const int32_t stride = ((w + 31) / 32) * 4;
        bits.assign(size_t(stride) * size_t(h), 0);
        for (int32_t y = 0; y < h; ++y) {
            // Bottom-up DIBs store the last row first: with h = 2, text row 0 goes to stored row
            // 1.
            uint8_t* row = bits.data() + size_t(topDown ? y : h - 1 - y) * size_t(stride);
            for (int32_t x = 0; x < w; ++x)
                if (rows[size_t(y)][size_t(x)] == '1')
                    row[x / 8] |= uint8_t(0x80 >> (x % 8));
        }
    }
};
