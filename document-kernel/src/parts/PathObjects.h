#pragma once
// The one internal form of paths: command codes with their operand counts,
// the record callers read commands into, the path's read interface
// (CastTo 54) and its editing interface on the writer adapter (CastTo 129),
// and the ellipse geometry.
#include <cstdint>

#include "zem/QuirObject.h"

class CFloatMatrix;
class CGeoRect;
class IZemRenderPath;

enum QuirPathCommand : int32_t {
    QUIR_PATH_START = 1,     // S: x, y
    QUIR_PATH_CURRENT = 2,   // M: x, y
    QUIR_PATH_LINE = 3,      // L: x, y
    QUIR_PATH_QUADRATIC = 4, // Q: x1, y1, x2, y2
    QUIR_PATH_CUBIC = 5,     // B: x1, y1, x2, y2, x3, y3
    QUIR_PATH_ARC = 6,       // A: x, y, rx, ry, angle, largeArc, sweep (end point first)
    QUIR_PATH_CLOSE = 7,     // C: 1.0
    QUIR_PATH_RECT = 8,      // R: x, y, width, height
    QUIR_PATH_ELLIPSE = 9,   // E: cx, cy, radius, eccentricity, angle
};

// Operands of each code 0-9.
inline constexpr int32_t PathCommandCount[10] = {0, 2, 2, 2, 4, 6, 7, 1, 4, 5};

struct PathCommandRecord {
    int32_t code;
    double operands[7];  // as many as PathCommandCount gives
};

class IQuirPath : public IQuirObject {
public:
    virtual bool GetFill() = 0;
    virtual bool GetStroke() = 0;
    virtual int32_t GetRule() = 0;
    virtual int32_t GetCommandCount() = 0;
    // 5 when index is not below the count.
    virtual int32_t GetCommand(int32_t index, PathCommandRecord* record) = 0;
};

// Every successful change recomputes the boundary outside an edit batch and
// marks the object changed.
class IQuirPathEditor : public IQuirObject {
public:
    virtual int32_t BeginEdit() = 0;
    virtual int32_t EndEdit() = 0;
    virtual int32_t SetFill(bool fill) = 0;
    virtual int32_t SetStroke(bool stroke) = 0;
    virtual int32_t SetRule(int32_t rule) = 0;
    virtual int32_t Clear() = 0;
    virtual int32_t AddStart(double x, double y) = 0;
    virtual int32_t AddCurrent(double x, double y) = 0;
    virtual int32_t AddClose(bool close) = 0;
    virtual int32_t AddLine(double x, double y) = 0;
    virtual int32_t AddQuadraticBezier(double x1, double y1, double x2, double y2) = 0;
    virtual int32_t AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual int32_t AddArc(double rx, double ry, double angle, bool largeArc, bool sweep, double x, double y) = 0;
    virtual int32_t AddRect(double x0, double y0, double x1, double y1) = 0;
    virtual int32_t AddEllipse(double cx, double cy, double radius, double eccentricity, double angle) = 0;
};

// The five Ellipse operands.
CFloatMatrix EllipseMatrix(const double operands[5]);
void EllipseBounds(const double operands[5], CGeoRect& box);
void AddEllipseToDevicePath(const double operands[5], IZemRenderPath* path, const CFloatMatrix& matrix);
