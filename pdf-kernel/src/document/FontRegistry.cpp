// The document's font-embedding registry: the glyphs the parsed pages'
// texts show, registered per font dictionary, and its export.
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hul/Document.h"
#include "hul/HULKernel.h"
#include "hul/PdfFontEmbedRegistry.h"
#include "hul/PdfNames.h"

namespace {

// Nested forms and glyph groups deeper than this are not walked.
constexpr int32_t kRegistryMaxNesting = 64;
// Records between the text being registered and the one whose glyphs are fetched.
constexpr int32_t kRegistryLookAhead = 4;

// The object number of a font dictionary's program stream (of its
// descendant for a Type 0 font); -1 without one.
int32_t FontProgramObjectNumber(const CHULObjectHandle& font)
{
    CHULObjectHandle dict = font;
    const CHULObjectHandle descendants = font.DictGetResolvedByName("DescendantFonts");
    if (descendants.GetType() == PDFOBJ_ARRAY && descendants.ArrayGetCount() > 0)
        dict = descendants.ArrayGetAt(0);
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return -1;
    const CHULObjectHandle descriptor = dict.DictGetResolvedByName("FontDescriptor");
    if (descriptor.GetType() != PDFOBJ_DICTIONARY)
        return -1;
    for (PdfNameAtom key : {PdfNames::FontFile2, PdfNames::FontFile, PdfNames::FontFile3}) {
        const CHULObjectHandle raw = descriptor.DictGetRaw(key);
        if (raw.GetType() == PDFOBJ_REFERENCE)
            return raw.GetRefObjNum();
        if (raw.GetType() == PDFOBJ_STREAM)
            return raw.GetObjNum() > 0 ? raw.GetObjNum() : 0;
    }
    return -1;
}

struct CRegistryWalk {
    CPdfFontEmbedRegistry& registry;
    CILXRefTable* xref;
    std::set<const HUL_DATA_OBJ*> walked;  // first records of nested lists walked
    // Registry index by font dictionary number, -1 for a number that is no font.
    std::vector<std::pair<int32_t, int32_t>> fonts;

    void Walk(const CHULDataObjs& objects, int32_t depth)
    {
        if (depth > kRegistryMaxNesting || (objects.GetAt(0) && !walked.insert(objects.GetAt(0)).second))
            return;
        for (int32_t k = 0; k < objects.GetCount(); ++k) {
            // Each text's glyphs are an allocation of their own: those a few
            // records on are fetched while this one registers.
            const HUL_DATA_OBJ* ahead = objects.GetAt(k + kRegistryLookAhead);
            if (ahead && ahead->kind == HUL_DATA_TEXT)
                __builtin_prefetch(static_cast<const HUL_DATA_TEXT_OBJ*>(ahead)->glyphs.data());
            const HUL_DATA_OBJ* object = objects.GetAt(k);
            if (!object)
                continue;
            if (object->kind == HUL_DATA_FORM)
                Walk(static_cast<const HUL_DATA_FORM_OBJ*>(object)->objects, depth + 1);
            else if (object->kind == HUL_DATA_SHADING_GROUP)
                Walk(static_cast<const HUL_DATA_SHADING_GROUP_OBJ*>(object)->objects, depth + 1);
            else if (object->kind == HUL_DATA_TEXT)
                Register(*static_cast<const HUL_DATA_TEXT_OBJ*>(object));
        }
    }

    // The registry index of a text's font, registered on its first text of the walk.
    int32_t FontIndex(int32_t fontObjectNumber)
    {
        for (const auto& [number, index] : fonts)
            if (number == fontObjectNumber)
                return index;
        int32_t index = -1;
        const CHULObjectHandle font = xref->Fetch(fontObjectNumber, 0);
        if (font.GetType() == PDFOBJ_DICTIONARY) {
            const int32_t program = FontProgramObjectNumber(font);
            index = registry.RegisterFont(std::to_string(fontObjectNumber), program < 0, font, program);
            registry.EndFont();
        }
        fonts.emplace_back(fontObjectNumber, index);
        return index;
    }

    void Register(const HUL_DATA_TEXT_OBJ& text)
    {
        if (text.fontObjectNumber <= 0 || text.glyphs.empty())
            return;
        const int32_t index = FontIndex(text.fontObjectNumber);
        if (index < 0 || !registry.RegisterFont(index))
            return;
        registry.RegisterGlyphs(text.glyphs);
        registry.EndFont();
    }
};

}  // namespace

void CDLDoc::RegisterTextGlyphs(const CHULDataObjs& objects)
{
    std::lock_guard lock(m_fontRegistryLock);
    if (m_xref == nullptr)
        return;
    if (!m_fontRegistry)
        m_fontRegistry = std::make_unique<CPdfFontEmbedRegistry>();
    CRegistryWalk walk{*m_fontRegistry, m_xref.get(), {}, {}};
    walk.Walk(objects, 0);
}

bool CDLDoc::GetRegisteredGlyphs(int32_t fontObjectNumber, std::vector<HUL_DATA_FONT_GLYPH>* out)
{
    std::lock_guard lock(m_fontRegistryLock);
    if (out == nullptr)
        return false;
    out->clear();
    const int32_t index = m_fontRegistry ? m_fontRegistry->FindFont(std::to_string(fontObjectNumber)) : -1;
    const CPdfFontEmbedRegistry::Font* font = m_fontRegistry ? m_fontRegistry->GetFont(index) : nullptr;
    if (font == nullptr || font->glyphs.empty())
        return false;
    out->reserve(font->glyphs.size());
    for (const CPdfFontEmbedRegistry::Glyph& glyph : font->glyphs)
        out->push_back({glyph.code, glyph.glyphId, glyph.name});
    return true;
}

size_t CDLDoc::GetRegisteredGlyphCount(int32_t fontObjectNumber)
{
    std::lock_guard lock(m_fontRegistryLock);
    const int32_t index = m_fontRegistry ? m_fontRegistry->FindFont(std::to_string(fontObjectNumber)) : -1;
    const CPdfFontEmbedRegistry::Font* font = m_fontRegistry ? m_fontRegistry->GetFont(index) : nullptr;
    return font ? font->glyphs.size() : 0;
}

DRAVO_EXPORT size_t HUL_GetEmbedGlyphCount(CDLDoc* doc, int32_t fontObjectNumber)
{
    return doc && fontObjectNumber > 0 ? doc->GetRegisteredGlyphCount(fontObjectNumber) : 0;
}

DRAVO_EXPORT int HUL_GetEmbedFont(CDLDoc* doc, int32_t fontObjectNumber, int64_t maxProgramBytes, HULEmbedFont* out)
{
    if (out == nullptr)
        return 0;
    out->programKind = 0;
    out->program.clear();
    if (doc == nullptr || fontObjectNumber <= 0 || !doc->GetRegisteredGlyphs(fontObjectNumber, &out->glyphs))
        return 0;
    out->programKind = HUL_GetFontProgram(doc, fontObjectNumber, maxProgramBytes, &out->program);
    return 1;
}
