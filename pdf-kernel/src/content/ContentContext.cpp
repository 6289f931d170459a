// Resource lookups through the chain of content contexts.
#include "content/ContentContext.h"
#include "content/Image.h"

#include <cstring>

#include "content/DocObjectCache.h"
#include "content/FormObject.h"
#include "content/Shading.h"
#include "hul/PdfColorSpace.h"
#include "hul/PdfFont.h"
#include "writer/TilingPattern.h"

namespace {

// Looks up the named resources of one content and turns them into fonts, colour spaces, patterns,
// forms and shadings. A lookup walks from this context out through its parents, either for an
// indirect reference, which lets the document cache share the object, or for the resolved value.
// Forms and shadings built here are bound to the context, which keeps a reference to them until it
// is destroyed. The parent and the cache are plain pointers, so both must stay alive while lookups
// are made. The array index is the category number, so its order must follow PdfResourceCategory.
constexpr const char* kCategoryKeys[6] = {"Font", "XObject", "ColorSpace", "Pattern", "Shading", "ExtGState"};

// The shading of a PatternType 2 dictionary (a mesh with its stream's
// data), placed by the pattern's Matrix (identity when it is not six
// elements).
CSLShading* MakeShadingPattern(const CHULObjectHandle& pattern)
{
    CHULObjectHandle type = pattern.DictGetResolvedByName("PatternType");
    // A tiling pattern or a missing type ends here with null; GetPattern takes tiling patterns
    // from streams instead.
    if (!type.IsNumber() || type.GetNumber() != 2)
        return nullptr;
    CHULObjectHandle entry = pattern.DictGetResolvedByName("Shading");
    // A mesh needs its stream for the vertex data, so the stream is passed twice; a plain
    // dictionary goes with an empty handle as its data.
    CSLShading* shading =
        PdfCreateShading(entry, entry.GetType() == PDFOBJ_STREAM ? entry : CHULObjectHandle());
    if (shading == nullptr)
        return nullptr;
    // Starts as identity and is replaced as a whole or not at all: [2 0 0 2 10 20] is taken, an
    // array of five elements leaves identity.
    double m[6] = {1, 0, 0, 1, 0, 0};
    CHULObjectHandle matrix = pattern.DictGetResolvedByName("Matrix");
    if (matrix.GetType() == PDFOBJ_ARRAY && matrix.ArrayGetCount() == 6)
        for (int32_t i = 0; i < 6; ++i)
            m[i] = matrix.ArrayGetAt(i).GetNumber();
    shading->SetPatternMatrix(m);
    return shading;
}

}  // namespace

CPdfContentContext::CPdfContentContext(CDLDoc* doc, const CHULObjectHandle& resources, CPdfContentContext* parent,
                                       CPdfDocObjectCache* cache, int32_t fontsOnly)
    : m_doc(doc), m_resources(resources), m_parent(parent), m_cache(cache), m_fontsOnly(fontsOnly)
{
    // Without a resource dictionary the six slots stay empty, and lookups fall through to the
    // parent.
    if (resources.GetType() != PDFOBJ_DICTIONARY)
        return;
    for (int32_t i = 0; i < 6; ++i) {
        // Resolved once here, so FindEntry can test the slots directly. A category of another type
        // leaves its slot empty and is skipped there.
        CHULObjectHandle dict = resources.DictGetResolvedByName(kCategoryKeys[i]);
        if (dict.GetType() == PDFOBJ_DICTIONARY)
            m_dicts[i] = dict;
    }
}

// Gives back the references the context took. An object may be held twice, a form by m_xobjects
// and m_bound for instance, with one reference for each place, so both loops release it.
CPdfContentContext::~CPdfContentContext()
{
    for (auto& [name, font] : m_fonts)
        font->Release();
    for (auto& [name, pattern] : m_patterns)
        pattern->Release();
    for (auto& [name, object] : m_xobjects)
        object->Release();
    for (auto& [name, shading] : m_shadings)
        shading->Release();
    for (CSLGraphicObject* object : m_bound) {
        // A caller may still hold the object, so its pointer to this context is cleared. The owner
        // is compared first because another context may have bound the object since.
        if (object->Owner() == this)
            object->SetOwner(nullptr);
        object->Release();
    }
    for (auto& [key, image] : m_inlineImages)
        image->Release();
    m_inlineImages.clear();
}

