// The font-embedding page rewrite.
#include "writer/FontEmbedRewriter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#include "fonts/FontEmbedder.h"
#include "hul/Document.h"
#include "hul/PdfFont.h"
#include "object/PdfValueHelpers.h"
#include "writer/PlainReEmitter.h"

namespace {

// Rewrites a page's content so that text in fonts without an embedded program uses substitute
// fonts. PageFontsEmbedded binds the page and resets the text state; the operators then arrive
// through Write, PassThrough and the encoding calls, and gather in one buffer. MapFont registers a
// substitute and remembers the source tag, by which later strings are recoded. FinishPage turns
// the buffer into the page's new content stream and adds the substitutes to its fonts. EnsureParts
// has to run first, since the buffer and the embedder are made there.
struct FontNameRow {
    const char* pdfName;
    const char* faceName;
};

// Matched exactly, case included, after a subset tag is removed. Some face names still carry a
// style after a comma or hyphen, which PdfNormalizeFontName then spells out.
constexpr FontNameRow kFontNames[] = {
    {"ArialMT", "Arial"},
    {"CourierNew", "Courier New"},
    {"CourierNew,Bold", "Courier New Bold"},
    {"CourierNew,BoldItalic", "Courier New Bold Italic"},
    {"CourierNew,Italic", "Courier New Italic"},
    {"CourierNew-Bold", "Courier New Bold"},
    {"CourierNew-BoldItalic", "Courier New Bold Italic"},
    {"CourierNew-Italic", "Courier New Italic"},
    {"CourierNewPS-BoldItalicMT", "Courier New Bold Italic"},
    {"CourierNewPS-BoldMT", "Courier New Bold"},
    {"CourierNewPS-ItalicMT", "Courier New Italic"},
    {"CourierNewPSMT", "Courier New"},
    {"TimesNewRoman", "Times New Roman"},
    {"TimesNewRoman,Bold", "Times New Roman-Bold"},
    {"TimesNewRoman,BoldItalic", "Times New Roman-BoldItalic"},
    {"TimesNewRoman,Italic", "Times New Roman-Italic"},
    {"TimesNewRoman-Bold", "Times New Roman-Bold"},
    {"TimesNewRoman-BoldItalic", "Times New Roman-BoldItalic"},
    {"TimesNewRoman-Italic", "Times New Roman-Italic"},
    {"TimesNewRomanPS", "Times New Roman"},
    {"TimesNewRomanPS-Bold", "Times New Roman-Bold"},
    {"TimesNewRomanPS-BoldItalic", "Times New Roman-BoldItalic"},
    {"TimesNewRomanPS-BoldItalicMT", "Times New Roman-BoldItalic"},
    {"TimesNewRomanPS-BoldMT", "Times New Roman-Bold"},
    {"TimesNewRomanPS-Italic", "Times New Roman-Italic"},
    {"TimesNewRomanPS-ItalicMT", "Times New Roman-Italic"},
    {"TimesNewRomanPSMT", "Times New Roman"},
    {"BritannicBold", "Britannic,Bold"},
    {"ArialRoundedMTBold", "ArialRoundedMT,Bold"},
    {"CopperplateGothic-Bold", "CopperplateGothic,Bold"},
    {"RageItalic", "Rage,Italic"},
    {"Rockwell-ExtraBold", "RockwellExtra,Bold"},
    {"ScriptMTBold", "ScriptMT,Bold"},
    {"TwCenMTCondensedExtraBold", "TwCenMTCondensedExtra,Bold"},
    {"ErasBoldITC", "Eras,BoldITC"},
    {"CenturyGothic", "Century Gothic"},
    {"CenturyGothic,Bold", "Century Gothic Bold"},
    {"CenturyGothic,Italic", "Century Gothic Italic"},
    {"CenturyGothic,BoldItalic", "Century Gothic Bold Italic"},
};

bool HasFontProgram(const CHULObjectHandle& descriptor)
{
    if (descriptor.GetType() != PDFOBJ_DICTIONARY)
        return false;
    for (const char* key : {"FontFile", "FontFile2"}) {
        const CHULObjectHandle file = descriptor.DictGetResolvedByName(key);
        if (!file.IsNone() && !file.IsNull())
            return true;
    }
    return false;
}

// True means that the font is left alone. A composite font keeps its descriptor in its descendant,
// so the first descendant is looked at as well as the font itself.
bool FontCarriesProgram(const CHULObjectHandle& value)
{
    const CHULObjectHandle& font = value;
    if (font.GetType() != PDFOBJ_DICTIONARY)
        return true;  // nothing a rewrite could replace
    if (HasFontProgram(font.DictGetResolvedByName("FontDescriptor")))
        return true;
    const CHULObjectHandle descendants = font.DictGetResolvedByName("DescendantFonts");
    if (descendants.GetType() == PDFOBJ_ARRAY && descendants.ArrayGetCount() > 0) {
        const CHULObjectHandle first = descendants.ArrayGetAt(0);
        if (first.GetType() == PDFOBJ_DICTIONARY && HasFontProgram(first.DictGetResolvedByName("FontDescriptor")))
            return true;
    }
    return false;
}

// Writes the low 16 bits as four digits, high digit first: 0x41 gives 0041. The fixed width
// matters because the substitute's codes are two bytes each.
void AppendHex4(uint32_t code, std::string* out)
{
    static const char kDigits[] = "0123456789ABCDEF";
    for (int shift = 12; shift >= 0; shift -= 4)
        *out += kDigits[(code >> shift) & 15];
}

}  // namespace

