/*
 * Shifts, flips and scales coordinates by the values SetFrame stored, and separately tracks the
 * current point, start and last delta of a path.
 */
#include "core/CoordConverter.h"

void CCoordConverter::SetFrame(double pageHeight, double offsetX, double offsetY, double scale)
{
    m_pageHeight = pageHeight;
    m_offsetX = offsetX;
    m_offsetY = offsetY;
    m_scale = scale;
}

void CCoordConverter::ConvertPoint(double& x, double& y) const
{
    x += m_offsetX;
    y += m_offsetY;
    // The flip follows the offset and precedes the scale, so the page height is in unscaled units:
    // height 100, offset 5, scale 2 take y 10 to 15, 85, then 170.
    if (m_pageHeight > 0.0)
        y = m_pageHeight - y;
    x *= m_scale;
    y *= m_scale;
}

void CCoordConverter::ConvertRect(double rect[4]) const
{
    ConvertPoint(rect[0], rect[1]);
    ConvertPoint(rect[2], rect[3]);
}

void CCoordConverter::Step(int kind, double x, double y, bool setStart)
{
    if (kind == 6) {
        // Taken before the current point is overwritten below.
        m_deltaX = m_startX - m_currentX;
        m_deltaY = m_startY - m_currentY;
        m_currentX = m_startX;
        m_currentY = m_startY;
    } else {
        if (kind == 1) {
            m_deltaX = x - m_currentX;
            m_deltaY = y - m_currentY;
            m_currentX = x;
            m_currentY = y;
        }
        if (kind == 0 || kind == 5) {
            m_deltaX = 0.0;
            m_deltaY = 0.0;
            if (setStart) {
                m_startX = x;
                m_startY = y;
            }
        }
    }
    m_kind = kind;
}
