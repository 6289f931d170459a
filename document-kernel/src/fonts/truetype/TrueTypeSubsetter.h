#pragma once
// TrueTypeSubsetter: the subsetting interface of the PDF input conversion
// over CTTFReader. Open, add characters or glyphs, set the output path,
// Write, then read the file back with GetOutputData.
#include <cstdint>
#include <memory>
#include <string>

namespace ttf {

class CTTFReader;

class TrueTypeSubsetter
{
public:
    // vertical: characters added take their vertical glyph forms.
    explicit TrueTypeSubsetter(int32_t vertical);
    ~TrueTypeSubsetter();
    TrueTypeSubsetter(const TrueTypeSubsetter&) = delete;
    TrueTypeSubsetter& operator=(const TrueTypeSubsetter&) = delete;

    // Member of a collection; takes effect at Open.
    void SetFaceIndex(uint32_t index);
    // 0, or 1 when the file cannot be opened, mapped or read.
    int32_t Open(const char16_t* path);
    void AddChars(const uint32_t* codes, uint32_t count);
    void AddGlyphs(const uint32_t* glyphs, uint32_t count);
    void SetOutputPath(const char16_t* path);
    // 0 on success; 1 without an open font or when the output fails.
    int32_t Write();
    // With *buffer null: the output file's size (0 when it cannot be read);
    // otherwise copies the file into *buffer (room for that size) and
    // returns the bytes copied.
    uint32_t GetOutputData(uint8_t** buffer);
    // Frees the tables and unmaps the font; 0.
    int32_t Close();

private:
    std::unique_ptr<CTTFReader> m_reader;
    int32_t m_vertical = 0;
    uint32_t m_faceIndex = 0;
    std::u16string m_outputPath;
};

}  // namespace ttf
