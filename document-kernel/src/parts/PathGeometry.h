#pragma once
// The compiled form of a path unit and its geometry: compiling the element
// list or the AbbreviatedData text into command codes and operands, the
// append rules, the walk over the commands, the arc's centre form, the
// bounding box and the replay into a device path. Diagnostics go to the
// path's file context (none without one).
#include <cstdint>

#include "base/FloatMatrix.h"
#include "base/GeoRect.h"
#include "parts/PathObjects.h"

class CQuirDrawParam;
class CQuirPath;

// Builds the compiled form once (a failure is not retried): 0, or 1060
// (no command), 1061 (no start), 1062 (text does not parse).
int32_t CompilePath(CQuirPath& path);

// Each append compiles first. 1063 for a Rect without extent, 1064 for an
// Ellipse radius <= 0 (1065 only reported: eccentricity outside 0..1 is 0).
int32_t AppendPathStart(CQuirPath& path, double x, double y);
int32_t AppendPathMove(CQuirPath& path, double x, double y);
int32_t AppendPathLine(CQuirPath& path, double x, double y);
int32_t AppendPathQuadratic(CQuirPath& path, double x1, double y1, double x2, double y2);
int32_t AppendPathCubic(CQuirPath& path, double x1, double y1, double x2, double y2, double x3, double y3);
int32_t AppendPathArc(CQuirPath& path, double x, double y, double rx, double ry, double angle, bool largeArc,
                      bool sweep);
int32_t AppendPathClose(CQuirPath& path, bool close);
int32_t AppendPathRect(CQuirPath& path, double x, double y, double width, double height);
int32_t AppendPathEllipse(CQuirPath& path, double cx, double cy, double radius, double eccentricity, double angle);

// Walks the compiled commands with the current point before each command.
class CQuirPathIterator {
public:
    explicit CQuirPathIterator(const CQuirPath& path);
    bool AtEnd() const;
    // The code, its operands and the current point before it; the current
    // point then moves to the command's end.
    int32_t Current(const double** operands, CGeoPoint* before);
    void Next();

private:
    const CQuirPath& m_path;
    size_t m_command = 0;
    size_t m_operand = 0;
    CGeoPoint m_point{0.0, 0.0};
};

// An Arc command in centre form (derived from its end points on first need).
struct QuirArcGeometry {
    double endX = 0.0, endY = 0.0;
    double rx = 0.0, ry = 0.0;
    double rotation = 0.0;  // degrees
    bool largeArc = false;
    bool sweep = false;
    bool computed = false;
    double startAngle = 0.0;  // radians
    double sweepAngle = 0.0;  // radians, signed
    CFloatMatrix matrix;      // rotation, then translation to the centre

    // From the seven Arc operands (end point first).
    explicit QuirArcGeometry(const double* operands);
    void ComputeCenter(double x1, double y1);
    void AddToBounds(CGeoRect& box, double x1, double y1);
    void AddToDevicePath(double x1, double y1, const CFloatMatrix& m, IZemRenderPath* path);
};

// The box of the commands (control points included), widened by half the
// draw parameter's line width; false without commands.
bool GetPathBounds(CQuirPath& path, const CQuirDrawParam* drawParam, CGeoRect& box);
// Replays the commands under the matrix; 1 for a null device path or no commands.
int32_t BuildDevicePath(CQuirPath& path, const CFloatMatrix& matrix, IZemRenderPath* devicePath);
