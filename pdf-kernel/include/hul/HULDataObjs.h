#pragma once
// The data objects of a parsed page as the conversion core reads them: one
// HUL_DATA_OBJ record per painted thing (kinds below), the shared state
// records they point to, and the font and image records they refer to by
// object number. The page's collector owns every record; CHULDataObjs,
// CHULFontResMap and CHULImageResMap only wrap its containers, and copies of
// a wrapper share them. Coordinates are device space.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hul/PdfDib.h"
#include "hul/PdfLines.h"

enum HUL_DATA_KIND : int32_t {
    HUL_DATA_TEXT = 0,
    HUL_DATA_IMAGE = 1,
    HUL_DATA_PATH = 2,
    HUL_DATA_AXIAL = 4,
    HUL_DATA_RADIAL = 5,
    HUL_DATA_MESH = 6,
    HUL_DATA_PATTERN = 7,
    HUL_DATA_FORM = 8,
    HUL_DATA_SHADING_GROUP = 9,
    HUL_DATA_MARKER = 10,
};

struct HUL_DATA_OBJ;
struct HUL_DATA_STATE;

// A view of a list of records owned elsewhere; copies share the list.
class CHULDataObjs {
public:
    CHULDataObjs() = default;
    explicit CHULDataObjs(const std::vector<HUL_DATA_OBJ*>* objects) : m_objects(objects) {}
    int32_t GetCount() const { return m_objects ? static_cast<int32_t>(m_objects->size()) : 0; }
    const HUL_DATA_OBJ* GetAt(int32_t index) const
    {
        return index >= 0 && index < GetCount() ? (*m_objects)[static_cast<size_t>(index)] : nullptr;
    }

private:
    const std::vector<HUL_DATA_OBJ*>* m_objects = nullptr;
};

// Clip of a state record: kind 1 holds the clip path (one kind-2 record,
// then any clipping text), kind 2 only clipping text records.
struct HUL_DATA_CLIP {
    int32_t kind = 1;
    std::vector<HUL_DATA_OBJ*> members;  // the path record is owned here; text records are not
    CHULDataObjs objects{&members};
    HUL_DATA_CLIP() = default;
    HUL_DATA_CLIP(const HUL_DATA_CLIP&) = delete;
    HUL_DATA_CLIP& operator=(const HUL_DATA_CLIP&) = delete;
};

struct HUL_DATA_STATE {
    HUL_DATA_CLIP* clip = nullptr;
    int32_t fill[3] = {};    // 0..255
    int32_t stroke[3] = {};  // 0..255
    double lineWidth = 0;    // device units
    int32_t lineCap = 0;
    int32_t lineJoin = 0;
    double miterLimit = 10;
    double dash[3] = {-1, -1, -1};  // device units; -1 without a dash array
    double fillAlpha = 1;
    double strokeAlpha = 1;
};

struct HUL_DATA_OBJ {
    int32_t kind = HUL_DATA_MARKER;
    double origin[2] = {};
    double box[4] = {};  // smaller x, smaller y, larger x, larger y
    double ctm[6] = {};
    const HUL_DATA_STATE* state = nullptr;
    const HUL_DATA_OBJ* fillPattern = nullptr;
    const HUL_DATA_OBJ* strokePattern = nullptr;
    HUL_DATA_OBJ() = default;
    explicit HUL_DATA_OBJ(int32_t k) : kind(k) {}
    HUL_DATA_OBJ(const HUL_DATA_OBJ&) = delete;
    HUL_DATA_OBJ& operator=(const HUL_DATA_OBJ&) = delete;
    virtual ~HUL_DATA_OBJ() = default;
};

struct HUL_DATA_GLYPH {
    uint32_t code = 0;       // first Unicode value
    uint32_t unicode[8] = {};
    int32_t glyphId = 0;
    // The glyph's name as its font names it (the font's own text, kept while
    // the document is open), empty when it names none. A view, so that an
    // entry holds nothing to free: the runs that cut a kept list read none of
    // the entries they drop.
    std::u16string_view name;
    double x = 0, y = 0;     // device origin
    double box[4] = {};
    int32_t wx = 0, wy = 0, vx = 0, vy = 0;  // advance and displacement x 1000
};

struct HUL_DATA_TEXT_OBJ : HUL_DATA_OBJ {
    HUL_DATA_TEXT_OBJ() : HUL_DATA_OBJ(HUL_DATA_TEXT) {}
    std::u16string text;
    std::u16string faceName;
    int32_t fontObjectNumber = -1;
    int32_t fill[3] = {};  // the text's own fill colour
    int32_t stroke[3] = {};
    int32_t renderMode = 0;
    int32_t vertical = 0;
    int32_t bold = 0;
    double fontSizeX = 0, fontSizeY = 0;
    double charSpacing = 0, wordSpacing = 0;
    std::vector<HUL_DATA_GLYPH> glyphs;
};

struct HUL_DATA_IMAGE_OBJ : HUL_DATA_OBJ {
    HUL_DATA_IMAGE_OBJ() : HUL_DATA_OBJ(HUL_DATA_IMAGE) {}
    int32_t objectNumber = -1;  // -1: inline, pixels below
    int32_t inlineImage = 0;    // inline images: 1, 2, ... by image of the page's data (equal images, one number)
    int32_t width = 0, height = 0, bitsPerComponent = 0;
    std::vector<uint8_t> header;  // inline images: header and palette
    std::vector<uint8_t> bits;    // inline images: rows, bottom row first
    int32_t maskKind = 0;       // the image's: 0 none, 1 stencil, 2 soft, 3 colour key, 4 explicit
    std::vector<uint8_t> maskHeader;  // explicit and soft masks: header and palette
    std::vector<uint8_t> maskBits;    // their rows, bottom row first
    double decomposed[6] = {};  // CTM: scale x, rotation, shear, scale y, e, f
};