CSLImage* CPdfContentContext::FindOrAddInlineImage(CSLImage* image)
{
    if (image == nullptr || image->InlineKey().empty())
        return nullptr;
    // Inserts only when the key is new, and the reference taken next serves either case. The first
    // image A with a key is stored, the reference is the set's and null is returned; a later B
    // with that key leaves A stored, and A is returned with a reference for the caller.
    auto [slot, added] = m_inlineImages.try_emplace(image->InlineKey(), image);
    slot->second->AddRef();
    return added ? nullptr : slot->second;
}

CHULObjectHandle CPdfContentContext::GetResourceDict(int32_t category) const
{
    if (category < 0 || category > 5)
        return {};
    return m_dicts[category];
}

CHULObjectHandle CPdfContentContext::FindEntry(int32_t category, PdfNameAtom name, bool raw) const
{
    if (category < 0 || category > 5 || name == nullptr)
        return {};
    for (const CPdfContentContext* context = this; context != nullptr; context = context->m_parent) {
        const CHULObjectHandle& dict = context->m_dicts[category];
        // A context without this category does not end the walk; its parent is asked next.
        if (dict.GetType() != PDFOBJ_DICTIONARY)
            continue;
        CHULObjectHandle entry = raw ? dict.DictGetRaw(name) : dict.DictGet(name);
        // The raw walk stops at a reference and passes over direct values; the resolved walk stops
        // at the first value that is neither missing nor null.
        if (raw ? entry.GetType() == PDFOBJ_REFERENCE : !entry.IsNone() && !entry.IsNull())
            return entry;
    }
    return {};
}

CHULObjectHandle CPdfContentContext::FindResourceRaw(int32_t category, PdfNameAtom name) const
{
    return FindEntry(category, name, true);
}

CHULObjectHandle CPdfContentContext::FindResource(int32_t category, PdfNameAtom name) const
{
    return FindEntry(category, name, false);
}

CPDFFont* CPdfContentContext::GetFontByName(PdfNameAtom name, int flag)
{
    if (m_cache == nullptr)
        return nullptr;
    // The reference is tried first so that the cache gets the font's identity; a font dictionary
    // written directly in the resources is passed by value instead.
    CHULObjectHandle raw = FindResourceRaw(PDFRES_FONT, name);
    CPDFFont* font = nullptr;
    if (raw.GetType() == PDFOBJ_REFERENCE) {
        font = m_cache->GetFont(raw, name, flag);
    } else {
        CHULObjectHandle dict = FindResource(PDFRES_FONT, name);
        if (dict.GetType() == PDFOBJ_DICTIONARY)
            font = m_cache->GetFont(dict, name, flag);
    }
    if (font != nullptr) {
        CPDFFont*& kept = m_fonts[name];
        // The context's own reference is taken only when the font for the name changes, so
        // repeated lookups do not pile up references. The new font is held before the old one is
        // let go.
        if (kept != font) {
            font->AddRef();
            if (kept != nullptr)
                kept->Release();
            kept = font;
        }
    }
    return font;
}

CPdfColorSpace* CPdfContentContext::GetColorSpaceByName(PdfNameAtom name)
{
    if (name == nullptr)
        return nullptr;
    // Three sources in order: a reference through the cache, a direct entry built anew at each
    // call, and last the cache's own answer for the bare name, used when the resources do not
    // define it.
    CHULObjectHandle raw = FindResourceRaw(PDFRES_COLORSPACE, name);
    if (raw.GetType() == PDFOBJ_REFERENCE)
        return m_cache != nullptr ? m_cache->GetColorSpaceByRef(raw) : nullptr;
    CHULObjectHandle entry = FindResource(PDFRES_COLORSPACE, name);
    if (!entry.IsNone()) {
        CPdfColorSpace* space = PdfCreateColorSpace(entry);
        if (space != nullptr)
            space->AddRef();
        return space;
    }
    return m_cache != nullptr ? m_cache->GetNamedColorSpace(name) : nullptr;
}

CPdfColorSpace* CPdfContentContext::GetColorSpace(const CHULObjectHandle& value)
{
    // A name goes through the resources, while a reference or an array already identifies the
    // space and skips them. Other types give null.
    switch (value.GetType()) {
    case PDFOBJ_NAME:
        return GetColorSpaceByName(value.GetName());
    case PDFOBJ_REFERENCE:
        return m_cache != nullptr ? m_cache->GetColorSpaceByRef(value) : nullptr;
    case PDFOBJ_ARRAY: {
        CPdfColorSpace* space = PdfCreateColorSpace(value);
        if (space != nullptr)
            space->AddRef();
        return space;
    }
    default:
        return nullptr;
    }
}

