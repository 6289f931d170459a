#pragma once
// Flate (zlib) decoding over the read callback. Damaged data end the output
// where inflate stops; whatever was decoded before stays delivered. A small
// stream is read whole and decoded at once by libdeflate when that checks
// out (the same bytes, faster); any other one streams through zlib.
#include <zlib.h>

#include <cstddef>
#include <memory>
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
    // Reads the input whole when it is small and decodes it at once: true
    // when m_whole holds the output; else the reads made wait in m_input,
    // and zlib takes them as they came before it reads on.
    bool DecodeWhole();
    int ReadInput(int32_t* count, const uint8_t** at);
    int DecodeStreaming(uint8_t* buffer, int32_t size, int32_t* length);

    z_stream m_zs{};
    bool m_started = false;
    bool m_inputDone = false;
    bool m_ended = false;
    void* m_context = nullptr;
    FilterReadCallback m_read = nullptr;
    std::vector<uint8_t> m_input;
    bool m_streamedOnly = false;  // a picture's data: never read whole
    bool m_tried = false;  // the first Decode tried the whole road
    std::unique_ptr<uint8_t[]> m_whole;
    size_t m_wholeRoom = 0;
    size_t m_wholeSize = 0;
    size_t m_wholeRead = 0;
    bool m_inWhole = false;
    struct Piece {
        int32_t count;
        int more;
    };
    std::vector<Piece> m_pieces;
    size_t m_replayed = 0;
    size_t m_replayOffset = 0;
};
