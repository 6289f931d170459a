/*
 * Records an area's outline as a start point and a flat list of fixed-size entries. A segment's
 * first entry carries its kind, and kSegContinue entries hold the values that do not fit, so a
 * reader must take them together.
 */
#include <new>

#include "objects/PathObject.h"

void CQOBAreaPath::Append(std::initializer_list<PathSegment> entries)
{
    try {
        // The entries of one segment go in with a single insert; if memory runs out, the whole
        // segment is dropped without notice.
        m_segments.insert(m_segments.end(), entries);
    } catch (const std::bad_alloc&) {
    }
}

void CQOBAreaPath::SetStart(double x, double y)
{
    m_startX = x;
    m_startY = y;
}

void CQOBAreaPath::AddLine(double x, double y)
{
    Append({{kSegLine, x, y}});
}

void CQOBAreaPath::AddQuadraticBezier(double x1, double y1, double x2, double y2)
{
    Append({{kSegQuad, x1, y1}, {kSegContinue, x2, y2}});
}

void CQOBAreaPath::AddCubicBezier(double x1, double y1, double x2, double y2, double x3, double y3)
{
    Append({{kSegCubic, x1, y1}, {kSegContinue, x2, y2}, {kSegContinue, x3, y3}});
}

void CQOBAreaPath::AddArc(double width, double height, double rotation, bool largeArc, bool sweep, double endX,
                          double endY)
{
    // The end point comes first, ahead of the size. Width 10, height 5, rotation 30, large and not
    // swept give (endX, endY), (10, 5), (1, 0), (30, 0).
    Append({{kSegArc, endX, endY},
            {kSegContinue, width, height},
            {kSegContinue, largeArc ? 1.0 : 0.0, sweep ? 1.0 : 0.0},
            {kSegContinue, rotation, 0.0}});
}

IQOBAreaPath* CreateAreaPath()
{
    return new (std::nothrow) CQOBAreaPath;
}
