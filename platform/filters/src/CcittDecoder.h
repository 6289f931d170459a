#pragma once
// CCITTFax decoding of our own: Group 3 one-dimensional (K = 0), Group 3
// two-dimensional (K > 0) and Group 4 (K < 0), with EndOfLine,
// EncodedByteAlign, Columns, Rows, EndOfBlock and BlackIs1. Rows are written
// one bit a pixel, padded to bytes; black is 0 unless BlackIs1.
#include <cstdint>
#include <vector>

#include "DecoderBase.h"

class CCcittDecoder : public CStreamingDecoder {
public:
    // Columns beyond this are refused.
    static constexpr int32_t kMaxColumns = 1 << 20;

    // The rows Decode would hand out from here on, at most limit, decoded
    // without writing them (CountCcittRows).
    int32_t CountRows(int32_t limit);

protected:
    bool Start(const void* params) override;
    int32_t Produce(uint8_t* out, int32_t room, bool* ended, bool* failed) override;
    // Whether Produce hands out no further row.
    bool AtEnd() const;

private:
    struct CodeTable;
    static const CodeTable* Tables();

    int32_t LookBits(int32_t n);
    void EatBits(int32_t n) { m_bitCount -= n; }
    // A run of the colour (make-up codes summed), or -1.
    int32_t ReadRun(bool black);
    int32_t ReadCode(int32_t table);
    bool DecodeRow();
    bool Decode1D();
    bool Decode2D();
    void AddChange(int32_t position);
    void WriteRow();

    FilterCcittParams m_params{};
    const CodeTable* m_tables = nullptr;  // white runs, black runs, modes
    uint32_t m_bits = 0;
    int32_t m_bitCount = 0;
    bool m_inputEnded = false;
    bool m_eof = false;
    bool m_next2D = false;
    int32_t m_row = 0;
    std::vector<int32_t> m_reference;  // changing elements of the previous row
    std::vector<int32_t> m_coding;     // of the current row
    std::vector<uint8_t> m_rowBytes;
    bool m_rowWritten = false;  // m_rowBytes holds the row of the reference changes
    bool m_countOnly = false;   // rows are decoded, not written
    size_t m_rowAt = 0;
};
