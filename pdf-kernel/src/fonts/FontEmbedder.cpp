// The substitute fonts of the font-embedding rewrite.
#include "fonts/FontEmbedder.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "TrueTypeReader.h"
#include "TrueTypeSubsetter.h"
#include "hul/Document.h"
#include "hul/PdfFont.h"
#include "object/PdfValueHelpers.h"
#include "platform/CodePage.h"
#include "platform/SystemFonts.h"
#include "writer/TempFontFiles.h"

// One substitute: the installed face, the source font whose codes it
// replaces and the glyphs handed out so far (subset glyph 3 + i is glyphs[i]).
struct CPdfSubstituteFont {
    // Unique among all substitutes of the embedder, and also part of the hash behind the subset
    // tag.
    std::string resourceName;
    std::string file;
    int faceIndex = 0;
    bool vertical = false;
    // Holds one reference, taken in RegisterSubstitute and given back by the destructor.
    CPDFFont* source = nullptr;
    // The body of this dictionary is what identifies the source font when it is registered again.
    CHULObjectHandle sourceDict;
    FT_Face face = nullptr;
    std::unique_ptr<ttf::CTTFReader> verticalForms;  // GSUB "vert" of a vertical substitute
    // Set before the file is opened, so a failed open is not repeated for each character.
    bool verticalTried = false;
    std::vector<uint32_t> glyphs;
    // Runs in step with glyphs and text: entry i is the width, in thousandths of the font size,
    // for code 3 + i.
    std::vector<int32_t> widths;
    std::vector<std::u32string> text;
    std::map<std::pair<uint32_t, int32_t>, uint32_t> codeOfGlyph;  // (glyph, width) -> code
    // Set by MapChar and cleared by EndPage; it decides whether the current page lists the font.
    bool usedOnPage = false;
    bool used = false;
    CHULObjectHandle dict;  // the indirect Type0 dictionary, once used
    bool written = false;

    // The face must go while its FreeType library is still alive, which the embedder's destructor
    // sees to.
    ~CPdfSubstituteFont()
    {
        if (face != nullptr)
            FT_Done_Face(face);
        if (source != nullptr)
            source->Release();
    }
};

