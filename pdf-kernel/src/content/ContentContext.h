#pragma once
// CPdfContentContext: the named resources of one content (a page, a form, a
// pattern cell, a glyph procedure), chained to the context of the content it
// is drawn in, so a name is taken from the innermost context that has it.
// Fonts and colour spaces come from the document's object cache; answers
// carry a reference for the caller. The context keeps the fonts it handed out
// until it is destroyed, and the patterns likewise.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "hul/PdfValue.h"

class CDLDoc;
class CPDFFont;
class CPdfColorSpace;
class CPdfDocObjectCache;
class CSLGraphicObject;

enum PdfResourceCategory : int32_t {
    PDFRES_FONT = 0,
    PDFRES_XOBJECT = 1,
    PDFRES_COLORSPACE = 2,
    PDFRES_PATTERN = 3,
    PDFRES_SHADING = 4,
    PDFRES_EXTGSTATE = 5,
};

class CSLImage;
class CPdfContentContext {
public:
    // fontsOnly: the XObject lookup makes no image objects.
    CPdfContentContext(CDLDoc* doc, const CHULObjectHandle& resources, CPdfContentContext* parent,
                       CPdfDocObjectCache* cache, int32_t fontsOnly);
    ~CPdfContentContext();
    CPdfContentContext(const CPdfContentContext&) = delete;
    CPdfContentContext& operator=(const CPdfContentContext&) = delete;

    // A copy of the category's dictionary; empty outside 0..5 or when missing.
    CHULObjectHandle GetResourceDict(int32_t category) const;
    // The entry as stored; only a reference counts.
    CHULObjectHandle FindResourceRaw(int32_t category, PdfNameAtom name) const;
    // The entry with references resolved; a null entry does not count.
    CHULObjectHandle FindResource(int32_t category, PdfNameAtom name) const;

    CPDFFont* GetFontByName(PdfNameAtom name, int flag);
    // The inline-image set: the equal image met before in this context, with
    // a reference for the caller (the given image is not stored), or null
    // once the given image is stored (the set takes a reference). Images
    // without an inline key are not stored.
    CSLImage* FindOrAddInlineImage(CSLImage* image);
    CPdfColorSpace* GetColorSpaceByName(PdfNameAtom name);
    // A name, a reference or an array.
    CPdfColorSpace* GetColorSpace(const CHULObjectHandle& value);

    // The pattern of the name: a tiling pattern, or the shading of a shading
    // pattern (PatternType 2) with the pattern's matrix. One object per name
    // for the life of the context, so a cell is built once; null when missing
    // or unusable.
    CSLGraphicObject* GetPattern(PdfNameAtom name);
    // A new form or image object for an XObject stream (images only when the
    // context makes them); null for other subtypes or a failed parse.
    CSLGraphicObject* GetXObject(PdfNameAtom name, int32_t flag);
    // A new shading from a Shading entry (a dictionary, or a stream with its data).
    CSLGraphicObject* GetShading(PdfNameAtom name);
    // XObjects (1), patterns (3) and shadings (4) made once per name and
    // kept; the answer carries a reference for the caller.
    CSLGraphicObject* GetCachedResource(int32_t category, PdfNameAtom name, int32_t flag);
    // Keeps the object for the life of the context and binds it here; a form
    // bound to a context runs its content through it, so the context unbinds
    // what it kept when it ends.
    void Bind(CSLGraphicObject* object);

    CDLDoc* GetDoc() const { return m_doc; }
    CPdfContentContext* GetParent() const { return m_parent; }
    CPdfDocObjectCache* GetCache() const { return m_cache; }
    const CHULObjectHandle& GetResources() const { return m_resources; }
    bool FontsOnly() const { return m_fontsOnly != 0; }

private:
    // The first entry of the name from this context outwards.
    CHULObjectHandle FindEntry(int32_t category, PdfNameAtom name, bool raw) const;

    CHULObjectHandle m_dicts[6];
    CDLDoc* m_doc;
    CHULObjectHandle m_resources;
    CPdfContentContext* m_parent;
    CPdfDocObjectCache* m_cache;
    std::map<PdfNameAtom, CPDFFont*> m_fonts;  // the last font of each name
    std::map<PdfNameAtom, CSLGraphicObject*> m_patterns;
    std::map<PdfNameAtom, CSLGraphicObject*> m_xobjects;
    std::map<PdfNameAtom, CSLGraphicObject*> m_shadings;
    std::vector<CSLGraphicObject*> m_bound;
    std::map<std::string, CSLImage*> m_inlineImages;  // by inline key
    int32_t m_fontsOnly;
};
