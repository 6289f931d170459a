// Glyph layout of shown strings in the capture, text-run and data modes:
// each glyph placed from the text object's current point, handed to the
// text collector or recorded with its device box in a text-run record.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentResources.h"
#include "content/ContentStream.h"
#include "content/GraphicsState.h"
#include "content/TextCollector.h"
#include "content/TextObject.h"
#include "hul/PdfCodeConverter.h"
#include "hul/PdfFont.h"
#include "hul/PdfFontTables.h"
#include "hul/PdfGeometry.h"
#include "hul/PdfHelpers.h"
#include "writer/TextRunList.h"

namespace {

// The length of the state's matrix applied to the text matrix's image of (0, size).
double DeviceFontSize(const CSLTextObject& text, const CSLState& state)
{
    double x = 0, y = 0;
    text.ApplyToVector(0, text.fontSize, &x, &y);
    double dx = 0, dy = 0;
    state.TransformVector(x, y, &dx, &dy);
    return std::hypot(dx, dy);
}

// Legacy GBK fonts whose decoder found no Unicode value (their codes keep
// the two bytes exchanged): the code read through code page 936 becomes the
// first Unicode value when the code page has one, and a full-width advance
// is narrowed. Fonts of those names that decode (a CMap, ToUnicode) are
// left as decoded. Answers the code-page value (0 when none).
char32_t ApplyLegacyGbk(CSLPlacedGlyph* glyph, double deviceSize)
{
    CPdfCodeConverter& converter = CPdfCodeConverter::Get();
    const uint32_t code = glyph->decoded.code;
    uint32_t mapped = CPdfCodeConverter::MapSwappedCode(code);
    if (!converter.IsMappedCode(mapped))
        mapped = code > 128 ? ((code & 0xFF) << 8 | (code >> 8 & 0xFF)) : code;
    char32_t value = 0;
    converter.ToUnicode(PDFCP_GBK, mapped, &value);
    // A code the code page does not know keeps the decoder's value.
    if (value != 0) {
        glyph->decoded.unicode[0] = value;
        if (glyph->decoded.unicodeCount == 0)
            glyph->decoded.unicodeCount = 1;
    }
    if (std::fabs(glyph->dx - deviceSize) < 0.1 * deviceSize)
        glyph->dx = glyph->dx / 2 + 0.15 * deviceSize;
    return value;
}

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

int32_t ColorInt(double value)
{
    return static_cast<int32_t>(std::clamp(value, 0.0, 1.0) * 255);
}

// Glyphs ahead of the one being made whose storage is asked for: a record's
// glyph list keeps the storage of a page released pages before, which is no
// longer in the cache when its entries are written again.
constexpr size_t kGlyphStorageAhead = 4;

// Asks for the storage of glyph list entry `index` for writing, when the
// list's capacity holds it.
// A line asked for to be written: owned by this core once it comes, so the
// writes wait for no other core's copy (the drawing read these entries on
// another one). x86-64 processors without the instruction take it as a no-op.
void PrefetchForWriting(const char* line)
{
#if defined(__x86_64__)
    asm volatile("prefetchw %0" : : "m"(*line));
#else
    __builtin_prefetch(line, 1);
#endif
}

void PrefetchGlyphStorage(const std::vector<HUL_DATA_GLYPH>& list, size_t index)
{
    if (index >= list.capacity())
        return;
    const char* entry = reinterpret_cast<const char*>(list.data() + index);
    for (size_t line = 0; line < sizeof(HUL_DATA_GLYPH); line += 64)
        PrefetchForWriting(entry + line);
    PrefetchForWriting(entry + sizeof(HUL_DATA_GLYPH) - 1);
}

}  // namespace

