#pragma once
// The CCITT fax encoder: Group 3 one-dimensional (K = 0), Group 3 with tag
// bits (K > 0) and Group 4 two-dimensional coding (K < 0) of bilevel rows.
#include "pixelcodec/Filter.h"

#include <vector>

namespace pixelcodec {

// The parameters of Begin, in DecodeParms order; the defaults stand when no
// record is given.
struct FaxParams {
    int32_t Reserved = 0;
    int32_t K = 0;
    int32_t EndOfLine = 0;
    int32_t EncodedByteAlign = 0;
    int32_t Columns = 1728;
    int32_t Rows = 0;  // stored, not used: as many rows as arrive are coded
    int32_t EndOfBlock = 1;
    int32_t BlackIs1 = 0;
};
static_assert(sizeof(FaxParams) == 32);

class CFAXFilter final : public CFilter {
public:
    // -1 when the columns are out of range; otherwise the bytes of one row.
    int Begin(int32_t tag, const void* params) override;
    // Whole rows only (-2 otherwise, nothing coded); the bytes coded.
    int Write(const uint8_t* data, size_t length) override;
    int End() override;
    int Flush() override;
    void Rewind() override;

    static constexpr int32_t kMaxColumns = 1 << 20;

private:
    void PutBits(uint32_t code, int length);
    void PadToByte();
    void PutEol() { PutBits(1, 12); }
    void PutRun(int run, bool black);
    void FindChanges(const uint8_t* row, std::vector<int>& changes) const;
    void CodeRow1D(const std::vector<int>& changes);
    void CodeRow2D(const std::vector<int>& changes, const std::vector<int>& reference);

    FaxParams m_params;
    size_t m_rowBytes = 0;
    std::vector<int> m_reference, m_current;
    std::vector<uint8_t> m_row;
    uint32_t m_acc = 0;
    int m_free = 32;
    uint64_t m_bitsWritten = 0;
};

}  // namespace pixelcodec
