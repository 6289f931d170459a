#pragma once
// CPdfFontEmbedder: the substitute fonts of a font-embedding rewrite. A
// TrueType-based font without a font program is replaced by a Type0 font over
// one CIDFontType2 descendant made from an installed TrueType face: the codes
// written into the rewritten content are the glyphs of the subset that is
// embedded (FontFile2), each with the width the source font gave its code,
// and a ToUnicode CMap keeps the text extractable.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "hul/PdfValue.h"
#include "writer/ContentBuffer.h"

class CDLDoc;
class CPDFFont;
class CPdfTempFontFiles;
struct PdfDecodedChar;
struct CPdfSubstituteFont;

class CPdfFontEmbedder {
public:
    // parent: where the temporary font files' folder is made (empty: the
    // kernel's temporary folder).
    explicit CPdfFontEmbedder(const std::string& parent = std::string());
    ~CPdfFontEmbedder();
    CPdfFontEmbedder(const CPdfFontEmbedder&) = delete;
    CPdfFontEmbedder& operator=(const CPdfFontEmbedder&) = delete;

    CPdfCurrentFont& GetCurrentFontRecord() { return m_current; }
    void CopyCurrentFontRecord(const CPdfCurrentFont& record) { m_current = record; }

    // The installed face for a face name: the table of installed TrueType
    // faces (full names, families and PostScript names upper-cased, spaces
    // left out), else the
    // face fontconfig binds to the name ("Arial" -> a metric-compatible
    // face). False when neither knows one.
    bool FindInstalledFace(const std::string& faceName, std::string* file, int* index);

    // Registers the substitute of a source font (its dictionary and the font
    // read from it) under tag + "-RZ-N" (N from 0, the first name neither
    // another substitute nor pageFonts holds); the name goes to outName.
    // 0, or 0xFFFF when no installed face serves (outName untouched).
    int RegisterSubstitute(const std::string& faceName, const std::string& tag, const std::string& encoding,
                           CPDFFont* source, const CHULObjectHandle& sourceDict, const CHULObjectHandle& pageFonts,
                           std::string* outName);
    // The substitute a resource tag of the current page selects, or null.
    CPdfSubstituteFont* FindByTag(const std::string& tag) const;
    // FindSubstitute: the substitute written under a resource name.
    bool FindSubstitute(const std::string& resourceName, CPdfSubstituteFont** out) const;
    // The code (glyph of the subset) of one decoded character of the source
    // font; marks the substitute used on this page.
    uint32_t MapChar(CPdfSubstituteFont* font, const PdfDecodedChar& ch);
    // Whether the substitute's source is a simple font (one byte a code).
    static bool IsSimpleSource(const CPdfSubstituteFont* font);
    // Decodes one character of the substitute's source font.
    static bool DecodeWithSource(const CPdfSubstituteFont* font, const uint8_t* bytes, size_t length,
                                 PdfDecodedChar* out);
    // MapCharCode: a code of the tag's source font (one to four bytes, high
    // byte first) to its substitute code; 0 with outCode set when the tag
    // has a substitute whose vertical flag matches the current record.
    int MapCharCode(const std::string& tag, const std::string& baseName, uint32_t code, uint32_t* outCode);
    // The substitutes used on the current page: (resource name, reference
    // of its font dictionary, made on first use).
    int WriteSubstituteFonts(CDLDoc* document, std::vector<std::pair<std::string, CHULObjectHandle>>* out);
    // Clears the page's tags and use marks.
    void EndPage();
    // Writes the dictionaries of every substitute used in the document: the
    // Type0 font, its descendant, descriptor, widths, ToUnicode and the
    // subset program (through a temporary font file). The number written;
    // false in ok when a font program could not be made.
    int CompleteSubstituteFonts(CDLDoc* document, bool* ok);

    CPdfTempFontFiles* GetTempFontFiles() const { return m_tempFiles.get(); }
    size_t GetSubstituteCount() const { return m_fonts.size(); }

private:
    void LoadFaceTable();
    bool WriteFontDict(CDLDoc* document, CPdfSubstituteFont* font);

    std::unique_ptr<CPdfTempFontFiles> m_tempFiles;
    CPdfCurrentFont m_current;
    bool m_tableLoaded = false;
    const std::map<std::string, std::pair<std::string, int>>* m_faces = nullptr;  // process-wide
    void* m_library = nullptr;  // FT_Library
    std::vector<std::unique_ptr<CPdfSubstituteFont>> m_fonts;
    std::map<std::string, CPdfSubstituteFont*> m_pageTags;
};
