// The "Text" element: properties as attributes, then one "TextCode" child per
// code, each led by its glyph transforms.
#include <charconv>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "objects/ObjectXml.h"
#include "objects/TextObject.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kNoFont = 4210;
constexpr int32_t kNoCode = 4211;
constexpr int32_t kEmptyCode = 4212;
constexpr int32_t kBadScale = 4214;
constexpr int32_t kBadTextSize = 4215;
constexpr int32_t kKerningVersion = 4217;
// Serves two checks: how near to 1 a scale counts as unscaled, and the smallest scale accepted.
constexpr double kScaleTolerance = 0.0001;
constexpr double kPositionTolerance = 0.001;

// Swaps a text that was swapped out when writing began back out, however
// the writing ends.
class SwapBackGuard
{
public:
    // The state has to be sampled before the text is swapped in, because afterwards it no longer
    // says swapped out.
    SwapBackGuard(CQOBText* text, bool active) : m_text(text), m_active(active) {}
    ~SwapBackGuard()
    {
        if (m_active)
            m_text->SwapOutText();
    }

private:
    CQOBText* m_text;
    bool m_active;
};

int32_t WriteProperties(IXmlWriter* writer, const TextProperties& p, int32_t version)
{
    // Each check stands just before its attribute is written, so a failure can come after earlier
    // attributes have already gone to the writer. Callers have to drop the output on any code but
    // QOB_OK.
    if (p.fontId == 0)
        return kNoFont;
    if (WriteAttrLong(writer, u"Font", p.fontId) != 0)
        return QOB_E_FAIL;
    if (p.size <= 0.0)
        return kBadTextSize;
    if (WriteAttrDouble(writer, u"Size", p.size) != 0)
        return QOB_E_FAIL;
    // Stroke is written only when on and Fill only when off, the opposites of the defaults in
    // TextProperties.
    if (p.stroke && WriteAttrWord(writer, u"Stroke", u"true") != 0)
        return QOB_E_FAIL;
    if (!p.fill && WriteAttrWord(writer, u"Fill", u"false") != 0)
        return QOB_E_FAIL;
    if (!NearlyEqual(p.hScale, 1.0, kScaleTolerance)) {
        // Version 1.0 refuses any scale that differs from 1, so 0.5 gives 4214 there and is
        // written in later versions. A scale of 0.00005, zero or a negative one gives 4214 in
        // every version.
        if (version == QOB_VERSION_10 || p.hScale < kScaleTolerance)
            return kBadScale;
        if (WriteAttrDouble(writer, u"HScale", p.hScale) != 0)
            return QOB_E_FAIL;
    }
    if (p.readDirection != 0 && WriteAttributeInt(writer, u"ReadDirection", p.readDirection) != 0)
        return QOB_E_FAIL;
    if (p.charDirection != 0 && WriteAttributeInt(writer, u"CharDirection", p.charDirection) != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

void AppendReal(CWideString& text, double value)
{
    CWideString number;
    FormatDecimal(3, number, value);
    text += number;
}

// Units GlyphText needs: the brackets and, per id, a blank and up to 11 characters.
constexpr size_t GlyphTextRoom(int32_t count)
{
    // Four ids need 2 + 48 = 50 units, the size of the stack buffer in WriteTransform.
    return 2 + 12 * static_cast<size_t>(count);
}

// "[g1 g2 ...]" with each id as "%d" writes it, at `out` (GlyphTextRoom
// units); returns its length. A page writes one such text per glyph.
int32_t GlyphText(const uint32_t* glyphs, int32_t count, char16_t* out)
{
    char16_t* const start = out;
    *out++ = u'[';
    for (int32_t i = 0; i < count; ++i) {
        char digits[16];
        // The cast makes ids above INT32_MAX negative, so 4294967295 comes out as -1. The longest
        // result, -2147483648, has 11 characters and fits the 16 of the buffer.
        const char* end = std::to_chars(digits, digits + sizeof digits, static_cast<int32_t>(glyphs[i])).ptr;
        if (i > 0)
            *out++ = u' ';
        for (const char* digit = digits; digit < end; ++digit)
            *out++ = static_cast<char16_t>(*digit);
    }
    *out++ = u']';
    // No terminator is added, so the caller must pass this length on. The ids 5 and 12 give "[5
    // 12]" and 6.
    return static_cast<int32_t>(out - start);
}

int32_t WriteTransform(IXmlWriter* writer, const CGTransformRecord& t, std::u16string& text)
{
    if (writer->StartElement(u"CGTransform") != 0 || WriteAttributeInt(writer, u"CodePosition", t.codePosition) != 0)
        return QOB_E_FAIL;
    // Counts of 1 or less are left out, here and for the glyphs.
    if (t.codeCount > 1 && WriteAttributeInt(writer, u"CodeCount", t.codeCount) != 0)
        return QOB_E_FAIL;
    if (t.glyphCount > 1 && WriteAttributeInt(writer, u"GlyphCount", t.glyphCount) != 0)
        return QOB_E_FAIL;
    if (t.glyphCount > 0 && t.glyphs != nullptr) {
        // Most transforms name one glyph: their text fits on the stack.
        char16_t room[GlyphTextRoom(4)];
        char16_t* units = room;
        // Four glyphs just fit the 50 units on the stack; five need 62 and go to the string, which
        // the caller passes to every transform so that its memory is reused.
        if (GlyphTextRoom(t.glyphCount) > std::size(room)) {
            text.resize(GlyphTextRoom(t.glyphCount));
            units = text.data();
        }
        const int32_t length = GlyphText(t.glyphs, t.glyphCount, units);
        if (writer->StartElement(u"Glyphs") != 0 || writer->WriteText(units, length, 0) != 0 ||
            writer->EndElement(u"Glyphs") != 0)
            return QOB_E_FAIL;
    }
    for (int32_t i = 0; i < t.advancedPositionCount && t.advancedPositions != nullptr; ++i) {
        const AdvancedPositionRecord& a = t.advancedPositions[i];
        // Hides the parameter of the same name, which the glyph IDs above may have used as their
        // buffer.
        CWideString text;
        text.Format(u"[%d", a.index);
        for (double value : a.values) {
            text += u" ";
            AppendReal(text, value);
        }
        text += u"]";
        if (WriteTextElement(writer, u"AdvancedPosition", text) != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(u"CGTransform") != 0 ? QOB_E_FAIL : QOB_OK;
}

// The text in runs around "Kerning" elements (version 1.2).
int32_t WriteKernedText(IXmlWriter* writer, const TextCodeRecord& code)
{
    // With "ABCD" and kernings at 1 and 3 the output is A, a Kerning, BC, a Kerning, D. Kernings
    // are expected in ascending position.
    int32_t length = TextCodeLength(code);
    int32_t cursor = 0;
    for (int32_t i = 0; i < code.kerningCount; ++i) {
        // Once the text is used up, the remaining kernings are dropped.
        if (cursor >= length)
            break;
        const KerningRecord& k = code.kernings[i];
        // A position past the end is cut to the length: the rest of the text is written and the
        // Kerning follows it.
        int32_t stop = k.position < length ? k.position : length;
        if (stop > cursor && writer->WriteText(code.text + cursor, stop - cursor, 1) != 0)
            return QOB_E_FAIL;
        if (WriteIntElement(writer, u"Kerning", k.value) != 0)
            return QOB_E_FAIL;
        // A position at or before the cursor writes its Kerning without a run and leaves the
        // cursor alone, so two kernings at one position stand side by side and no text is
        // repeated.
        if (stop > cursor)
            cursor = stop;
    }
    if (cursor < length && writer->WriteText(code.text + cursor, length - cursor, 1) != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

// Where the previous code of the same text was placed, so that an unchanged coordinate can be left
// out.
struct PenPosition {
    bool first = true;
    double x = 0.0;
    double y = 0.0;
};

int32_t WriteCode(IXmlWriter* writer, const TextCodeRecord& code, PenPosition& pen, int32_t subset,
                  int32_t version, std::u16string& glyphText)
{
    // Transforms are siblings in front of the TextCode element and not its children, so they must
    // be finished before it is opened.
    for (int32_t i = 0; i < code.transformCount && code.transforms != nullptr; ++i) {
        int32_t result = WriteTransform(writer, code.transforms[i], glyphText);
        if (result != QOB_OK)
            return result;
    }
    if (writer->StartElement(u"TextCode") != 0)
        return QOB_E_FAIL;
    if (code.text == nullptr || code.text[0] == 0)
        return kEmptyCode;
    bool writeX = pen.first || std::fabs(code.x - pen.x) > kPositionTolerance;
    // At least one coordinate is written for each code. After a code at (10, 20), one at (30, 20)
    // gets only x, one at (10, 40) only y, and one at (10, 20) again gets y although neither
    // changed.
    bool writeY = pen.first || !writeX || std::fabs(code.y - pen.y) > kPositionTolerance;
    if (writeX && WriteAttrDouble(writer, u"x", code.x) != 0)
        return QOB_E_FAIL;
    if (writeY && WriteAttrDouble(writer, u"y", code.y) != 0)
        return QOB_E_FAIL;
    pen = {false, code.x, code.y};
    const struct {
        const char16_t* name;
        double value;
    } spacings[] = {{u"CharDistance", code.charDistance}, {u"CharSpace", code.charSpace}, {u"WordSpace", code.wordSpace}};
    for (const auto& spacing : spacings) {
        // The absolute value keeps negative spacings; those within 0.001 of zero are left out.
        if (std::fabs(spacing.value) > kPositionTolerance && WriteAttrDouble(writer, spacing.name, spacing.value) != 0)
            return QOB_E_FAIL;
    }
    // Subset A leaves the two line marks out without an error.
    if (subset != QOB_SUBSET_A) {
        if (code.underline && WriteAttrWord(writer, u"UnderLine", u"true") != 0)
            return QOB_E_FAIL;
        if (code.deleteLine && WriteAttrWord(writer, u"DeleteLine", u"true") != 0)
            return QOB_E_FAIL;
    }
    bool kerned = code.kerningCount > 0 && code.kernings != nullptr;
    // Kernings before version 1.2 fail the text rather than being dropped, since leaving them out
    // would change its spacing unnoticed.
    if (kerned && version < QOB_VERSION_12)
        return kKerningVersion;
    if (kerned) {
        int32_t result = WriteKernedText(writer, code);
        if (result != QOB_OK)
            return result;
    } else if (writer->WriteText(code.text, -1, 1) != 0) {
        return QOB_E_FAIL;
    }
    return writer->EndElement(u"TextCode") != 0 ? QOB_E_FAIL : QOB_OK;
}

// Asks for a code's bytes (its record, text, transforms and glyph ids, up to
// 1 KB) ahead of its writing: the page loop packed them on another core, and
// each first read of them waited for that core's cache.
void PrefetchCode(const TextCodeBlock& block)
{
    constexpr int32_t kLine = 64;
    constexpr int32_t kAhead = 16 * kLine;
    // A block of 100 bytes asks for offsets 0 and 64; one of 5000 bytes stops after 16 lines.
    const int32_t size = block.size < kAhead ? block.size : kAhead;
    for (int32_t offset = 0; offset < size; offset += kLine)
        __builtin_prefetch(block.bytes + offset, 0, 3);
}

}  // namespace

int32_t WriteTextElement(IXmlWriter* writer, CQOBText* text, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (text == nullptr || text->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    // Attributes have to precede child elements, so the unit's attributes and the text's
    // properties are written before the unit's children and the codes. The Text element itself is
    // neither opened nor closed here.
    int32_t code = WriteGraphicUnitAttributes(writer, text->GetGraphicPart());
    if (code != QOB_OK)
        return code;
    // Declared before the swap in, so a failing swap or any later return also passes through it.
    // It must outlive the reference to the codes taken below.
    SwapBackGuard guard(text, text->GetSwapState() == CQOBText::SwappedOut);
    code = text->SwapInText();
    if (code != QOB_OK)
        return code;
    // Asked for early, so the bytes can arrive while the properties and children are being
    // written.
    if (!text->GetCodes().empty())
        PrefetchCode(text->GetCodes().front());
    if (text->GetProperties() == nullptr)
        return QOB_E_FAIL;
    code = WriteProperties(writer, *text->GetProperties(), version);
    if (code != QOB_OK)
        return code;
    code = WriteGraphicUnitChildren(writer, text->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;
    const std::vector<TextCodeBlock>& codes = text->GetCodes();
    // Checked last, so a missing font or a bad size is reported in preference to a missing code.
    if (codes.empty())
        return kNoCode;
    // Starts anew for each text, so its first code gets both coordinates.
    PenPosition pen;
    std::u16string glyphText;  // the glyph ids of transforms with many glyphs
    for (size_t i = 0; i < codes.size(); ++i) {
        // Fetches the next code while the current one is written.
        if (i + 1 < codes.size())
            PrefetchCode(codes[i + 1]);
        code = WriteCode(writer, codes[i].Record(), pen, subset, version, glyphText);
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}