CSLGraphicObject* CPdfContentContext::GetPattern(PdfNameAtom name)
{
    if (name == nullptr)
        return nullptr;
    // A kept pattern is answered with one more reference for the caller, without reading its
    // dictionary again.
    auto kept = m_patterns.find(name);
    if (kept != m_patterns.end()) {
        kept->second->AddRef();
        return kept->second;
    }
    CHULObjectHandle value = FindResource(PDFRES_PATTERN, name);
    if (value.GetType() == PDFOBJ_DICTIONARY) {
        CSLShading* shading = MakeShadingPattern(value);
        if (shading == nullptr)
            return nullptr;
        // A new shading ends up with three references: one from Bind, one for m_patterns and one
        // for the caller.
        Bind(shading);
        shading->AddRef();  // the context's
        m_patterns[name] = shading;
        shading->AddRef();  // the caller's
        return shading;
    }
    if (value.GetType() != PDFOBJ_STREAM)
        return nullptr;
    auto* pattern = new CPdfTilingPattern(value, FindResourceRaw(PDFRES_PATTERN, name));
    // No reference has been taken yet, so a failed pattern is deleted directly. Nothing is stored,
    // and the next lookup tries again.
    if (!pattern->ReadDictionary()) {
        delete pattern;
        return nullptr;
    }
    pattern->AddRef();  // the context's
    m_patterns[name] = pattern;
    pattern->AddRef();  // the caller's
    return pattern;
}

// The owner is a plain pointer back to this context; the reference taken here keeps the object
// until the destructor clears that pointer and releases it.
void CPdfContentContext::Bind(CSLGraphicObject* object)
{
    object->SetOwner(this);
    object->AddRef();
    m_bound.push_back(object);
}

// Builds a new form at each call. The result rests on the reference Bind took, with none added for
// the caller; GetCachedResource adds those for the cache and its caller.
CSLGraphicObject* CPdfContentContext::GetXObject(PdfNameAtom name, int32_t)
{
    CHULObjectHandle value = FindResource(PDFRES_XOBJECT, name);
    if (value.GetType() != PDFOBJ_STREAM)
        return nullptr;
    CHULObjectHandle subtype = value.GetStreamDict().DictGetResolvedByName("Subtype");
    if (subtype.GetType() != PDFOBJ_NAME || subtype.GetName() == nullptr)
        return nullptr;
    if (std::strcmp(subtype.GetName(), "Form") == 0) {
        auto* form = new CSLForm;
        form->SetStream(value, FindResourceRaw(PDFRES_XOBJECT, name));
        // A form that fails to parse is deleted before Bind, so m_bound does not hold it.
        if (!form->ParseDict()) {
            delete form;
            return nullptr;
        }
        Bind(form);
        return form;
    }
    // Image objects are made by the image code once it exists.
    return nullptr;
}

// Like GetXObject, makes a new object at each call and returns it with Bind's reference alone.
CSLGraphicObject* CPdfContentContext::GetShading(PdfNameAtom name)
{
    CHULObjectHandle value = FindResource(PDFRES_SHADING, name);
    CSLShading* shading = nullptr;
    if (value.GetType() == PDFOBJ_DICTIONARY)
        shading = PdfCreateShading(value, CHULObjectHandle());
    else if (value.GetType() == PDFOBJ_STREAM)
        shading = PdfCreateShading(value, value);
    if (shading != nullptr)
        Bind(shading);
    return shading;
}

CSLGraphicObject* CPdfContentContext::GetCachedResource(int32_t category, PdfNameAtom name, int32_t flag)
{
    if (name == nullptr)
        return nullptr;
    // Patterns have their own map and reference handling in GetPattern, so they leave before the
    // shared path below.
    if (category == PDFRES_PATTERN)
        return GetPattern(name);
    std::map<PdfNameAtom, CSLGraphicObject*>* cache = category == PDFRES_XOBJECT   ? &m_xobjects
                                                      : category == PDFRES_SHADING ? &m_shadings
                                                                                   : nullptr;
    if (cache == nullptr)
        return nullptr;
    auto kept = cache->find(name);
    CSLGraphicObject* object = kept != cache->end() ? kept->second : nullptr;
    if (object == nullptr) {
        object = category == PDFRES_XOBJECT ? GetXObject(name, flag) : GetShading(name);
        // A failure is not stored, so a later call for the same name tries to build the object
        // again.
        if (object == nullptr)
            return nullptr;
        object->AddRef();  // the cache's
        (*cache)[name] = object;
    }
    // The caller's reference, added on both paths. A first call leaves three (Bind, cache, caller)
    // and a repeated call adds one.
    object->AddRef();
    return object;
}