namespace {

constexpr uint32_t kFirstSubsetGlyph = 3;   // output glyphs 0 to 2 are the subset's placeholders
// At most 65532 entries, so the highest code is 65534 and fits the two bytes written for it.
constexpr size_t kMaxSubsetGlyphs = 65535 - kFirstSubsetGlyph;

std::string UpperAscii(std::string text)
{
    // Only the letters a to z change. Bytes of UTF-8 names outside ASCII pass through, and the
    // locale plays no part.
    for (char& c : text)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return text;
}

// The table's key of a name: upper-cased, without spaces.
std::string FaceKey(const std::string& name)
{
    // "Arial Bold" and "ArialBold" both become "ARIALBOLD".
    std::string key;
    for (char c : UpperAscii(name))
        if (c != ' ')
            key += c;
    return key;
}

// "Family Bold Italic" -> family and style.
void SplitStyle(const std::string& name, std::string* family, bool* bold, bool* italic)
{
    *family = name;
    *bold = *italic = false;
    // Suffixes come off the end one at a time, so their order does not matter: "Arial Bold Italic"
    // loses " Italic" and then " Bold".
    for (;;) {
        auto strip = [&](const char* suffix) {
            const size_t n = std::strlen(suffix);
            // The strict comparison keeps a name that is nothing but a suffix from becoming empty.
            if (family->size() > n && family->compare(family->size() - n, n, suffix) == 0) {
                family->resize(family->size() - n);
                return true;
            }
            return false;
        };
        if (strip(" Bold"))
            *bold = true;
        else if (strip(" Italic"))
            *italic = true;
        else
            break;
    }
}

// The reference is made from the object's own numbers, so the argument must already be an indirect
// object.
CHULObjectHandle Ref(const CHULObjectHandle& indirect)
{
    CHULObjectHandle ref;
    ref.InitRef(indirect.GetObjNum(), indirect.GetGenNum());
    return ref;
}

// Rounds to three decimals, so 905.2734 is written as 905.273.
CHULObjectHandle Real(double value)
{
    return CHULObjectHandle(std::round(value * 1000.0) / 1000.0);
}

void AppendHex(uint32_t value, int digits, std::string* out)
{
    char text[16];
    // The digit count is a minimum: 3 becomes 0003, while a longer value is not cut.
    std::snprintf(text, sizeof(text), "%0*X", digits, value);
    *out += text;
}

void AppendUtf16Hex(const std::u32string& text, std::string* out)
{
    for (char32_t c : text) {
        // Characters beyond 16 bits become a surrogate pair. For U+1F600, v is 0xF600, which gives
        // D83D and DE00.
        if (c >= 0x10000) {
            const uint32_t v = static_cast<uint32_t>(c) - 0x10000;
            AppendHex(0xD800 + (v >> 10), 4, out);
            AppendHex(0xDC00 + (v & 0x3FF), 4, out);
        } else {
            AppendHex(static_cast<uint32_t>(c), 4, out);
        }
    }
}

// Maps the two-byte codes given out by MapChar back to their text, so that text can still be
// extracted from the rewritten pages. Codes without text are left out.
std::string ToUnicodeCMap(const CPdfSubstituteFont& font)
{
    std::string text =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo << /Registry (Adobe) /Ordering (UCS) /Supplement 0 >> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<size_t> mapped;
    for (size_t i = 0; i < font.text.size(); ++i)
        if (!font.text[i].empty())
            mapped.push_back(i);
    // A bfchar block may hold at most 100 entries, so 250 mapped codes are written as blocks of
    // 100, 100 and 50.
    for (size_t start = 0; start < mapped.size(); start += 100) {
        const size_t end = std::min(mapped.size(), start + 100);
        text += std::to_string(end - start) + " beginbfchar\n";
        for (size_t k = start; k < end; ++k) {
            text += '<';
            AppendHex(kFirstSubsetGlyph + static_cast<uint32_t>(mapped[k]), 4, &text);
            text += "> <";
            AppendUtf16Hex(font.text[mapped[k]], &text);
            text += ">\n";
        }
        text += "endbfchar\n";
    }
    text += "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    return text;
}

// Six capitals naming the subset, from its resource name and glyphs.
std::string SubsetTag(const CPdfSubstituteFont& font)
{
    // The tag depends only on the resource name and the glyphs in their order, so the same input
    // gives the same tag.
    uint32_t hash = 2166136261u;
    auto mix = [&](uint32_t v) { hash = (hash ^ v) * 16777619u; };
    for (char c : font.resourceName)
        mix(static_cast<uint8_t>(c));
    for (uint32_t g : font.glyphs)
        mix(g);
    std::string tag;
    for (int i = 0; i < 6; ++i) {
        tag += static_cast<char>('A' + hash % 26);
        hash /= 26;
        // A small hash is used up before six letters are made. Refilling it keeps the remaining
        // letters from all being A.
        if (hash == 0)
            hash = 0x9E3779B9u + static_cast<uint32_t>(i);
    }
    return tag + "+";
}

// The face's PostScript name as a PDF name may carry it.
std::string PostScriptName(FT_Face face)
{
    // FreeType gives null for a face without a PostScript name, which ends in the fallback name
    // below.
    const char* name = FT_Get_Postscript_Name(face);
    std::string out;
    // Only the bytes 33 to 126 are kept. Bytes from 128 up fail one of the two tests whether char
    // is signed or not.
    for (const char* p = name != nullptr ? name : ""; *p != '\0'; ++p)
        if (*p > ' ' && *p < 127)
            out += *p;
    return out.empty() ? "Substitute" : out;
}

// A glyf table with bytes: the subset writer copies TrueType outlines only.
bool HasTrueTypeOutlines(FT_Face face)
{
    FT_ULong length = 0;
    // With no buffer and a length of 0, FreeType only reports the size of the table. A face with
    // CFF outlines has no glyf table and is refused.
    return FT_IS_SFNT(face) && FT_Load_Sfnt_Table(face, TTAG_glyf, 0, nullptr, &length) == 0 && length > 0;
}

}  // namespace

CPdfFontEmbedder::CPdfFontEmbedder(const std::string& parent)
    : m_tempFiles(std::make_unique<CPdfTempFontFiles>(parent))
{
    FT_Library library = nullptr;
    // If FreeType does not start, m_library is not set here and RegisterSubstitute turns each
    // request down.
    if (FT_Init_FreeType(&library) == 0)
        m_library = library;
}