std::string PdfNormalizeFontName(const std::string& fullName)
{
    // A subset's tag ("ABCDEF+") names no face.
    std::string name = fullName;
    // The length test makes sure that a name is left after the seven characters are cut.
    if (name.size() > 7 && name[6] == '+' &&
        std::all_of(name.begin(), name.begin() + 6, [](char c) { return c >= 'A' && c <= 'Z'; }))
        name.erase(0, 7);
    std::string result = name;
    for (const FontNameRow& row : kFontNames)
        if (name == row.pdfName) {
            result = row.faceName;
            break;
        }
    // A comma is preferred over a hyphen, so a hyphen inside the family name does no harm when a
    // comma marks the style. ABCDEF+TimesNewRomanPS-BoldMT loses its tag, becomes "Times New
    // Roman-Bold" by the table and leaves as "Times New Roman Bold". An unknown suffix such as
    // BoldITC leaves the table's name as it is.
    size_t k = result.find(',');
    if (k == std::string::npos)
        k = result.find('-');
    if (k == std::string::npos)
        return result;
    const std::string head = result.substr(0, k);
    const std::string suffix = result.substr(k + 1);
    if (suffix == "Bold")
        return head + " Bold";
    if (suffix == "Italic")
        return head + " Italic";
    if (suffix == "BoldItalic")
        return head + " Bold Italic";
    return result;
}

CPdfFontEmbedRewriter::CPdfFontEmbedRewriter() = default;

CPdfFontEmbedRewriter::~CPdfFontEmbedRewriter() = default;

// Existing parts are kept, so tempParent counts only when the embedder is made, first or after
// FreeParts.
void CPdfFontEmbedRewriter::EnsureParts(const std::string& tempParent)
{
    if (!m_buffer)
        m_buffer = std::make_unique<CPdfContentBuffer>();
    if (!m_embedder)
        m_embedder = std::make_unique<CPdfFontEmbedder>(tempParent);
}

void CPdfFontEmbedRewriter::FreeParts()
{
    m_buffer.reset();
    m_embedder.reset();
    m_changed.clear();
    m_page = nullptr;
    m_document = nullptr;
}

// The page's GetResources gives the page dictionary here, and its Resources entry is looked up
// from that. An empty handle stands for a missing page, Resources or Font dictionary, so callers
// need just one test.
CHULObjectHandle CPdfFontEmbedRewriter::PageFonts() const
{
    if (m_page == nullptr)
        return CHULObjectHandle();
    const CHULObjectHandle resources = m_page->GetResources().DictGetResolvedByName("Resources");
    if (resources.GetType() != PDFOBJ_DICTIONARY)
        return CHULObjectHandle();
    const CHULObjectHandle fonts = resources.DictGetResolvedByName("Font");
    return fonts.GetType() == PDFOBJ_DICTIONARY ? fonts : CHULObjectHandle();
}

