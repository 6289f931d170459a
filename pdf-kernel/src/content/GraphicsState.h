#pragma once
// CSLState: the graphics state of a content run. The interpreter holds the
// current state; q pushes a clone whose parent is the state saved, Q pops it.
// Every graphic object keeps a Clone (no parent) and draws with it. A state
// holds a reference on its colour spaces, patterns, font, clip list and soft
// mask group, owns its dash array and destroys the states saved below it.
// States come from the pool named "CSLState".
#include <cstddef>
#include <cstdint>

#include "hul/PdfLines.h"
#include "hul/PdfValue.h"

class CPdfColorSpace;
class CPDFFont;
class CSLClipPathList;
class CSLGraphicObject;

// The soft mask of an ExtGState, shared by copies of a state through its use
// count; the last use releases both objects.
struct CSLSoftMaskGroup {
    int32_t uses = 1;
    CSLGraphicObject* group = nullptr;
    CSLGraphicObject* backdrop = nullptr;
};

// Change-mask bits: bit n is 1 << n.
enum CSLStateChange : int32_t {
    STATE_FILL_SPACE = 0,
    STATE_STROKE_SPACE = 1,
    STATE_FILL_COLOR = 2,
    STATE_STROKE_COLOR = 3,
    STATE_FILL_PATTERN = 4,
    STATE_STROKE_PATTERN = 5,
    STATE_DASH_ARRAY = 9,
    STATE_DASH_COUNT = 10,
    STATE_DASH_PHASE = 11,
    STATE_FLATNESS = 12,
    STATE_LINE_JOIN = 13,
    STATE_LINE_CAP = 14,
    STATE_MITER_LIMIT = 15,
    STATE_CLIP = 16,
    STATE_TEXT_FIRST = 17,
    STATE_FONT = 18,
    STATE_TEXT_LAST = 22,
};

class CSLState {
public:
    static void* operator new(size_t size);
    static void operator delete(void* memory);

    CSLState();
    CSLState(int32_t rotation, const double pageBox[4]);
    explicit CSLState(const CSLState* other);
    CSLState(const CSLState&) = delete;
    CSLState& operator=(const CSLState&) = delete;
    virtual ~CSLState();
    virtual int32_t Reserved() { return 0; }

    // A copy from the pool without a parent; null when memory runs out.
    CSLState* Clone() const;
    void Reset(bool full, bool markChanged);
    void ResetTextValues(bool full, bool flag);
    // q: the new current state (null when memory runs out, this kept).
    CSLState* PushState();
    // Q: the state that is current afterwards (this one is destroyed when it
    // had a parent).
    CSLState* PopState();

    void ConcatCTM(double a, double b, double c, double d, double e, double f);
    void SetCTM(double a, double b, double c, double d, double e, double f);
    void SetCTMFromBaseMatrix();
    const double* GetBaseMatrix() const { return baseMatrix; }
    void AddClipPath(const __HULLINE* lines);
    // Sets the blend mode by name (null keeps it) and reports a mode other
    // than Normal through the information callback (code 4).
    void SetBlendMode(const char* name);
    static int32_t BlendModeNumber(const char* name);

    // Setters (each records its change bit and the dirty flag as listed).
    void SetChanged(int32_t bit, bool on);
    void SetFillColorSpace(CPdfColorSpace* space);
    void SetStrokeColorSpace(CPdfColorSpace* space);
    void SetFillColor(const double* components, int32_t count);
    void SetStrokeColor(const double* components, int32_t count);
    void SetFillPattern(CSLGraphicObject* pattern);
    void SetStrokePattern(CSLGraphicObject* pattern);
    void SetFillAlpha(double alpha);
    void SetStrokeAlpha(double alpha);
    void SetLineWidth(double width);
    // Takes ownership of the array (new[]; null with count 0).
    void SetDash(double* array, int32_t count, double phase);
    void SetFlatness(int32_t value);
    void SetLineJoin(int32_t value);
    void SetLineCap(int32_t value);
    void SetMiterLimit(double value);
    void SetFont(CPDFFont* font);
    void SetFontSize(double size) { fontSize = size; }
    void SetLeading(double value) { leading = value; }
    void SetRenderMode(int32_t mode) { renderMode = mode; }
    void SetCharSpacing(double value) { charSpacing = value; }
    void SetWordSpacing(double value) { wordSpacing = value; }

    // Accessors.
    void TransformPoint(double x, double y, double* outX, double* outY) const;
    void TransformVector(double x, double y, double* outX, double* outY) const;
    double TransformLength(double length) const;
    void GetFillColorRGB(double rgb[3]) const;
    void GetStrokeColorRGB(double rgb[3]) const;
    void GetDash(const double** array, int32_t* count, double* phase) const;
    double GetLineWidth() const { return lineWidth; }
    __HULLINE* GetClipPath() const;
    CSLClipPathList* GetClipList() const { return clip; }
    CPDFFont* GetFont() const { return font; }
    int32_t GetAngle() const { return rotation; }
    uint8_t GetInfoFlag() const { return infoFlag; }
    CSLState* Parent() const { return parent; }

    uint32_t changedFlags = 0;
    double ctm[6] = {1, 0, 0, 1, 0, 0};
    double baseMatrix[6] = {1, 0, 0, 1, 0, 0};
    double pageBox[4] = {0, 0, 0, 0};
    int32_t rotation = 0;
    uint8_t patternCellFlag = 0;
    uint8_t glyphFlag = 0;
    uint8_t infoFlag = 0;  // set when the data objects carry graphics information
    CPdfColorSpace* fillColorSpace = nullptr;
    CPdfColorSpace* strokeColorSpace = nullptr;
    double fillColor[8] = {};
    double strokeColor[8] = {};
    CSLGraphicObject* fillPattern = nullptr;
    CSLGraphicObject* strokePattern = nullptr;
    double fillAlpha = 1.0;
    double strokeAlpha = 1.0;
    double lineWidth = 1.0;
    double* dashArray = nullptr;
    int32_t dashCount = 0;
    double dashPhase = 0;
    int32_t flatness = 0;
    int32_t lineJoin = 0;
    int32_t lineCap = 0;
    double miterLimit = 10.0;
    CSLClipPathList* clip = nullptr;
    double rect[4] = {0, 0, 0, 0};  // the rectangle the state reports for its object
    double leading = 0;
    CPDFFont* font = nullptr;
    double fontSize = 1.0;
    int32_t renderMode = 0;
    double charSpacing = 0;
    double wordSpacing = 0;
    uint8_t textKnockout = 0;
    uint8_t alphaIsShape = 0;
    int32_t blendMode = 0;
    CHULObjectHandle softMask;
    CSLSoftMaskGroup* softMaskGroup = nullptr;
    uint8_t dirty = 1;

private:
    void InitFromRotation(int32_t angle, const double box[4]);
    void Touch(int32_t bit);

    CSLState* parent = nullptr;
};

// Drops one use of the group, releasing its objects at the last.
void ReleaseSoftMaskGroup(CSLSoftMaskGroup* group);