CPdfFontEmbedder::~CPdfFontEmbedder()
{
    // The order matters. The page tags point into m_fonts, and each substitute frees its face
    // through FreeType, so the library may be closed only after the fonts are gone.
    m_pageTags.clear();
    m_fonts.clear();
    if (m_library != nullptr)
        FT_Done_FreeType(static_cast<FT_Library>(m_library));
}

namespace {

// The installed TrueType faces by name, read once a process.
const std::map<std::string, std::pair<std::string, int>>& InstalledFaceTable()
{
    // Built on the first call and shared by all embedders, so a font installed later in the
    // process is not in the table.
    static const std::map<std::string, std::pair<std::string, int>> table = [] {
        std::map<std::string, std::pair<std::string, int>> faces;
        const std::vector<platform::SystemFaceEntry> entries = platform::ListSystemFaces();
        // Full and PostScript names first; a family name then stands for its
        // regular face where it has one. Every member of a collection is
        // listed under its own names.
        for (int pass = 0; pass < 3; ++pass) {
            for (const platform::SystemFaceEntry& entry : entries) {
                const std::string suffix =
                    entry.file.size() >= 4 ? UpperAscii(entry.file.substr(entry.file.size() - 4)) : "";
                // The test goes by file name only. Whether a face really has TrueType outlines is
                // checked when RegisterSubstitute opens it.
                if (suffix != ".TTF" && suffix != ".TTC")
                    continue;
                auto add = [&](const std::string& name) {
                    // emplace leaves an existing key alone, so the earliest pass to offer a name
                    // decides its face.
                    if (!name.empty())
                        faces.emplace(FaceKey(name), std::make_pair(entry.file, entry.index));
                };
                const bool regular = !entry.italic && entry.weight >= 350 && entry.weight <= 500;
                if (pass == 0) {
                    for (const std::string& name : entry.fullNames)
                        add(name);
                    add(entry.postscriptName);
                } else if (pass == 1 ? regular : !regular) {
                    // The second pass adds the families of regular faces and the third those of
                    // the rest, which gives a family without a regular face an entry too.
                    for (const std::string& name : entry.families)
                        add(name);
                }
            }
        }
        return faces;
    }();
    return table;
}

}  // namespace

void CPdfFontEmbedder::LoadFaceTable()
{
    if (m_tableLoaded)
        return;
    m_tableLoaded = true;
    m_faces = &InstalledFaceTable();
}

// Looks for the exact name first and falls back to the platform's matcher with family and style
// split apart. The outputs are written only on success.
bool CPdfFontEmbedder::FindInstalledFace(const std::string& faceName, std::string* file, int* index)
{
    if (faceName.empty())
        return false;
    LoadFaceTable();
    auto it = m_faces->find(FaceKey(faceName));
    if (it != m_faces->end()) {
        *file = it->second.first;
        *index = it->second.second;
        return true;
    }
    std::string family;
    bool bold = false, italic = false;
    SplitStyle(faceName, &family, &bold, &italic);
    const std::optional<platform::SystemFace> face = platform::MatchSystemFace(family, bold, italic, true);
    if (!face || face->file.empty())
        return false;
    *file = face->file;
    *index = face->index;
    return true;
}

