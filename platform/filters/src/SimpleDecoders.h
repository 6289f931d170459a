#pragma once
// The decoders of the text and run filters (ASCIIHex, ASCII85, RunLength) and
// LZW. Each ends at its end-of-data mark or at the end of the input; a byte
// that the filter does not allow ends the data as an error.
#include <cstdint>
#include <vector>

#include "DecoderBase.h"

class CAsciiHexDecoder : public CStreamingDecoder {
protected:
    bool Start(const void*) override { return true; }
    int32_t Produce(uint8_t* out, int32_t room, bool* ended, bool* failed) override;
};

class CAscii85Decoder : public CStreamingDecoder {
protected:
    bool Start(const void*) override;
    int32_t Produce(uint8_t* out, int32_t room, bool* ended, bool* failed) override;

private:
    uint8_t m_pending[4] = {};
    int32_t m_pendingCount = 0;
    int32_t m_pendingAt = 0;
};

class CRunLengthDecoder : public CStreamingDecoder {
protected:
    bool Start(const void*) override;
    int32_t Produce(uint8_t* out, int32_t room, bool* ended, bool* failed) override;

private:
    int32_t m_copy = 0;    // literal bytes still to copy
    int32_t m_repeat = 0;  // times m_byte is still to be written
    uint8_t m_byte = 0;
};

// LZW with codes of 9 to 12 bits; EarlyChange (FilterLzwParams) widens the
// codes one code early (1, the default) or not (0).
class CLzwDecoder : public CStreamingDecoder {
protected:
    bool Start(const void* params) override;
    int32_t Produce(uint8_t* out, int32_t room, bool* ended, bool* failed) override;

private:
    int32_t NextCode();
    void ClearTable();

    struct Entry {
        int32_t prefix;
        uint8_t suffix;
        uint8_t first;
        int32_t length;
    };
    std::vector<Entry> m_table;
    int32_t m_next = 258;
    int32_t m_width = 9;
    int32_t m_early = 1;
    int32_t m_previous = -1;
    uint32_t m_bits = 0;
    int32_t m_bitCount = 0;
    std::vector<uint8_t> m_string;  // the current code's bytes, handed out from m_stringAt
    size_t m_stringAt = 0;
};
