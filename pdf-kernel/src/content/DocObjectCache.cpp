// The document's shared fonts, colour spaces, font list and glyph drawings.
#include "content/DocObjectCache.h"

#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFont.h"
#include "hul/PdfNames.h"
#include "hul/XRefTable.h"

namespace {

// Copies char by char without decoding, so the result has as many units as text has bytes.
std::u16string FontEntryText(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

}  // namespace

// The name table is counted and held until the destructor. The xref is only borrowed, so it must
// stay valid while fonts and spaces are made through it.
CPdfDocObjectCache::CPdfDocObjectCache(CILXRefTable* xref, CPdfNameTable* names) : m_xref(xref), m_names(names)
{
    if (m_names != nullptr)
        m_names->AddRef();
}

// The named colour spaces are released here because Clear leaves them alone. The name table goes
// last, after the spaces made from names interned in it.
CPdfDocObjectCache::~CPdfDocObjectCache()
{
    for (auto& [name, space] : m_colorSpacesByName)
        space->Release();
    m_colorSpacesByName.clear();
    m_fontList.clear();
    Clear();
    if (m_names != nullptr)
        m_names->Release();
}

// Gives up the cache's own references; a font or space that a caller still holds a reference to
// lives on. Uncounted answers, from FindFont and FindGlyphObjects, must not be used after this.
// The named colour spaces, the font list and the delivered count stay.
void CPdfDocObjectCache::Clear()
{
    for (auto& [key, font] : m_fontsByRef)
        font->Release();
    m_fontsByRef.clear();
    for (auto& [value, font] : m_fontsByValue)
        font->Release();
    m_fontsByValue.clear();
    m_fontPrograms.Clear();
    for (auto& [key, list] : m_glyphObjects)
        for (GlyphObject& entry : list) {
            entry.object->Release();
            delete entry.state;
        }
    m_glyphObjects.clear();
    for (auto& [key, space] : m_colorSpacesByRef)
        space->Release();
    m_colorSpacesByRef.clear();
    m_decodedImages.Clear();
}

// Looks for a font made earlier for the same reference or the same direct dictionary and makes one
// only on a miss. Null means that the value is of another type, does not resolve to a dictionary
// or gave no font; failures are not cached, so the next call tries again.
CPDFFont* CPdfDocObjectCache::GetFont(const CHULObjectHandle& value, const char* name, int flag)
{
    const bool byRef = value.GetType() == PDFOBJ_REFERENCE;
    CPDFFont* font = nullptr;
    if (byRef) {
        auto found = m_fontsByRef.find({value.GetRefObjNum(), value.GetRefGenNum()});
        if (found != m_fontsByRef.end())
            font = found->second;
    } else if (value.GetType() == PDFOBJ_DICTIONARY) {
        // A direct dictionary has no object number to use as a key, so it is compared with each
        // cached one.
        for (auto& [key, cached] : m_fontsByValue)
            if (key.IsSame(value))
                font = cached;
    } else {
        return nullptr;
    }
    if (font != nullptr) {
        // The font is shared, so its tag is the name of the latest request, also for those who got
        // it earlier under another name.
        font->SetTag(name != nullptr ? name : "");
        font->AddRef();
        return font;
    }
    CHULObjectHandle dict = byRef ? value.Resolved(m_xref) : value;
    if (dict.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    font = PdfCreateFont(m_xref, name, &m_fontPrograms, flag, value, dict, false);
    if (font == nullptr)
        return nullptr;
    // Listing happens only when a font is made, so a cache hit does not add a second entry.
    AddFontToList(font);
    if (byRef)
        m_fontsByRef[{value.GetRefObjNum(), value.GetRefGenNum()}] = font;
    else
        m_fontsByValue.emplace_back(value, font);
    font->AddRef();  // the map keeps the one the font was made with
    return font;
}

CPdfColorSpace* CPdfDocObjectCache::GetColorSpaceByRef(const CHULObjectHandle& reference)
{
    if (reference.GetType() != PDFOBJ_REFERENCE)
        return nullptr;
    const RefKey key{reference.GetRefObjNum(), reference.GetRefGenNum()};
    auto found = m_colorSpacesByRef.find(key);
    CPdfColorSpace* space = found != m_colorSpacesByRef.end() ? found->second : nullptr;
    if (space == nullptr) {
        space = PdfCreateColorSpace(reference.Resolved(m_xref));
        if (space == nullptr)
            return nullptr;
        space->AddRef();
        m_colorSpacesByRef[key] = space;
    }
    // This reference is the caller's, taken for a hit and a new space alike. The one taken above
    // belongs to the map and is given up in Clear.
    space->AddRef();
    return space;
}

CPdfColorSpace* CPdfDocObjectCache::GetNamedColorSpace(const char* name)
{
    if (name == nullptr || m_names == nullptr)
        return nullptr;
    auto found = m_colorSpacesByName.find(name);
    CPdfColorSpace* space = found != m_colorSpacesByName.end() ? found->second : nullptr;
    if (space == nullptr) {
        CHULObjectHandle value;
        // The space is built from a name object, which needs the interned string; that is why no
        // space can be made without a name table.
        value.InitName(m_names->Intern(name));
        space = PdfCreateColorSpace(value);
        if (space == nullptr)
            return nullptr;
        space->AddRef();
        m_colorSpacesByName[name] = space;
    }
    space->AddRef();
    return space;
}

void CPdfDocObjectCache::AddFontToList(const CPDFFont* font)
{
    CPdfDocFontEntry entry;
    // An embedded font whose FontName is empty is listed under its base name.
    entry.name = FontEntryText(font->IsEmbedded() && !font->GetFontName().empty() ? font->GetFontName() : font->GetBaseName());
    entry.type = static_cast<int32_t>(font->GetType());
    entry.embedded = font->IsEmbedded() ? 1 : 0;
    entry.encoding = FontEntryText(font->GetEncodingName());
    m_fontList.push_back(std::move(entry));
}

int32_t CPdfDocObjectCache::TakeNewFonts(std::vector<CPdfDocFontEntry>* out)
{
    if (out != nullptr && out->empty() && m_delivered < m_fontList.size())
        out->assign(m_fontList.begin() + static_cast<std::ptrdiff_t>(m_delivered), m_fontList.end());
    // With 5 fonts listed and 3 delivered, the call hands over the last 2 and returns 5. The mark
    // moves even when out is null, so such a call counts the waiting fonts as delivered until
    // ResetDelivered.
    m_delivered = m_fontList.size();
    return static_cast<int32_t>(m_fontList.size());
}

// Appends to the list of the procedure and code, so the objects stay in the order they were
// stored. The entry takes its own reference and its own copy of the state, both undone by Clear; a
// null matrix leaves the identity.
bool CPdfDocObjectCache::StoreGlyphObjects(int32_t procNumber, uint32_t code, CSLGraphicObject* object,
                                           const CSLState* state, int32_t value, const double* matrix)
{
    if (object == nullptr)
        return false;
    GlyphObject entry;
    object->AddRef();
    entry.object = object;
    entry.state = state != nullptr ? state->Clone() : nullptr;
    entry.value = value;
    if (matrix != nullptr)
        std::copy_n(matrix, 6, entry.matrix);
    m_glyphObjects[{procNumber, code}].push_back(entry);
    return true;
}

const std::vector<CPdfDocObjectCache::GlyphObject>* CPdfDocObjectCache::FindGlyphObjects(int32_t procNumber,
                                                                                         uint32_t code) const
{
    auto found = m_glyphObjects.find({procNumber, code});
    return found != m_glyphObjects.end() ? &found->second : nullptr;
}