// Gives the source font a substitute and binds it to the tag for the current page. The result is 0
// on success and 0xFFFF on failure, and outName is written only on success. The reference to the
// source is taken after the last step that returns an error, so a failed call leaves its count
// alone.
int CPdfFontEmbedder::RegisterSubstitute(const std::string& faceName, const std::string& tag,
                                         const std::string& encoding, CPDFFont* source,
                                         const CHULObjectHandle& sourceDict, const CHULObjectHandle& pageFonts,
                                         std::string* outName)
{
    if (source == nullptr || outName == nullptr || m_library == nullptr)
        return 0xFFFF;
    // The same source font (one dictionary) keeps its substitute.
    for (auto& font : m_fonts)
        if (font->sourceDict.GetBody() != nullptr && font->sourceDict.GetBody() == sourceDict.GetBody()) {
            // The tag is bound again even for a known font, because EndPage drops the bindings of
            // the page before.
            m_pageTags[tag] = font.get();
            *outName = font->resourceName;
            return 0;
        }
    std::string file;
    int index = 0;
    if (!FindInstalledFace(faceName, &file, &index))
        return 0xFFFF;
    FT_Face face = nullptr;
    if (FT_New_Face(static_cast<FT_Library>(m_library), file.c_str(), index, &face) != 0)
        return 0xFFFF;
    // MapChar looks glyphs up by Unicode value, so a face without a Unicode charmap is of no use.
    // The face has no owner yet and is freed by hand.
    if (!HasTrueTypeOutlines(face) || FT_Select_Charmap(face, FT_ENCODING_UNICODE) != 0) {
        FT_Done_Face(face);
        return 0xFFFF;
    }
    auto font = std::make_unique<CPdfSubstituteFont>();
    font->file = file;
    font->faceIndex = index;
    font->face = face;
    // The encoding name ends in "-V" for vertical writing: "Identity-V" qualifies and "Identity-H"
    // does not.
    font->vertical = encoding.size() > 2 && encoding.compare(encoding.size() - 2, 2, "-V") == 0;
    font->source = source;
    source->AddRef();
    font->sourceDict = sourceDict;
    // At most 31 bytes: a long tag is cut.
    const std::string base = tag.size() > 24 ? tag.substr(0, 24) : tag;
    // Counts up until the name is free both in the page's fonts and among all substitutes. Tag
    // "F1" gives "F1-RZ-0", or "F1-RZ-1" if that is taken.
    for (int n = 0;; ++n) {
        const std::string name = base + "-RZ-" + std::to_string(n);
        bool taken = pageFonts.GetType() == PDFOBJ_DICTIONARY && pageFonts.DictHasName(name.c_str());
        for (auto& other : m_fonts)
            taken = taken || other->resourceName == name;
        if (!taken) {
            font->resourceName = name;
            break;
        }
    }
    *outName = font->resourceName;
    // Moving the unique_ptr into m_fonts does not move the font itself, so this pointer stays
    // good.
    m_pageTags[tag] = font.get();
    m_fonts.push_back(std::move(font));
    return 0;
}

// Knows only the tags bound since the last EndPage and gives null for others.
CPdfSubstituteFont* CPdfFontEmbedder::FindByTag(const std::string& tag) const
{
    auto it = m_pageTags.find(tag);
    return it == m_pageTags.end() ? nullptr : it->second;
}

// Searches the substitutes of all pages, not just the current one. A null out only asks whether
// the name exists.
bool CPdfFontEmbedder::FindSubstitute(const std::string& resourceName, CPdfSubstituteFont** out) const
{
    for (auto& font : m_fonts)
        if (font->resourceName == resourceName) {
            if (out != nullptr)
                *out = font.get();
            return true;
        }
    return false;
}

// Returns the code to write for a decoded character, adding an entry to the subset when its glyph
// and width are new. A result of 0 means that the subset is full.
uint32_t CPdfFontEmbedder::MapChar(CPdfSubstituteFont* font, const PdfDecodedChar& ch)
{
    font->usedOnPage = true;
    font->used = true;
    uint32_t glyph = 0;
    // Only the first Unicode value chooses the glyph. A character the face lacks stays at glyph 0
    // but still gets its own code, which keeps its width and text.
    if (ch.unicodeCount > 0)
        glyph = FT_Get_Char_Index(font->face, static_cast<FT_ULong>(ch.unicode[0]));
    if (font->vertical && glyph != 0) {
        // Vertical text takes the face's vertical glyph forms.
        if (!font->verticalTried) {
            font->verticalTried = true;
            auto reader = std::make_unique<ttf::CTTFReader>(1);
            // The face index has to be set before the file is opened, since the file may be a
            // collection.
            reader->faceIndex = static_cast<uint32_t>(font->faceIndex);
            if (reader->OpenFont(platform::Utf8ToUtf16(font->file).value_or(std::u16string())) == 0)
                font->verticalForms = std::move(reader);
        }
        // The horizontal glyph remains unless the lookup succeeds with a glyph other than 0.
        uint32_t substitute = glyph;
        if (font->verticalForms && font->verticalForms->SubstituteVertical(glyph, substitute) == 0 &&
            substitute != 0)
            glyph = substitute;
    }
    // An advance of 0.5 becomes 500, the unit of the widths array in the PDF font.
    const int32_t width = static_cast<int32_t>(std::lround(ch.advance * 1000.0));
    // The width belongs to the key because a code can have only one width. The same glyph shown at
    // 500 and later at 600 takes two codes, and both keep the spacing of the source font.
    const auto key = std::make_pair(glyph, width);
    auto it = font->codeOfGlyph.find(key);
    if (it != font->codeOfGlyph.end())
        return it->second;
    if (font->glyphs.size() >= kMaxSubsetGlyphs)
        return 0;
    const uint32_t code = kFirstSubsetGlyph + static_cast<uint32_t>(font->glyphs.size());
    font->glyphs.push_back(glyph);
    font->widths.push_back(width);
    // The count is held between 0 and the capacity of the array, so the copy cannot run past
    // ch.unicode.
    font->text.emplace_back(ch.unicode, ch.unicode + std::max(0, std::min<int>(ch.unicodeCount, static_cast<int>(kPdfMaxUnicodePerCode))));
    font->codeOfGlyph.emplace(key, code);
    return code;
}

