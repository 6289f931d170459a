#pragma once
// The DCT encoder: a self-contained baseline JPEG encoder (JFIF header,
// Adobe marker where needed, one sequential interleaved scan) in integer
// arithmetic: the fast forward DCT in 9-bit fixed point and quantisation
// divisors that fold in its scale factors.
#include "pixelcodec/Filter.h"

#include <array>
#include <vector>

namespace pixelcodec {

struct DCTParams {
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Components = 0;                // 1 (grey), 3 (R, G, B) or 4 (C, M, Y, K)
    const uint8_t* HSampling = nullptr;    // per component 1 or 2, or none
    const uint8_t* VSampling = nullptr;
    const uint8_t* const* QuantTables = nullptr;    // per component 64 values in zigzag order, or none
    double Scale = 1.0;                              // factor of the quantisation tables
    const uint8_t* const* HuffmanTables = nullptr;  // per component a DC and an AC table, or none
    int32_t ColorTransform = 0;                      // non-zero: R, G, B coded as Y, Cb, Cr
};

class CDCTFilter final : public CFilter {
public:
    CDCTFilter();
    // The bytes of one MCU row of the image, or -1.
    int Begin(int32_t tag, const void* params) override;
    // Whole rows of Width x Components samples: the rows still expected, -1
    // (too many rows) or -2 (not whole rows or MCU rows); a refused piece is not coded.
    int Write(const uint8_t* data, size_t length) override;
    // 0, or -1 when rows are missing (the stream then ends without its end marker).
    int End() override;
    int Flush() override;

    static constexpr int kMaxComponents = 4;

private:
    struct HuffEntry {
        uint32_t code = 0;  // pre-shifted by the symbol's size
        uint8_t length = 0;  // code length plus size
    };
    struct HuffTable {
        std::array<HuffEntry, 256> entries{};
    };

    bool SetUp(const DCTParams& p);
    void WriteHeader();
    void WriteHuffman(uint8_t classIndex, const uint8_t* table, HuffTable& codes);
    void PutMarkerBytes(std::initializer_list<uint8_t> bytes) {
        for (uint8_t b : bytes)
            PutByte(b);
    }
    void Put16(uint32_t v) {
        PutByte(static_cast<uint8_t>(v >> 8));
        PutByte(static_cast<uint8_t>(v));
    }
    void PutBits(uint32_t code, int length);
    void StoreWord();
    void CodeMcu(const uint8_t* data, size_t rows, size_t mcuX, size_t mcuY);
    void CodeBlock(int32_t* block, int component);

    int32_t m_width = 0, m_height = 0, m_components = 0;
    size_t m_rowsLeft = 0;
    int m_mcu = 8;
    bool m_transform = false;
    double m_scale = 1.0;
    uint8_t m_h[kMaxComponents] = {}, m_v[kMaxComponents] = {};
    int m_quantIndex[kMaxComponents] = {}, m_dcIndex[kMaxComponents] = {}, m_acIndex[kMaxComponents] = {};
    std::vector<std::array<uint8_t, 64>> m_quant;  // zigzag order
    std::vector<std::array<int32_t, 64>> m_divisors;  // by zigzag position
    std::vector<std::array<uint64_t, 64>> m_reciprocals;  // of the divisors (0: divide)
    std::vector<const uint8_t*> m_dcTables, m_acTables;
    std::vector<HuffTable> m_dcCodes, m_acCodes;
    int32_t m_lastDc[kMaxComponents] = {};
    bool m_begun = false;
    std::vector<int32_t> m_area;  // one MCU of every component at full resolution
    uint32_t m_acc = 0;
    int m_free = 32;
};

}  // namespace pixelcodec
