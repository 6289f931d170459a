#pragma once
// The PDF LZW encoder: codes of 9 to 12 bits, most significant bit first,
// a clear code when the table is full. The dictionary is a small open-
// addressing table of (prefix, symbol) -> code that stays in the cache; its
// keys carry the table generation, so a clear code empties it at once.
#include "pixelcodec/Filter.h"

#include <memory>

namespace pixelcodec {

// The parameters of Begin; without a record: predictor 1, columns 0,
// colors 1, 8 bits per component, early change 1, 8-bit symbols, no bit reversal.
struct LzwParams {
    int32_t Predictor = 1;  // 1 none, 2 horizontal differencing
    int32_t Columns = 0;
    int32_t Colors = 1;
    int32_t BitsPerComponent = 8;
    int32_t EarlyChange = 1;
    int32_t SymbolWidth = 8;  // 1 to 8
    int32_t BitReversal = 0;
};

class CLZWFilter final : public CFilter {
public:
    CLZWFilter();
    ~CLZWFilter() override;
    // -1 when the tables are missing or the parameters are out of range; 0
    // without predictor; with predictor 2 the bytes of one row.
    int Begin(int32_t tag, const void* params) override;
    // -2 for a predictor piece that does not hold whole rows.
    int Write(const uint8_t* data, size_t length) override;
    int End() override;
    int Flush() override;
    void Rewind() override;

    static constexpr int kMaxWidth = 12;
    static constexpr int kTableSize = 4097;

private:
    void ResetTables();
    void PutCode(uint32_t code, int width);
    void AddSymbol(uint32_t symbol);
    void StoreAccumulator();
    void Grow();

    LzwParams m_params;
    static constexpr int kHashBits = 14;  // 16384 slots for at most 3838 codes a table
    // Slots: (prefix << 20) | (symbol << 12) | code, 0 empty (no code is 0);
    // 64 KiB, emptied when the table starts over.
    std::unique_ptr<uint32_t[]> m_slots;
    uint32_t m_clear = 256, m_eod = 257;
    uint32_t m_next = 258;
    int m_width = 9;
    uint32_t m_growAt = 512;
    uint32_t m_prefix = 0;
    bool m_empty = true;
    size_t m_rowBytes = 0;
    // Output bits: the used ones at the top of the accumulator.
    uint32_t m_acc = 0;
    int m_free = 32;
    // Input bits of symbols narrower than a byte, kept across pieces.
    uint32_t m_inByte = 0;
    int m_inBits = 0;
};

}  // namespace pixelcodec