// False also for a null substitute, not only for a composite source.
bool CPdfFontEmbedder::IsSimpleSource(const CPdfSubstituteFont* font)
{
    return font != nullptr && font->source != nullptr && !font->source->IsComposite();
}

bool CPdfFontEmbedder::DecodeWithSource(const CPdfSubstituteFont* font, const uint8_t* bytes, size_t length,
                                        PdfDecodedChar* out)
{
    return font != nullptr && font->source != nullptr && length > 0 && font->source->Decode(bytes, length, out);
}

// Returns 1 and leaves outCode alone when the tag has no substitute on this page or its writing
// direction differs from the current one. Otherwise it returns 0, with code 0 where the source
// font cannot decode the bytes.
int CPdfFontEmbedder::MapCharCode(const std::string& tag, const std::string&, uint32_t code, uint32_t* outCode)
{
    CPdfSubstituteFont* font = FindByTag(tag);
    if (font == nullptr || outCode == nullptr || (font->vertical ? 1 : 0) != m_current.vertical)
        return 1;
    uint8_t bytes[4];
    size_t length = 0;
    if (code > 0xFFFFFF)
        bytes[length++] = static_cast<uint8_t>(code >> 24);
    if (code > 0xFFFF)
        bytes[length++] = static_cast<uint8_t>(code >> 16);
    if (code > 0xFF)
        bytes[length++] = static_cast<uint8_t>(code >> 8);
    bytes[length++] = static_cast<uint8_t>(code);
    PdfDecodedChar ch;
    *outCode = font->source->Decode(bytes, length, &ch) ? MapChar(font, ch) : 0;
    return 0;
}

// Lists the substitutes used on this page with references for its resources. The dictionaries are
// still empty at this point, as later pages may add glyphs; CompleteSubstituteFonts fills them in.
int CPdfFontEmbedder::WriteSubstituteFonts(CDLDoc* document,
                                           std::vector<std::pair<std::string, CHULObjectHandle>>* out)
{
    int count = 0;
    for (auto& font : m_fonts) {
        if (!font->usedOnPage)
            continue;
        // Made on the first page that uses the font; later pages refer to the same object.
        if (font->dict.IsNone())
            font->dict = PdfNewDictionary(document, true, 0);
        // A font without an indirect object cannot be referred to, so it is neither listed nor
        // counted.
        if (font->dict.IsNone() || !font->dict.IsIndirect())
            continue;
        out->emplace_back(font->resourceName, Ref(font->dict));
        ++count;
    }
    return count;
}

// Tags are forgotten because the next page may use the same tag for another font. The substitutes
// and their glyphs stay, so one subset serves all pages.
void CPdfFontEmbedder::EndPage()
{
    m_pageTags.clear();
    for (auto& font : m_fonts)
        font->usedOnPage = false;
}

// Belongs after the last page, since glyphs mapped after a font is written do not reach its
// subset. ok is only ever set to false, so the caller must start it at true.
int CPdfFontEmbedder::CompleteSubstituteFonts(CDLDoc* document, bool* ok)
{
    int count = 0;
    for (auto& font : m_fonts) {
        if (font->dict.IsNone() || font->written)
            continue;
        // Marked before the attempt, so a font that fails is not written a second time.
        font->written = true;
        if (WriteFontDict(document, font.get()))
            ++count;
        else if (ok != nullptr)
            *ok = false;
    }
    return count;
}

