#pragma once
// CPdfDocObjectCache: what the content runs of one document share: every font
// by reference or by direct dictionary (fonts of one program stream sharing
// that program), colour spaces by reference and by
// name, the list of fonts made (handed out once each) and the objects the
// glyph procedures of Type 3 fonts drew. One per document; not locked (page
// runs hold the page lock), apart from the decoded images, which lock
// themselves. Answers carry a reference for the caller.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "content/DecodedImages.h"
#include "fonts/FontProgram.h"
#include "hul/PdfValue.h"

class CILXRefTable;
class CPDFFont;
class CPdfColorSpace;
class CPdfNameTable;
class CSLGraphicObject;
class CSLState;
class CPdfObjectGroup;

struct CPdfDocFontEntry {
    std::u16string name;  // FontName of an embedded font, else the base name
    int32_t type = 0;
    int32_t embedded = 0;
    int32_t reserved = -1;
    std::u16string encoding;
    int32_t reserved2 = 0;
};

class CPdfDocObjectCache {
public:
    CPdfDocObjectCache(CILXRefTable* xref, CPdfNameTable* names);
    ~CPdfDocObjectCache();
    CPdfDocObjectCache(const CPdfDocObjectCache&) = delete;
    CPdfDocObjectCache& operator=(const CPdfDocObjectCache&) = delete;

    // value: a reference or a direct font dictionary; name becomes the tag.
    CPDFFont* GetFont(const CHULObjectHandle& value, const char* name, int flag);
    // The font made for the reference (number, generation), if one was; not counted.
    const CPDFFont* FindFont(int32_t number, int32_t generation) const
    {
        const auto found = m_fontsByRef.find({number, generation});
        return found != m_fontsByRef.end() ? found->second : nullptr;
    }
    CPdfColorSpace* GetColorSpaceByRef(const CHULObjectHandle& reference);
    // DeviceGray, DeviceRGB, DeviceCMYK, Pattern and the other names a space is built from.
    CPdfColorSpace* GetNamedColorSpace(const char* name);
    void AddFontToList(const CPDFFont* font);
    // The fonts listed since the last call (copies for the caller) and the
    // number listed in all.
    int32_t TakeNewFonts(std::vector<CPdfDocFontEntry>* out);
    void ResetDelivered() { m_delivered = 0; }

    // What a glyph procedure drew, by its stream number and the code.
    struct GlyphObject {
        CSLGraphicObject* object = nullptr;
        CSLState* state = nullptr;  // owned copy, or none
        int32_t value = 0;
        double matrix[6] = {1, 0, 0, 1, 0, 0};
    };
    bool StoreGlyphObjects(int32_t procNumber, uint32_t code, CSLGraphicObject* object, const CSLState* state,
                           int32_t value, const double* matrix);
    const std::vector<GlyphObject>* FindGlyphObjects(int32_t procNumber, uint32_t code) const;

    // The image XObjects the data runs decoded, for the pages that draw them again.
    CPdfDecodedImages& DecodedImages() { return m_decodedImages; }

    void Clear();
    CILXRefTable* XRef() const { return m_xref; }

private:
    using RefKey = std::pair<int32_t, int32_t>;

    std::vector<CPdfDocFontEntry> m_fontList;
    size_t m_delivered = 0;
    CILXRefTable* m_xref;
    CPdfNameTable* m_names;
    std::map<RefKey, CPDFFont*> m_fontsByRef;
    std::vector<std::pair<CHULObjectHandle, CPDFFont*>> m_fontsByValue;
    std::map<std::pair<int32_t, uint32_t>, std::vector<GlyphObject>> m_glyphObjects;
    std::map<RefKey, CPdfColorSpace*> m_colorSpacesByRef;
    std::map<std::string, CPdfColorSpace*> m_colorSpacesByName;
    CPdfDecodedImages m_decodedImages;
    CPdfFontProgramStore m_fontPrograms;
};
