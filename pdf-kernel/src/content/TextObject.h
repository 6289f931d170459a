#pragma once
// CSLTextObject: a text object of a content run (kind 0). It holds the text
// state in force (text matrix, spacings, scaling, leading, rise, render mode,
// font and size), the current point and, for drawing runs, the queue of
// strings shown. A string is queued with the point it starts at, so drawing
// does not depend on the order in which objects are drawn. Type 3 strings
// are not queued: they go to the glyph-procedure hook.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "hul/PdfFont.h"
#include "render/HULRenderDevice.h"

class CPdfContentContext;
class CPdfContentResources;

// Per-glyph paint record: code, Unicode text, glyph name and origin.
struct CPdfPaintInfo {
    uint32_t code = 0;
    char32_t unicode[8] = {};
    int32_t unicodeCount = 0;
    int32_t glyphId = -1;
    std::string name;
    double x = 0, y = 0;  // glyph origin (page space, text space for Type 3)
};

// What a drawing device needs to know of the font of a text object.
struct CPdfFontInfo {
    std::u16string name;
    uint32_t flags = 0;
    int32_t embedded = 0;
    int32_t fontFileObjNum = -1;
    int32_t bold = 0;
    double fill[3] = {};
    float horizontalScale = 1, verticalScale = 1;
    float skewX = 0, skewY = 0;
    double scaledSize = 1;  // fontSize x horizScale
    double fontSize = 1;
};

// Glyph outlines collected for a text clip, in device space.
struct CSLTextClip {
    std::unique_ptr<IHULRenderPath> path;
};

// One queued string: the TJ number before it and the point it starts at.
struct CSLTextString {
    double adjustment = 0;
    double startX = 0, startY = 0;
    std::string bytes;
};

// One placed glyph: the decoder's answer and where the glyph goes.
struct CSLPlacedGlyph {
    PdfDecodedChar decoded;
    double wx = 0, wy = 0, vx = 0, vy = 0;  // size 1, text space
    double dx = 0, dy = 0;                  // displacement (text matrix applied)
    double ox = 0, oy = 0;                  // origin offset (text matrix applied)
    double userX = 0, userY = 0;            // origin in user space
};

class CSLTextObject final : public CSLGraphicObject {
public:
    CSLTextObject() = default;
    ~CSLTextObject() override;

