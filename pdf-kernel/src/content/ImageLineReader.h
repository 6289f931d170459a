#pragma once
// CPDFImageLineReader: the rows of an image data stream, packed or unpacked
// to one byte a sample (1, 2 and 4 bits as their values, 16 bits as the high
// byte). The reader holds a reference on the stream. A row cut short by the
// end of the data is completed with zero bytes; a row with no data at all
// fails, so callers know how many rows the image really has.
#include <cstdint>
#include <vector>

class CPDFStream;

class CPDFImageLineReader {
public:
    CPDFImageLineReader(CPDFStream* source, int32_t width, int32_t components, int32_t bits);
    ~CPDFImageLineReader();
    CPDFImageLineReader(const CPDFImageLineReader&) = delete;
    CPDFImageLineReader& operator=(const CPDFImageLineReader&) = delete;

    // False when the row sizes overflow or memory runs out.
    bool IsValid() const { return m_valid; }
    bool Reset();
    // The next row unpacked into dest (at most maxLength samples).
    bool ReadLine(uint8_t* dest, int64_t maxLength);
    // The next row's packed bytes (RawRowBytes of them).
    bool ReadRawLine(uint8_t* dest);
    int64_t RowSamples() const { return m_rowSamples; }
    int64_t RawRowBytes() const { return m_rawBytes; }
    CPDFStream* GetSource() const { return m_source; }

private:
    bool ReadPacked();

    CPDFStream* m_source;
    int32_t m_bits;
    int64_t m_rowSamples = 0;
    int64_t m_rawBytes = 0;
    bool m_valid = false;
    std::vector<uint8_t> m_packed;
    std::vector<uint8_t> m_samples;
};
