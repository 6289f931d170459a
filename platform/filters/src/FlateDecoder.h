#pragma once
// Flate (zlib) decoding over the read callback. Damaged data end the output
// where inflate stops; whatever was decoded before stays delivered.
#include <zlib.h>

#include <vector>

#include "filters/FilterLibrary.h"

class CFlateDecoder : public IFilterCodec {
public:
    CFlateDecoder();
    ~CFlateDecoder() override;
    int InitDecoder(void* context, FilterReadCallback read) override;
    int Decode_Header(const void* params) override;
    int Decode(uint8_t* buffer, int32_t* length) override;

private:
    z_stream m_zs{};
    bool m_started = false;
    bool m_inputDone = false;
    bool m_ended = false;
    void* m_context = nullptr;
    FilterReadCallback m_read = nullptr;
    std::vector<uint8_t> m_input;
};