// Besides answering, this sets the page and document that PageFonts, RegisterSubstituteFont and
// FinishPage work on, so it must come before them for each page. A page without fonts counts as
// embedded.
bool CPdfFontEmbedRewriter::PageFontsEmbedded(CDLDoc* document, CDLPage* page)
{
    m_document = document;
    m_page = page;
    m_text = TextState();
    m_saved.clear();
    const CHULObjectHandle fonts = PageFonts();
    if (fonts.IsNone())
        return true;
    for (int32_t i = 0; i < fonts.DictGetCount(); ++i)
        if (!FontCarriesProgram(fonts.DictGetValueAt(i)))
            return false;
    return true;
}

bool CPdfFontEmbedRewriter::FinishPage()
{
    if (!m_buffer || !m_embedder)
        return false;
    bool ok = true;
    const size_t length = m_buffer->GetLength();
    // The stream calls take a 32-bit signed length, so a longer buffer fails instead of being cut
    // by the cast.
    if (m_page != nullptr && m_document != nullptr && length <= 0x7FFFFFFF) {
        const CHULObjectHandle page = m_page->GetResources();
        CHULObjectHandle dict = PdfNewDictionary(m_document, false, 0);
        PdfDictSetValue(dict, "Length", PdfMakeInteger(static_cast<int32_t>(length)));
        const CHULObjectHandle stream =
            PdfCreateStreamObject(m_document, m_buffer->Data(), static_cast<int32_t>(length), 0, dict);
        if (stream.IsIndirect() && page.GetType() == PDFOBJ_DICTIONARY) {
            // Only the page's reference changes: a content stream that
            // another page uses stays for it, and the save writes what is
            // still reachable.
            CHULObjectHandle ref;
            ref.InitRef(stream.GetObjNum(), stream.GetGenNum());
            page.DictSetByName("Contents", ref);
            const CHULObjectHandle fonts = PageFonts();
            std::vector<std::pair<std::string, CHULObjectHandle>> substitutes;
            // Has to come before EndPage below, while the embedder still has this page's
            // substitutes.
            m_embedder->WriteSubstituteFonts(m_document, &substitutes);
            if (!fonts.IsNone()) {
                for (const auto& [name, value] : substitutes)
                    fonts.DictSetByName(name.c_str(), value);
                m_changed.push_back(fonts);
            }
        } else {
            ok = false;
        }
    } else {
        ok = false;
    }
    // The page's state is dropped on failure too, so nothing of it runs into the next page.
    m_buffer->Reset();
    m_embedder->EndPage();
    m_page = nullptr;
    m_text = TextState();
    m_saved.clear();
    return ok;
}

// Drops the gathered content without touching the page's dictionary. With m_page null, a
// FinishPage after this answers false.
void CPdfFontEmbedRewriter::AbandonPage()
{
    if (m_buffer)
        m_buffer->Reset();
    if (m_embedder)
        m_embedder->EndPage();
    m_page = nullptr;
}

bool CPdfFontEmbedRewriter::CompleteSubstituteFonts(CDLDoc* document)
{
    if (!m_embedder)
        return false;
    bool ok = true;
    // The embedder reports through ok, which starts true and is returned as it was left.
    m_embedder->CompleteSubstituteFonts(document, &ok);
    ClearDoneFonts();
    return ok;
}

// True only the first time a name is given, so a caller can do its work for a font once.
bool CPdfFontEmbedRewriter::MarkFontDone(const std::string& name)
{
    for (const std::string& done : m_doneFonts)
        if (done == name)
            return false;
    m_doneFonts.push_back(name);
    return true;
}

size_t CPdfFontEmbedRewriter::AppendBytes(const void* bytes, size_t count)
{
    if (bytes == nullptr || !m_buffer)
        return 0;
    return m_buffer->Append(bytes, count);
}

void CPdfFontEmbedRewriter::Write(const void* bytes, size_t length)
{
    // The font size of a Tf line ("/Name size Tf\r") for the word spacing.
    const auto* text = static_cast<const char*>(bytes);
    // The font size is the last word before the operator. In "/F1 12 Tf\r" end steps back over the
    // blank to 6 and begin stops at 4, which leaves "12".
    if (text != nullptr && length > 4 && std::memcmp(text + length - 3, "Tf\r", 3) == 0) {
        size_t end = length - 3;
        while (end > 0 && text[end - 1] == ' ')
            --end;
        size_t begin = end;
        while (begin > 0 && text[begin - 1] != ' ')
            --begin;
        // Copied to a string because strtod needs a terminating zero, which the given bytes need
        // not have.
        const std::string number(text + begin, end - begin);
        char* stop = nullptr;
        const double size = std::strtod(number.c_str(), &stop);
        // An unreadable size becomes 0, which makes EncodeSubstituted leave out the word spacing
        // and so not divide by zero.
        m_text.fontSize = stop != number.c_str() ? size : 0;
    }
    AppendBytes(bytes, length);
}