    int32_t GetKind() override { return GRAPHIC_TEXT; }
    void Draw(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4], void* pass,
              CSLState* state, bool maskFlag, bool passFlag) override;
    void GetBoundingBox(double box[4]) override;
    using CSLGraphicObject::GetLocalBox;
    // The text's rectangle (x0, y0 top, x1, y1 bottom): through the state's
    // matrix when a state is given, else in user space and kept.
    void GetLocalBox(double box[4], const CSLState* state);

    // State copy from another text object of the same block.
    void CopyTextState(const CSLTextObject* other);
    // Font and size; the Type 3 flag follows the font.
    void SetFont(CPDFFont* font, double size);
    CPDFFont* GetFont() const { return m_font; }
    double GetFontSize() const { return fontSize; }
    bool IsVertical() const;
    // Text matrix, line start and current point.
    void SetTextMatrix(double a, double b, double c, double d, double e, double f);
    void SetLineStart(double x, double y);
    void MoveLineStart(double tx, double ty) { SetLineStart(lineStartX + tx, lineStartY + ty); }
    // Text matrix applied to a point (with translation) or a vector (without).
    void ApplyToPoint(double x, double y, double* outX, double* outY) const;
    void ApplyToVector(double x, double y, double* outX, double* outY) const;
    // Moves the current point by the text-matrix image of (value, 0), or
    // (0, value) when vertical.
    void ApplyAdjustment(double value, bool vertical);
    void Advance(double dx, double dy)
    {
        positionX += dx;
        positionY += dy;
    }
    void SetAppliesClip(bool applies) { appliesClip = applies ? 1 : 0; }
    void End() { ended = 1; }

    // Queues a string (drawing runs) starting at the current point and moves
    // the point past it; Type 3 strings go to the glyph-procedure hook.
    void ShowString(const uint8_t* bytes, int32_t length, const CSLState* state, double adjustment);
    // Decodes the glyph at bytes and places it from the current point (every
    // field of glyph set); returns the bytes used, 0 at the end or without a
    // font. The point is not moved.
    int32_t PlaceGlyph(const uint8_t* bytes, int32_t remaining, CSLPlacedGlyph* glyph) const;
    // Places every glyph of bytes from the current point and calls
    // visit(CSLPlacedGlyph&) before the point moves past it (by the glyph's
    // displacement as visit leaves it); answers the bytes walked.
    template <class Visit> int32_t WalkGlyphs(const uint8_t* bytes, int32_t length, Visit&& visit)
    {
        int32_t offset = 0;
        CSLPlacedGlyph glyph;  // PlaceGlyph sets every field
        while (offset < length) {
            const int32_t used = PlaceGlyph(bytes + offset, length - offset, &glyph);
            if (used <= 0)
                break;
            offset += used;
            visit(glyph);
            Advance(glyph.dx, glyph.dy);
        }
        return offset;
    }
    // WalkGlyphs over the queue, each string from where it started; the
    // current point is kept.
    template <class Visit> void WalkQueuedGlyphs(Visit&& visit)
    {
        const double savedX = positionX, savedY = positionY;
        for (const CSLTextString& string : m_strings) {
            positionX = string.startX;
            positionY = string.startY;
            WalkGlyphs(reinterpret_cast<const uint8_t*>(string.bytes.data()), static_cast<int32_t>(string.bytes.size()),
                       visit);
        }
        positionX = savedX;
        positionY = savedY;
    }
    // PlaceGlyph, the paint record (origin mapped by the state's matrix
    // unless the font runs glyph procedures) and the point moved.
    int32_t DecodeGlyph(const CSLState* state, const uint8_t* bytes, int32_t remaining, CPdfPaintInfo* paint,
                        std::string* fontName);
    void GetFontInfo(const CSLState* state, CPdfFontInfo* info) const;
    // Linear part of the text matrix times that of the state's matrix.
    void GetTextScale(const CSLState* state, double out[4]) const;
    // Length of fontSize x (c, d) of the text matrix mapped by the state's matrix.
    double GetTransformedFontSize(const CSLState* state) const;
    // Maps a paint record's origin by a matrix.
    static void MapPaintOrigin(CPdfPaintInfo* paint, const double matrix[6])
    {
        const double x = paint->x, y = paint->y;
        paint->x = matrix[0] * x + matrix[2] * y + matrix[4];
        paint->y = matrix[1] * x + matrix[3] * y + matrix[5];
    }
    // Folds a decomposed device matrix into the info's scales.
    static void FoldDeviceMatrix(CPdfFontInfo* info, double scaleX, double skewX, double skewY, double scaleY);
    // True when the Unicode value or code makes a glyph CJK for the GB-to-Big5 option.
    bool IsCJKGlyph(char32_t unicode, uint32_t code) const
    {
        return noBig5 == 0 && ((unicode >= 19968 && unicode <= 58368) || code >= 4096);
    }
    static bool IsNonSymbolFontName(const std::string& name);

    const std::vector<CSLTextString>& Strings() const { return m_strings; }
    // The glyph outlines of clipping render modes, shared by the text
    // objects of one block; the object that ends the block installs them.
    std::shared_ptr<CSLTextClip> GetClip() const { return m_clip; }
    void SetClip(std::shared_ptr<CSLTextClip> clip) { m_clip = std::move(clip); }
    void Bind(CPdfContentContext* context) { SetOwner(context); }

    // Runs the glyph procedures of a Type 3 string from the current point
    // (kept) into the glyph items; false without a Type 3 font or a context
    // to run in.
    bool RunType3Glyphs(const CSLState* state, const uint8_t* bytes, int32_t length);
    // The items the glyph procedures drew, each with its own state (owned).
    const std::vector<CSLDisplayItem>& GlyphItems() const { return m_glyphItems; }

    double textMatrix[6] = {1, 0, 0, 1, 0, 0};
    double charSpacing = 0;
    double wordSpacing = 0;
    double horizScale = 1.0;
    double leading = 0;
    double fontSize = 1.0;
    int32_t renderMode = 0;
    double rise = 0;
    double lineStartX = 0, lineStartY = 0;
    double positionX = 0, positionY = 0;
    uint8_t recomputePosition = 0;
    uint8_t pendingAdjustFlag = 0;
    double pendingAdjust = 0;
    uint8_t runsGlyphProcs = 0;
    // The collector of a data run while it shows a string: Type 3 glyphs
    // are collected there as glyph groups (not drawn; not owned).
    CPdfContentResources* dataCollector = nullptr;
    uint8_t appliesClip = 0;
    uint8_t noBig5 = 0;
    uint8_t ended = 0;

private:
    void DrawGlyphRun(IHULRenderDevice* device, void* context, const double matrix[6], const double area[4],
                      CSLState* state, bool maskFlag, bool passFlag);

    CPDFFont* m_font = nullptr;
    std::shared_ptr<CSLTextClip> m_clip;
    void AddGlyphItem(CSLGraphicObject* object, CSLState* state);
    void ReleaseGlyphItems();

    std::vector<CSLTextString> m_strings;
    std::vector<CSLDisplayItem> m_glyphItems;
    double m_bbox[4] = {};
    bool m_bboxValid = false;
};

// The glyph-procedure hook of Type 3 strings, called with the point at the
// string's start: the interpreter that runs glyph procedures sets it; without
// one a Type 3 string only advances the point.
using CSLType3GlyphHook = void (*)(CSLTextObject* text, const uint8_t* bytes, int32_t length, const CSLState* state);
void SetType3GlyphHook(CSLType3GlyphHook hook);