// Writes the subset program, descriptor, descendant font and ToUnicode map, then fills the Type0
// dictionary that the pages refer to. If the subset fails, these objects are still written with an
// empty program and the result is false.
bool CPdfFontEmbedder::WriteFontDict(CDLDoc* document, CPdfSubstituteFont* font)
{
    FT_Face face = font->face;
    // Brings font units to thousandths of the em: with 2048 units, an ascender of 1854 becomes
    // 905.273. A face that gives no em size keeps its values unscaled.
    const double scale = face->units_per_EM > 0 ? 1000.0 / face->units_per_EM : 1.0;
    const std::string baseName = SubsetTag(*font) + PostScriptName(face);
    auto name = [&](const char* text) { return PdfMakeName(document, text); };

    // The subset program, written through a temporary font file and read back.
    std::vector<uint8_t> program;
    std::string path;
    bool programOk = false;
    if (m_tempFiles->NewTempFontFile(&path) == 0) {
        ttf::TrueTypeSubsetter subsetter(font->vertical ? 1 : 0);
        subsetter.SetFaceIndex(static_cast<uint32_t>(font->faceIndex));
        const std::u16string source = platform::Utf8ToUtf16(font->file).value_or(std::u16string());
        const std::u16string output = platform::Utf8ToUtf16(path).value_or(std::u16string());
        if (subsetter.Open(source.c_str()) == 0) {
            // The glyphs go in by order of first use, because the codes already written to pages
            // expect glyphs[i] at number 3 + i.
            subsetter.AddGlyphs(font->glyphs.data(), static_cast<uint32_t>(font->glyphs.size()));
            subsetter.SetOutputPath(output.c_str());
            if (subsetter.Write() == 0) {
                uint8_t* none = nullptr;
                // The first call passes a null buffer to learn the size and the second fills the
                // vector. A different size the second time counts as failure.
                const uint32_t size = subsetter.GetOutputData(&none);
                program.resize(size);
                uint8_t* into = program.data();
                programOk = size > 0 && subsetter.GetOutputData(&into) == size;
            }
            subsetter.Close();
        }
    }
    if (!programOk)
        program.clear();
    CHULObjectHandle fileDict = PdfNewDictionary(document, false, 0);
    PdfDictSetValue(fileDict, "Length", PdfMakeInteger(static_cast<int32_t>(program.size())));
    PdfDictSetValue(fileDict, "Length1", PdfMakeInteger(static_cast<int32_t>(program.size())));
    CHULObjectHandle fontFile =
        PdfCreateStreamObject(document, program.data(), static_cast<int32_t>(program.size()), 0, fileDict);

    // The descriptor from head, hhea, OS/2 and post.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    auto* post = static_cast<TT_Postscript*>(FT_Get_Sfnt_Table(face, FT_SFNT_POST));
    CHULObjectHandle descriptor = PdfNewDictionary(document, true, 0);
    PdfDictSetValue(descriptor, "Type", name("FontDescriptor"));
    PdfDictSetValue(descriptor, "FontName", name(baseName.c_str()));
    int32_t flags = 4;  // symbolic: the glyphs are addressed by number
    // The flags add up: a fixed-width italic face gets 4 + 1 + 64 = 69.
    if (FT_IS_FIXED_WIDTH(face))
        flags |= 1;
    if ((face->style_flags & FT_STYLE_FLAG_ITALIC) != 0)
        flags |= 64;
    PdfDictSetValue(descriptor, "Flags", PdfMakeInteger(flags));
    CHULObjectHandle bbox = PdfNewArray(document, 0);
    bbox.ArrayAdd(Real(face->bbox.xMin * scale));
    bbox.ArrayAdd(Real(face->bbox.yMin * scale));
    bbox.ArrayAdd(Real(face->bbox.xMax * scale));
    bbox.ArrayAdd(Real(face->bbox.yMax * scale));
    PdfDictSetValue(descriptor, "FontBBox", bbox);
    // The angle is a 16.16 fixed-point number, so -786432 stands for -12 degrees.
    PdfDictSetValue(descriptor, "ItalicAngle", Real(post != nullptr ? post->italicAngle / 65536.0 : 0.0));
    PdfDictSetValue(descriptor, "Ascent", Real(face->ascender * scale));
    PdfDictSetValue(descriptor, "Descent", Real(face->descender * scale));
    // The OS/2 table has a cap height only from version 2 on; the ascender is used in its place
    // otherwise.
    const double capHeight = os2 != nullptr && os2->version >= 2 && os2->sCapHeight > 0 ? os2->sCapHeight
                                                                                         : face->ascender;
    PdfDictSetValue(descriptor, "CapHeight", Real(capHeight * scale));
    const int weight = os2 != nullptr ? os2->usWeightClass : 400;
    // The stem width is an estimate from the weight class: 120 from 600 up, 80 below, and 80
    // without an OS/2 table.
    PdfDictSetValue(descriptor, "StemV", PdfMakeInteger(weight >= 600 ? 120 : 80));
    PdfDictSetValue(descriptor, "FontFile2", Ref(fontFile));

    // The descendant with its widths.
    CHULObjectHandle cidFont = PdfNewDictionary(document, true, 0);
    PdfDictSetValue(cidFont, "Type", name("Font"));
    PdfDictSetValue(cidFont, "Subtype", name("CIDFontType2"));
    PdfDictSetValue(cidFont, "BaseFont", name(baseName.c_str()));
    CHULObjectHandle info = PdfNewDictionary(document, false, 0);
    PdfDictSetValue(info, "Registry", PdfMakeString("Adobe", 5));
    PdfDictSetValue(info, "Ordering", PdfMakeString("Identity", 8));
    PdfDictSetValue(info, "Supplement", PdfMakeInteger(0));
    PdfDictSetValue(cidFont, "CIDSystemInfo", info);
    PdfDictSetValue(cidFont, "FontDescriptor", Ref(descriptor));
    // Applies to codes missing from the widths array, here the placeholders 0 to 2.
    PdfDictSetValue(cidFont, "DW", PdfMakeInteger(1000));
    if (!font->widths.empty()) {
        CHULObjectHandle w = PdfNewArray(document, 0);
        CHULObjectHandle run = PdfNewArray(document, 0);
        for (int32_t width : font->widths)
            run.ArrayAdd(PdfMakeInteger(width));
        // The array holds a first code followed by a list of consecutive widths. Widths 500 and
        // 600 give [3 [500 600]], which means 500 for code 3 and 600 for code 4.
        w.ArrayAdd(PdfMakeInteger(static_cast<int32_t>(kFirstSubsetGlyph)));
        w.ArrayAdd(run);
        PdfDictSetValue(cidFont, "W", w);
    }
    // No mapping is needed, because MapChar hands out codes that are already the glyph numbers of
    // the subset.
    PdfDictSetValue(cidFont, "CIDToGIDMap", name("Identity"));

    const std::string cmap = ToUnicodeCMap(*font);
    CHULObjectHandle cmapDict = PdfNewDictionary(document, false, 0);
    PdfDictSetValue(cmapDict, "Length", PdfMakeInteger(static_cast<int32_t>(cmap.size())));
    CHULObjectHandle toUnicode =
        PdfCreateStreamObject(document, cmap.data(), static_cast<int32_t>(cmap.size()), 0, cmapDict);

    // The dictionary is filled in place rather than replaced, since pages already hold references
    // to this object.
    CHULObjectHandle& dict = font->dict;
    PdfDictSetValue(dict, "BaseFont", name(baseName.c_str()));
    // Both Identity encodings take two bytes as the CID unchanged, which matches the codes from
    // MapChar; they differ only in writing direction.
    PdfDictSetValue(dict, "Encoding", name(font->vertical ? "Identity-V" : "Identity-H"));
    PdfDictSetValue(dict, "Name", name(font->resourceName.c_str()));
    PdfDictSetValue(dict, "Subtype", name("Type0"));
    PdfDictSetValue(dict, "Type", name("Font"));
    CHULObjectHandle descendants = PdfNewArray(document, 0);
    descendants.ArrayAdd(Ref(cidFont));
    PdfDictSetValue(dict, "DescendantFonts", descendants);
    PdfDictSetValue(dict, "ToUnicode", Ref(toUnicode));
    return programOk;
}
