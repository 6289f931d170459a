#pragma once
// IQOBPath: a vector shape resource (kind 6): segments (start, move, line,
// quadratic and cubic curves, elliptical arcs, rectangles, E segments,
// close) with stroke and fill flags and a fill rule. From version 1.1 the
// geometry is written as one abbreviated text ("AbbreviatedData"), in 1.0
// as one element per segment. Written as a "Path" element of the group
// "Paths".
//
// A path can hand its segments to the document's swap store while the book
// is built; while swapped out its segment operations do nothing.
//
// IQOBAreaPath: the outline of an action's active area: a start point and
// line, curve and arc segments, always written in the element form. Owned
// by the action that made it.
//
// Paths are made and owned by the document's object factory. Nothing is
// checked when set; a save checks.
#include <cstdint>

#include "qob/objects/GraphicUnit.h"

// Fill rules of IQOBPath::SetRule.
enum QOBPathRule : int32_t {
    QOB_RULE_DEFAULT = 1,
    QOB_RULE_EVEN_ODD = 2,
};

class IQOBPath : public IQOBGraphicUnit
{
public:
    virtual void SetFill(bool fill) = 0;      // false by default
    virtual void SetStroke(bool stroke) = 0;  // true by default
    virtual void SetRule(int32_t rule) = 0;
    virtual void AddStart(double x, double y) = 0;
    // Writes "C" only when the flag is set.
    virtual void AddClose(bool close) = 0;
    virtual void AddMove(double x, double y) = 0;
    virtual void AddLine(double x, double y) = 0;
    virtual void AddQuadraticBezier(double x1, double y1, double x2, double y2) = 0;
    virtual void AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void AddArc(double width, double height, double rotation, bool largeArc, bool sweep, double endX,
                        double endY) = 0;
    // Width and height must be positive when written.
    virtual void AddRect(double x, double y, double width, double height) = 0;
    virtual void AddESegment(double e1, double e2, double e3, double e4, double e5) = 0;
    // Group "Paths", element "Path".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

class IQOBAreaPath
{
public:
    virtual void SetStart(double x, double y) = 0;
    virtual void AddLine(double x, double y) = 0;
    virtual void AddQuadraticBezier(double x1, double y1, double x2, double y2) = 0;
    virtual void AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3) = 0;
    virtual void AddArc(double width, double height, double rotation, bool largeArc, bool sweep, double endX,
                        double endY) = 0;
    virtual ~IQOBAreaPath() = default;
    // Writes "Start" and the segments into the open area element; arcs are
    // left out in subset A. 0 or a code.
    virtual int32_t WriteAreaPath(IXmlWriter* writer, int32_t subset) = 0;
};