void CSLContentStream::ShowTextToCollector(const uint8_t* bytes, int32_t length)
{
    CSLTextObject* text = GetCurrentText();
    if (text == nullptr || m_pState == nullptr || text->GetFont() == nullptr || bytes == nullptr)
        return;
    const bool legacy = text->GetFont()->HasLegacyGbkName();
    const double deviceSize = legacy ? DeviceFontSize(*text, *m_pState) : 0;
    if (m_pTextCollector != nullptr)
        m_pTextCollector->BeginRun(m_pState, text);
    text->WalkGlyphs(bytes, length, [&](CSLPlacedGlyph& glyph) {
        if (legacy && glyph.decoded.unicodeCount == 0)
            ApplyLegacyGbk(&glyph, deviceSize);
        double x = 0, y = 0;
        m_pState->TransformPoint(glyph.userX, glyph.userY, &x, &y);
        int32_t codes[8] = {};
        const int32_t count = std::clamp(glyph.decoded.unicodeCount, 0, 8);
        for (int32_t i = 0; i < count; ++i)
            codes[i] = static_cast<int32_t>(glyph.decoded.unicode[i]);
        if (m_pTextCollector != nullptr)
            m_pTextCollector->AddGlyphs(m_pState, x, y, glyph.dx, glyph.dy, glyph.ox, glyph.oy, codes, count);
    });
    if (m_pTextCollector != nullptr)
        m_pTextCollector->EndRun();
}