struct HUL_DATA_PATH_OBJ : HUL_DATA_OBJ {
    HUL_DATA_PATH_OBJ() : HUL_DATA_OBJ(HUL_DATA_PATH) {}
    ~HUL_DATA_PATH_OBJ() override { __HULLINE::DestroyHULLineList(lines); }
    __HULLINE* lines = nullptr;
    int32_t fillRule = 1;   // 1 nonzero, 0 even-odd
    int32_t paintRole = 0;  // 3 fill, 2 stroke, 4 both, 0 clip
};

struct HUL_DATA_FUNCTION_INFO {
    int32_t inputs = 0, outputs = 0;
    double domain[16] = {};
    double range[16] = {};
    int32_t startColor[3] = {}, endColor[3] = {};
};

struct HUL_DATA_AXIAL_OBJ : HUL_DATA_OBJ {
    HUL_DATA_AXIAL_OBJ() : HUL_DATA_OBJ(HUL_DATA_AXIAL) {}
    HUL_DATA_FUNCTION_INFO function;
    int32_t extend = 0;  // 2 x start + end
    double start[2] = {}, end[2] = {};
};

struct HUL_DATA_RADIAL_OBJ : HUL_DATA_OBJ {
    HUL_DATA_RADIAL_OBJ() : HUL_DATA_OBJ(HUL_DATA_RADIAL) {}
    HUL_DATA_FUNCTION_INFO function;
    uint8_t extendStart = 0, extendEnd = 0;
    double centre0[2] = {}, centre1[2] = {};
    double radius0 = 0, radius1 = 0;
    double eccentricity = 0, rotation = 0;  // rotation in degrees
};

struct HUL_DATA_MESH_OBJ : HUL_DATA_OBJ {
    HUL_DATA_MESH_OBJ() : HUL_DATA_OBJ(HUL_DATA_MESH) {}
    std::vector<double> vertices;  // flag, x, y, red, green, blue (0..255)
};

struct HUL_DATA_PATTERN_OBJ : HUL_DATA_OBJ {
    HUL_DATA_PATTERN_OBJ() : HUL_DATA_OBJ(HUL_DATA_PATTERN) {}
    double cell[4] = {};    // width, height, XStep, YStep
    double matrix[6] = {};  // four transform values and the translation
    CHULDataObjs objects;
};

struct HUL_DATA_FORM_OBJ : HUL_DATA_OBJ {
    HUL_DATA_FORM_OBJ() : HUL_DATA_OBJ(HUL_DATA_FORM) {}
    CHULDataObjs objects;
    uint8_t flags = 0;
    double decomposed[6] = {};  // form matrix x CTM
};

struct HUL_DATA_SHADING_GROUP_OBJ : HUL_DATA_OBJ {
    HUL_DATA_SHADING_GROUP_OBJ() : HUL_DATA_OBJ(HUL_DATA_SHADING_GROUP) {}
    int32_t objectNumber = 0;
    double value = 0;
    int32_t key = 0;
    bool hasMatrix = false;
    double matrix[6] = {};
    CHULDataObjs objects;
};

struct HUL_DATA_FONT {
    int32_t objectNumber = 0;
    int32_t embedded = 0;
    int32_t fontType = 0;
    int32_t bold = 0;
    int32_t substituted = 0;
    std::u16string baseName, familyName, tagName, name;
    // Fonts not embedded: the installed face that stands in (family, UTF-8
    // file); substituted is set when it is the default face of the font's
    // character set.
    std::u16string substituteFace;
    std::string substituteFile;
    // x 1000, truncated: a composite font's DW, DW2 origin y and DW2
    // displacement (with their defaults); a simple font's one em, 0, 0.
    int32_t sizes[3] = {};
};

// A glyph of the document's font-embedding registry: the first Unicode
// value it showed, its glyph id in the font's program and its name.
struct HUL_DATA_FONT_GLYPH {
    uint32_t unicode = 0;
    int32_t glyphId = 0;
    std::string name;
};

struct HUL_DATA_IMAGEDATA {
    int32_t objectNumber = 0;
    int32_t width = 0, height = 0, bitsPerComponent = 0;
    std::vector<uint8_t> header;  // BITMAPINFOHEADER and palette, when decoded
    std::vector<uint8_t> bits;    // rows padded to 4 bytes, bottom row first
    uint32_t bitsSize = 0;
    int32_t isMask = 0;
};

// A view of a map by object number owned elsewhere; copies share the map.
template <class Record>
class CHULResMapView {
public:
    using Map = std::map<int32_t, Record*>;
    CHULResMapView() = default;
    explicit CHULResMapView(const Map* map) : m_map(map) {}
    int32_t GetCount() const { return m_map ? static_cast<int32_t>(m_map->size()) : 0; }
    const Record* Find(int32_t objectNumber) const
    {
        if (m_map == nullptr)
            return nullptr;
        const auto it = m_map->find(objectNumber);
        return it == m_map->end() ? nullptr : it->second;
    }
    const Map* GetMap() const { return m_map; }

private:
    const Map* m_map = nullptr;
};

class CHULFontResMap : public CHULResMapView<HUL_DATA_FONT> {
public:
    using CHULResMapView::CHULResMapView;
};

class CHULImageResMap : public CHULResMapView<HUL_DATA_IMAGEDATA> {
public:
    using CHULResMapView::CHULResMapView;
};
