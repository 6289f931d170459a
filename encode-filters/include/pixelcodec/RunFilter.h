#pragma once
// The PDF run-length encoder.
#include "pixelcodec/Filter.h"

namespace pixelcodec {

class CRunFilter final : public CFilter {
public:
    // params: a pointer to an int32 row length (0 or null: none); answers the row length.
    int Begin(int32_t tag, const void* params) override;
    // -1 for an empty piece; otherwise the piece's length.
    int Write(const uint8_t* data, size_t length) override;
    int End() override;

private:
    void EncodeUnit(const uint8_t* data, size_t length);
    void PutLiteral(const uint8_t* data, size_t length);

    size_t m_rowLength = 0;
};

}  // namespace pixelcodec
