#pragma once
// CPdfFontEmbedRewriter: the state of a save with embedded substitute fonts.
// Pages whose fonts do not all carry a font program are interpreted once
// more in the rewrite mode; every operator comes back as text, and the text
// of TrueType-based fonts without a program is written in the codes of a
// substitute font (CPdfFontEmbedder). The page then gets one new content
// stream and the substitutes as font resources.
#include <memory>
#include <string>
#include <vector>

#include "content/ContentReEmitter.h"
#include "writer/ContentBuffer.h"

class CDLDoc;
class CDLPage;
class CPDFFont;
class CPdfFontEmbedder;

class CPdfFontEmbedRewriter : public CSLContentReEmitter {
public:
    CPdfFontEmbedRewriter();
    ~CPdfFontEmbedRewriter() override;
    CPdfFontEmbedRewriter(const CPdfFontEmbedRewriter&) = delete;
    CPdfFontEmbedRewriter& operator=(const CPdfFontEmbedRewriter&) = delete;

    // The embedder (with its temporary files) and the content buffer of one
    // run; tempParent: the temporary files' parent folder (empty: the
    // kernel's).
    void EnsureParts(const std::string& tempParent = std::string());
    void FreeParts();
    bool HasParts() const { return m_embedder != nullptr; }

    // Records document and page; whether every font of the page carries
    // FontFile or FontFile2 (FontFile3 does not count).
    bool PageFontsEmbedded(CDLDoc* document, CDLPage* page);
    // The buffer as the page's new Contents, the substitutes in its fonts;
    // false when the page could not take them.
    bool FinishPage();
    // Drops what a failed page run appended.
    void AbandonPage();
    // The dictionaries of every substitute used in the document; false
    // when a font program could not be made.
    bool CompleteSubstituteFonts(CDLDoc* document);

    // CSLContentReEmitter.
    void Write(const void* bytes, size_t length) override;
    void PassThrough(const CHULObjectHandle& op, const CHULObjectHandle* operands, int32_t count) override;
    void SetCurrentFont(const CPdfCurrentFont& font) override;
    void EncodeShowText(const std::string& bytes, std::string* out) override;
    void EncodeElement(const std::string& fontName, const std::string& resourceName, const std::string& bytes,
                       const std::string& encoding, std::string* out) override;
    void EncodeShowTextOperator(const std::string& fontName, const std::string& resourceName,
                                const std::string& bytes, const std::string& encoding, std::string* out) override;
    void MapFont(const std::string& fontName, const std::string& resourceName, const std::string& encoding,
                 std::string* outResourceName) override;

    // 0 with the substitute's resource name in out; 0xFFFF (out untouched)
    // when the font gets none.
    int RegisterSubstituteFont(const std::string& fontName, const std::string& tag, const std::string& encoding,
                               std::string* out);
    size_t AppendBytes(const void* bytes, size_t count);
    const CPdfCurrentFont& GetCurrentFont() const;
    bool MarkFontDone(const std::string& name);
    void ClearDoneFonts() { m_doneFonts.clear(); }

    CPdfFontEmbedder* GetEmbedder() const { return m_embedder.get(); }
    CPdfContentBuffer* GetBuffer() const { return m_buffer.get(); }

private:
    // The text of one string in the codes of the tag's substitute; false
    // when the tag has none.
    bool EncodeSubstituted(const std::string& tag, const std::string& bytes, std::string* out);
    CHULObjectHandle PageFonts() const;

    std::unique_ptr<CPdfContentBuffer> m_buffer;
    std::unique_ptr<CPdfFontEmbedder> m_embedder;
    CDLPage* m_page = nullptr;
    CDLDoc* m_document = nullptr;
    std::vector<std::string> m_doneFonts;
    // What the rewrite follows of the text state: the resource tag of the
    // substituted font in force (empty: none), the word spacing and the font
    // size; q saves them, Q restores them.
    struct TextState {
        std::string tag;
        double wordSpacing = 0;
        double fontSize = 0;
    };
    TextState m_text;
    std::vector<TextState> m_saved;
    // Values changed in place (font dictionaries, resources), held until the
    // save so that no cache trim lets go of them.
    std::vector<CHULObjectHandle> m_changed;
};

// Maps a PDF font name to the face name of the installed font that stands
// in for it ("TimesNewRoman,Bold" -> "Times New Roman Bold").
std::string PdfNormalizeFontName(const std::string& name);