void CPdfFontEmbedRewriter::PassThrough(const CHULObjectHandle& op, const CHULObjectHandle* operands, int32_t count)
{
    if (!m_buffer)
        return;
    if (op.GetType() == PDFOBJ_OPERATOR) {
        const char* name = op.GetOperator();
        if (std::strcmp(name, "q") == 0) {
            // The whole text state is saved, tag included, so after Q strings are encoded again
            // for the font that was current at q. A Q without a matching q changes nothing.
            m_saved.push_back(m_text);
        } else if (std::strcmp(name, "Q") == 0) {
            if (!m_saved.empty()) {
                m_text = m_saved.back();
                m_saved.pop_back();
            }
        } else if (std::strcmp(name, "Tw") == 0 && count == 1) {
            m_text.wordSpacing = operands[0].GetNumber();
        } else if (name[0] == '"' && name[1] == '\0' && count == 3) {
            // The double quote operator sets word spacing with its first operand. It is stored
            // before the string is encoded below, so that the string already uses the new value.
            m_text.wordSpacing = operands[0].GetNumber();
        }
        if (!m_text.tag.empty() && ((name[0] == '\'' && count == 1) || (name[0] == '"' && count == 3)) &&
                   name[1] == '\0' && operands[count - 1].GetType() == PDFOBJ_STRING) {
            // The quote operators of a substituted font: the spacing and the
            // line move as their own operators, the string in the
            // substitute's codes.
            std::string line;
            if (name[0] == '"') {
                PdfWriteValueText(operands[0], &line);
                line += "Tw\r";
                PdfWriteValueText(operands[1], &line);
                line += "Tc\r";
            }
            line += "T*\r[";
            // If the substitute is not found, the string goes into the array with its own bytes,
            // so the text is still shown.
            if (!EncodeSubstituted(m_text.tag, operands[count - 1].GetStringBytes(), &line))
                PdfWriteValueText(operands[count - 1], &line);
            line += "]TJ\r";
            m_buffer->Append(line.data(), line.size());
            return;
        }
    }
    if (op.GetType() == PDFOBJ_MARKER) {
        // Stray delimiters and keywords go out with their operands, as the
        // plain re-emitter writes them.
        const char* text = PdfMarkerText(op.GetMarker());
        if (text == nullptr)
            return;
        std::string line;
        for (int32_t i = 0; i < count; ++i)
            PdfWriteValueText(operands[i], &line);
        line += text;
        line += '\r';
        m_buffer->Append(line.data(), line.size());
        return;
    }
    m_buffer->AppendOperator(op, operands, count);
}

void CPdfFontEmbedRewriter::SetCurrentFont(const CPdfCurrentFont& font)
{
    // The tag is cleared until MapFont finds a substitute for the new font; without this, quote
    // operators would still be encoded for the previous one. For the same reason this call must
    // come before MapFont, not after it.
    m_text.tag.clear();
    if (m_embedder)
        m_embedder->CopyCurrentFontRecord(font);
}

const CPdfCurrentFont& CPdfFontEmbedRewriter::GetCurrentFont() const
{
    // Static, because a reference is returned and must outlive the call when there is no embedder.
    static const CPdfCurrentFont kNone;
    return m_embedder ? m_embedder->GetCurrentFontRecord() : kNone;
}

void CPdfFontEmbedRewriter::EncodeShowText(const std::string& bytes, std::string* out)
{
    EncodePdfShowText(GetCurrentFont(), bytes, out);
}

