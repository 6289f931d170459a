#pragma once
// CTTFReader: reads a TrueType or OpenType file (a member of a collection by
// face index) and writes a subset of its glyphs as a new TrueType file. The
// table objects are CTTFBlock: each builds its output bytes once.
#include <cstdint>

class CTTFBlock {
public:
    virtual int32_t Build() = 0;
    virtual const uint8_t* GetData() = 0;
    virtual uint32_t GetSize() = 0;
    virtual void ReleaseData() = 0;
    virtual ~CTTFBlock() = default;
};

class CTTFReader {
public:
    // vertical: substitute vertical glyph forms (nothing in the kernel asks).
    explicit CTTFReader(int32_t vertical);
    ~CTTFReader();
    CTTFReader(const CTTFReader&) = delete;
    CTTFReader& operator=(const CTTFReader&) = delete;

    // Before OpenFont: the member of a collection.
    void SetFaceIndex(uint32_t index);
    // 1 (the default) writes no character map.
    void SetOmitCmap(int32_t omit);
    // 0 or 1.
    int32_t OpenFont(const char16_t* path);
    void SetOutputPath(const char16_t* path);
    // Glyphs of character codes (no character map in the subset).
    void AddCharCodes(const uint32_t* codes, uint32_t count);
    // Parallel codes and glyphs (a character map in the subset).
    void AddGlyphs(const uint32_t* codes, const uint32_t* glyphs, uint32_t count);
    // 0 or 1.
    int32_t WriteSubset();
    // The vertical form of a glyph by the GSUB table ("hani", "CHN ",
    // "vert"); the glyph itself when none applies. 0 when the lookups were reached.
    int32_t SubstituteVertical(uint32_t glyph, uint32_t& substitute);
};

// A zero-terminated wide string as a new[] string in the ANSI code page; null
// for null input or a failed conversion.
char* WideToAnsiNew(const char16_t* text);
