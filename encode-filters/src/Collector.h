#pragma once
// The per-call collector of the encoded output (raw bytes, or ASCII85 text of
// them when the request asks for it).
#include "pixelcodec/Ascii85Encoder.h"

#include <cstdint>
#include <string>
#include <vector>

namespace pixelcodec {

class CPDFCompress {
public:
    CPDFCompress(bool ascii85, std::vector<uint8_t>& out) : m_ascii85(ascii85), m_out(out) {}

    // Appends raw bytes (or their ASCII85 text).
    void Append(const uint8_t* data, size_t length);
    // Ends the ASCII85 text ("~>"); nothing in raw mode.
    void Finish();
    // The number of bytes collected.
    size_t Size() const { return m_out.size(); }
    // Hands one complete output over: Append and Finish.
    uint32_t Complete(const uint8_t* data, size_t length) {
        Append(data, length);
        Finish();
        return static_cast<uint32_t>(m_out.size());
    }

private:
    bool m_ascii85;
    std::vector<uint8_t>& m_out;
    ASCII85Encoder m_encoder;
    std::string m_text;
};

}  // namespace pixelcodec