// Recodes one string as hex strings for the substitute of tag, with TJ adjustments in between if
// word spacing is in force. False, with out untouched, means that there is no substitute and the
// caller must write the string itself.
bool CPdfFontEmbedRewriter::EncodeSubstituted(const std::string& tag, const std::string& bytes, std::string* out)
{
    CPdfSubstituteFont* font = m_embedder ? m_embedder->FindByTag(tag) : nullptr;
    if (font == nullptr)
        return false;
    // The source font splits its codes (one byte for every simple font,
    // whatever its Encoding; the CMap's widths for composite ones).
    // Word spacing applies to the one-byte code 32 of a simple font only: the
    // substitute's two-byte codes get it as a TJ adjustment after each space.
    std::string spacing;
    if (m_text.wordSpacing != 0 && m_text.fontSize != 0 && m_embedder->IsSimpleSource(font)) {
        // TJ numbers are thousandths of the font size and are subtracted, so widening needs a
        // negative one. Spacing 2 at size 10 gives -200, which moves the text by 2 units.
        CHULObjectHandle adjust(-m_text.wordSpacing * 1000.0 / m_text.fontSize);
        PdfWriteValueText(adjust, &spacing);
    }
    std::string hex = "<";
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    size_t pos = 0;
    while (pos < bytes.size()) {
        PdfDecodedChar ch;
        // A code that cannot be decoded ends the string; a width of zero or less must end it as
        // well, or pos would stand still and the loop would not finish.
        if (!m_embedder->DecodeWithSource(font, data + pos, bytes.size() - pos, &ch) || ch.bytes <= 0)
            break;
        AppendHex4(m_embedder->MapChar(font, ch), &hex);
        pos += static_cast<size_t>(ch.bytes);
        // The hex string is closed, the adjustment put in and a new string opened. After a space
        // at the very end this is left to the code below the loop, which avoids an empty string.
        if (!spacing.empty() && ch.bytes == 1 && ch.code == 32 && pos < bytes.size())
            hex += "> " + spacing + "<";
    }
    hex += "> ";
    if (!spacing.empty() && !bytes.empty() && bytes.back() == ' ')
        hex += spacing;
    *out += hex;
    return true;
}

void CPdfFontEmbedRewriter::EncodeElement(const std::string&, const std::string& resourceName,
                                          const std::string& bytes, const std::string&, std::string* out)
{
    // The embedder finds substitutes by the source font's resource name, so resourceName must be
    // that one and not the name MapFont gave out.
    if (!EncodeSubstituted(resourceName, bytes, out)) {
        // No substitute: the string keeps its bytes.
        PdfWriteValueText(PdfMakeString(bytes.data(), static_cast<int32_t>(bytes.size())), out);
    }
}

// Even a single string is written as a TJ array, because the spacing adjustments it may contain
// are not allowed in Tj.
void CPdfFontEmbedRewriter::EncodeShowTextOperator(const std::string& fontName, const std::string& resourceName,
                                                   const std::string& bytes, const std::string& encoding,
                                                   std::string* out)
{
    *out += '[';
    EncodeElement(fontName, resourceName, bytes, encoding, out);
    *out += "]TJ\r";
}

void CPdfFontEmbedRewriter::MapFont(const std::string& fontName, const std::string& resourceName,
                                    const std::string& encoding, std::string* outResourceName)
{
    // A font that gets no substitute keeps its own name.
    *outResourceName = resourceName;
    // The state keeps the source's resource name although the content gets the substitute's, since
    // FindByTag looks up by the former.
    if (RegisterSubstituteFont(fontName, resourceName, encoding, outResourceName) == 0)
        m_text.tag = resourceName;
}

// Answers 0 when a substitute is registered and out holds its resource name; otherwise out is left
// unchanged. 0xFFFF means that the embedder was not asked, because the document, the font
// dictionary or the source font could not be had; other values come from the embedder.
int CPdfFontEmbedRewriter::RegisterSubstituteFont(const std::string& fontName, const std::string& tag,
                                                  const std::string& encoding, std::string* out)
{
    if (!m_embedder || m_document == nullptr || out == nullptr)
        return 0xFFFF;
    const CHULObjectHandle fonts = PageFonts();
    const CHULObjectHandle dict = fonts.IsNone() ? CHULObjectHandle() : fonts.DictGetResolvedByName(tag.c_str());
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return 0xFFFF;
    CPDFFont* source = PdfCreateFont(m_document->GetXRef(), tag.c_str(), nullptr, 0, dict, dict, false);
    if (source == nullptr)
        return 0xFFFF;
    std::string name;
    const int result = m_embedder->RegisterSubstitute(PdfNormalizeFontName(fontName), tag, encoding, source, dict,
                                                      fonts, &name);
    // Releases the reference taken here whatever the result, so a refused font is not leaked.
    source->Release();
    if (result == 0)
        *out = name;
    return result;
}
