#pragma once
// CCoordConverter: maps points of the layout-analysis interpreter into the
// output page (offset, optional flip against the page height, scale), and
// keeps a path cursor while a path is walked.
class CCoordConverter
{
public:
    virtual ~CCoordConverter() = default;

    void SetFrame(double pageHeight, double offsetX, double offsetY, double scale);
    // x += offsetX, y += offsetY; with a page height above 0, y = height - y;
    // both times the scale.
    void ConvertPoint(double& x, double& y) const;
    // ConvertPoint on both corners (left, top, right, bottom).
    void ConvertRect(double rect[4]) const;

    // Path cursor. Kind 6 closes: the delta becomes start - current and the
    // current point returns to the start. Kind 1 sets the delta to
    // (x, y) - current and moves there. Kinds 0 and 5 clear the delta and,
    // with setStart, make (x, y) the start. The kind is kept.
    void Step(int kind, double x, double y, bool setStart);

    int Kind() const { return m_kind; }
    double CurrentX() const { return m_currentX; }
    double CurrentY() const { return m_currentY; }
    double StartX() const { return m_startX; }
    double StartY() const { return m_startY; }
    double DeltaX() const { return m_deltaX; }
    double DeltaY() const { return m_deltaY; }

private:
    double m_pageHeight = 0.0;
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    double m_scale = 1.0;
    int m_kind = 0;
    double m_currentX = 0.0, m_currentY = 0.0;
    double m_startX = 0.0, m_startY = 0.0;
    double m_deltaX = 0.0, m_deltaY = 0.0;
};