void CSLContentStream::ShowTextRecord(const uint8_t* bytes, int32_t length)
{
    CSLTextObject* text = GetCurrentText();
    if (text == nullptr || m_pState == nullptr || text->GetFont() == nullptr || bytes == nullptr || length <= 0)
        return;
    const CPDFFont& font = *text->GetFont();
    const CSLState& state = *m_pState;
    const bool listed = m_pTextRunList != nullptr;
    const double deviceSize = DeviceFontSize(*text, state);
    if (m_runValues == nullptr)
        m_runValues = std::make_unique<CPdfRunValueBuffer>(deviceSize);
    CPdfRunValueBuffer& values = *m_runValues;
    values.Reset(deviceSize);

    // Device sizes from the decomposed text-to-device matrix (the last
    // one's kept: runs of a line share it).
    double scale[4];
    text->GetTextScale(&state, scale);
    CSLRunScale& kept = m_runScale;
    if (!kept.valid || std::memcmp(kept.linear, scale, sizeof(scale)) != 0) {
        const PdfMatrix linear{scale[0], scale[1], scale[2], scale[3], 0, 0};
        double rotation = 0, shear = 0, e = 0, f = 0;
        kept.sx = 1;
        kept.sy = 1;
        PdfMatrixDecompose(&linear, &kept.sx, &rotation, &shear, &kept.sy, &e, &f);
        PdfMatrix composed;
        PdfMatrixCompose(1, rotation, shear, 1, 0, 0, &composed);
        const double parts[4] = {composed.a, composed.b, composed.c, composed.d};
        std::copy_n(parts, 4, kept.turn);
        std::copy_n(scale, 4, kept.linear);
        kept.valid = true;
    }
    const double sx = kept.sx * text->horizScale, sy = kept.sy;
    const PdfMatrix turn{kept.turn[0], kept.turn[1], kept.turn[2], kept.turn[3], 0, 0};
    const bool vertical = text->IsVertical();
    const double size = text->fontSize;

    CSLTextRunRecord record;
    if (listed) {
        // Only the text-run list keeps these (the data record takes the face name from the font).
        record.fontName = font.GetRecordName();
        record.fontName2 = Wide(font.GetFamilyName());
        record.fontName3 = Wide(font.GetTag());
        record.baseName = font.GetBaseName();
    }
    record.fontEmbedded = font.IsEmbedded() ? 1 : 0;
    record.fontObjectNumber = font.GetFontFileObjNum();
    double rgb[3] = {0, 0, 0};
    state.GetFillColorRGB(rgb);
    for (int i = 0; i < 3; ++i)
        record.fill[i] = ColorInt(rgb[i]);
    record.fillColor = static_cast<uint32_t>(record.fill[0] + record.fill[1] * 256 + record.fill[2] * 65536);
    double stroke[3] = {0, 0, 0};
    state.GetStrokeColorRGB(stroke);
    for (int i = 0; i < 3; ++i)
        record.stroke[i] = ColorInt(stroke[i]);
    record.vertical = vertical ? 1 : 0;
    record.lineWidth = state.GetLineWidth();
    record.renderMode = text->renderMode;
    record.hasFontFile = font.IsEmbedded() ? 1 : 0;
    record.bold = font.IsBold() ? 1 : 0;
    record.fontSizeX = size * sx;
    record.fontSizeY = size * sy;
    record.charSpacing = text->charSpacing * (vertical ? sy : sx);
    record.wordSpacing = text->wordSpacing * (vertical ? sy : sx);

    const bool legacy = font.HasLegacyGbkName();
    const bool type3 = font.GetType() == PDFFONT_TYPE3;
    const bool codeTable = font.HasCodeTable();
    // The glyphs are made in the data record's own list (its elements
    // written over whole), else in the kept scratch list.
    HUL_DATA_TEXT_OBJ* target = m_pContentResources != nullptr ? m_pContentResources->BeginText() : nullptr;
    std::vector<HUL_DATA_GLYPH>& scratch = target != nullptr ? target->glyphs : m_glyphScratch;
    // A code has one byte at least: the glyph list grows once (without
    // moving the entries of a record before, which are written over).
    if (scratch.capacity() < static_cast<size_t>(length)) {
        scratch.clear();
        scratch.reserve(static_cast<size_t>(length));
    }
    size_t made = 0;
    uint32_t lastCode = 0;
    for (size_t ahead = 0; ahead < kGlyphStorageAhead; ++ahead)
        PrefetchGlyphStorage(scratch, ahead);
    text->WalkGlyphs(bytes, length, [&](CSLPlacedGlyph& glyph) {
        lastCode = glyph.decoded.code;
        PrefetchGlyphStorage(scratch, made + kGlyphStorageAhead);
        char32_t legacyValue = 0;
        const bool swapped = legacy && glyph.decoded.unicodeCount == 0;
        if (swapped)
            legacyValue = ApplyLegacyGbk(&glyph, deviceSize);
        double box[4] = {1, 1, 1, 1};  // x0, y0, x1, y1, y up
        double sizeX = record.fontSizeX, sizeY = record.fontSizeY;
        bool linked = true;
        if (type3) {
            if (font.GetCharProc(glyph.decoded.code).GetType() == PDFOBJ_STREAM) {
                sizeX = sizeY = deviceSize;
                box[0] = 0;
                box[2] = 1;
                font.GetType3Extents(&box[1], &box[3]);
            } else {
                linked = false;
            }
        } else if (codeTable) {
            font.GetCodeBox(static_cast<uint8_t>(glyph.decoded.code), box);
        } else {
            PdfGetGlyphBox(&font, glyph.decoded, nullptr, box);
        }
        if (!linked)
            return;
        double x = 0, y = 0;
        state.TransformPoint(glyph.userX, glyph.userY, &x, &y);
        // The box scaled by the device sizes, turned, around the origin.
        const double scaled[4] = {box[0] * sizeX, box[1] * sizeY, box[2] * sizeX, box[3] * sizeY};
        double placedBox[4];
        PdfMatrixTransformRect(PdfMatrix{turn.a, turn.b, turn.c, turn.d, x, y}, scaled, placedBox);
        const int32_t count = std::clamp(glyph.decoded.unicodeCount, 0, 8);
        // Every field of the entry is written: a kept entry of a record
        // before is written over, a new one is made on the stack and moved
        // in (its cold line written once, not cleared first).
        auto write = [&](HUL_DATA_GLYPH& out) {
            std::copy_n(glyph.decoded.unicode, count, out.unicode);
            std::fill(out.unicode + count, std::end(out.unicode), 0u);
            if (swapped)
                out.unicode[2] = 0;
            // From the decoded value, not read back from the entry just written.
            out.code = count > 0 ? glyph.decoded.unicode[0] : 0;
            out.glyphId = glyph.decoded.glyphId;
            // The font's own name of the code: only fonts with a code table
            // (simple fonts) name glyphs; composite fonts decode none.
            out.name = codeTable ? std::u16string_view(font.GetWideGlyphName(static_cast<uint8_t>(glyph.decoded.code)))
                                 : std::u16string_view();
            out.x = x;
            out.y = y;
            std::copy_n(placedBox, 4, out.box);
            out.wx = PdfClampToInt(glyph.wx * 1000);
            out.wy = PdfClampToInt(glyph.wy * 1000);
            out.vx = PdfClampToInt(glyph.vx * 1000);
            out.vy = PdfClampToInt(glyph.vy * 1000);
        };
        if (made < scratch.size()) {
            write(scratch[made]);
        } else {
            HUL_DATA_GLYPH fresh;
            write(fresh);
            scratch.push_back(std::move(fresh));
        }
        ++made;
        // The first glyph starts the run box: device y is negative on a
        // page, so a box started at (9999, 0, 0, 9999) would keep 0.
        if (made == 1)
            std::copy_n(placedBox, 4, record.box);
        record.box[0] = std::min(record.box[0], placedBox[0]);
        record.box[1] = std::max(record.box[1], placedBox[1]);
        record.box[2] = std::max(record.box[2], placedBox[2]);
        record.box[3] = std::min(record.box[3], placedBox[3]);
        if (!swapped) {
            values.Append(glyph.decoded.unicode, static_cast<size_t>(count));
            return;
        }
        // A swapped legacy code gives at least one value: its own code read
        // through the code page where that has one.
        char32_t runValues[8] = {};
        std::copy_n(glyph.decoded.unicode, count, runValues);
        if (font.IsEmbedded() || legacyValue == 0) {
            char32_t original = 0;
            if (CPdfCodeConverter::Get().ToUnicode(PDFCP_GBK, glyph.decoded.code, &original) && original != 0)
                runValues[0] = original;
        }
        values.Append(runValues, static_cast<size_t>(std::max(count, 1)));
    });
    if (target != nullptr && scratch.size() > made)
        scratch.resize(made);
    // The run's text is made in the data record's own text (its storage
    // kept), else in the kept scratch text.
    std::u16string& runText = target != nullptr ? target->text : m_runText;
    runText.clear();
    if (CPdfCodeConverter::BuildRunText(values, runText) < 0 && made > 0) {
        scratch.front().unicode[1] = lastCode;
        scratch.front().unicode[2] = 0;
        if (lastCode <= 0xFFFF)
            runText.push_back(static_cast<char16_t>(lastCode));
    }
    if (listed) {
        record.text = runText;
        std::vector<CSLGlyphRecord> list(made);
        for (size_t i = 0; i < made; ++i) {
            const HUL_DATA_GLYPH& glyph = scratch[i];
            CSLGlyphRecord& item = list[i];
            std::copy_n(glyph.unicode, 8, item.unicode);
            item.glyphId = glyph.glyphId;
            item.name.assign(glyph.name);
            item.x = glyph.x;
            item.y = glyph.y;
            std::copy_n(glyph.box, 4, item.box);
            item.wx = glyph.wx;
            item.wy = glyph.wy;
            item.vx = glyph.vx;
            item.vy = glyph.vy;
            item.next = i + 1 < list.size() ? &list[i + 1] : nullptr;
        }
        record.glyphs = list.empty() ? nullptr : list.data();
        m_pTextRunList->Append(record, state.GetClipPath());
        record.glyphs = nullptr;
    }
    if (m_pContentResources != nullptr) {
        m_pContentResources->AddFont(&font);
        m_pContentResources->EndText(target, record, runText, font.GetRecordName(), font.GetDict().GetObjNum(),
                                     m_pState);
    }
}
