#pragma once
// ASCII85 text of a byte stream, as the PDF ASCII85 filter reads it: groups
// of four bytes as five base-85 digits ("z" for a zero group), a line feed
// after every 80 characters, and "~>" at the end.
#include <cstddef>
#include <cstdint>
#include <string>

namespace pixelcodec {

class ASCII85Encoder {
public:
    // Appends the text of the complete groups to out; keeps the rest (up to
    // three bytes) for the next call. The number of input bytes that went
    // into complete groups (the carry included), 0 when all was kept.
    size_t EncodeChunk(const uint8_t* data, size_t length, std::string& out);
    // Appends the text of the carry, a line feed when there was one, and "~>".
    void Finish(std::string& out);

    size_t Column() const { return m_column; }

private:
    void Put(char c, std::string& out);

    size_t m_column = 0;
    uint8_t m_carry[10] = {};
    size_t m_carryLength = 0;
};

}  // namespace pixelcodec
