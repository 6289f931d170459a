#pragma once
// CCITTFax decoding of our own: Group 3 one-dimensional (K = 0), Group 3
// two-dimensional (K > 0) and Group 4 (K < 0), with EndOfLine,
// EncodedByteAlign, Columns, Rows, EndOfBlock and BlackIs1. Rows are written
// one bit a pixel, padded to bytes; black is 0 unless BlackIs1.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DecoderBase.h"
#include "platform/CcittCodes.h"

struct CcittTableEntry {
    int16_t value = 0;
    uint8_t length = 0;
};

class CCcittDecoder : public CStreamingDecoder {
public:
    // Columns beyond this are refused.
    static constexpr int32_t kMaxColumns = 1 << 20;

    // The rows Decode would hand out from here on, at most limit, decoded
    // without writing them (CountCcittRows); *damaged (may be null) tells
    // whether the last of them was damaged.
    int32_t CountRows(int32_t limit, bool* damaged = nullptr);
    // The same count for Group 4 data (K < 0) in memory, walking its codes
    // with a window of 64 bits and keeping only the changing elements
    // (CcittGroup4Walk.cpp); span (may be null) gets what MeasureCcittRows tells.
    static int32_t CountGroup4Rows(const uint8_t* data, size_t length, const FilterCcittParams& params,
                                   int32_t limit, CcittRowSpan* span);

protected:
    bool Start(const void* params) override;
    int32_t Produce(uint8_t* out, int32_t room, bool* ended, bool* failed) override;
    // Whether Produce hands out no further row.
    bool AtEnd() const;

private:
    // Every code of a table found with one look at its longest code's bits:
    // the entry for those bits holds the value + 1 (0 for no code) and the
    // length of the code they begin with.
    struct CodeTable {
        using Entry = CcittTableEntry;
        int32_t width = 0;
        const Entry* entries = nullptr;
    };
    // White runs, black runs and the modes (made while compiling).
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
