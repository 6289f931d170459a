// The shading resources' setters.
#include "objects/ShadingObjects.h"

#include "base/WideString.h"

// Both colours start as RGB black, so a shading whose colours were not set still has values to
// write.
CQOBAxialShd::CQOBAxialShd() : TShadingResource(QOB_KIND_AXIAL_SHADING)
{
    m_startColor.SetRGB(0, 0, 0);
    m_endColor.SetRGB(0, 0, 0);
}

// Points are stored and later written without a check; an unset one stays at (0, 0).
void CQOBAxialShd::SetStartPoint(double x, double y)
{
    m_start[0] = x;
    m_start[1] = y;
}

void CQOBAxialShd::SetEndPoint(double x, double y)
{
    m_end[0] = x;
    m_end[1] = y;
}

// The argument types and their number choose the colour model: five doubles are alpha and CMYK,
// four doubles CMYK, four integers alpha and RGB, three integers RGB. Integer literals therefore
// matter: (0, 0, 0, 1) means alpha 0 and blue 1, while (0.0, 0.0, 0.0, 1.0) means full black ink.
void CQOBAxialShd::SetStartColor(double alpha, double c, double m, double y, double k)
{
    m_startColor.SetACMYK(alpha, c, m, y, k);
}

void CQOBAxialShd::SetStartColor(double c, double m, double y, double k)
{
    m_startColor.SetCMYK(c, m, y, k);
}

void CQOBAxialShd::SetStartColor(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    m_startColor.SetARGB(alpha, red, green, blue);
}

void CQOBAxialShd::SetStartColor(int32_t red, int32_t green, int32_t blue)
{
    m_startColor.SetRGB(red, green, blue);
}

// The same overload rules hold as for the start colour. Nothing ties the two together, so one end
// may be CMYK and the other RGB.
void CQOBAxialShd::SetEndColor(double alpha, double c, double m, double y, double k)
{
    m_endColor.SetACMYK(alpha, c, m, y, k);
}

void CQOBAxialShd::SetEndColor(double c, double m, double y, double k)
{
    m_endColor.SetCMYK(c, m, y, k);
}

void CQOBAxialShd::SetEndColor(int32_t alpha, int32_t red, int32_t green, int32_t blue)
{
    m_endColor.SetARGB(alpha, red, green, blue);
}

void CQOBAxialShd::SetEndColor(int32_t red, int32_t green, int32_t blue)
{
    m_endColor.SetRGB(red, green, blue);
}

void CQOBAxialShd::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Shadings";
    element = u"AxialShd";
}

int32_t CQOBAxialShd::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteAxialShdElement(writer, this, subset, version);
}

void CQOBRadialShd::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Shadings";
    element = u"RadialShd";
}

int32_t CQOBRadialShd::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteRadialShdElement(writer, this, subset, version);
}

// The black preset does not make a corner count as set: the writer still refuses a triangle with a
// corner that was not given.
CQOBTriShd::CQOBTriShd() : TShadingResource(QOB_KIND_TRIANGLE_SHADING)
{
    for (CQuirValueArray& color : m_colors)
        color.SetRGB(0, 0, 0);
}

// Corners are numbered from 1, the arrays from 0, so corner 3 uses index 2. A bad number changes
// nothing, and the callers then drop the colour too. Giving a corner again replaces its point and
// colour.
CQuirValueArray* CQOBTriShd::Corner(double x, double y, int32_t corner)
{
    if (corner < 1 || corner > 3)
        return nullptr;
    m_points[corner - 1][0] = x;
    m_points[corner - 1][1] = y;
    m_set[corner - 1] = true;
    return &m_colors[corner - 1];
}

void CQOBTriShd::SetPointInfo(double x, double y, double alpha, double c, double m, double yellow, double k,
                              int32_t corner)
{
    if (CQuirValueArray* color = Corner(x, y, corner))
        color->SetACMYK(alpha, c, m, yellow, k);
}

// This overload and the one with alpha and RGB both take seven arguments, so the type of the four
// colour values alone separates them: 0.0 selects ink, 0 selects alpha and RGB.
void CQOBTriShd::SetPointInfo(double x, double y, double c, double m, double yellow, double k, int32_t corner)
{
    if (CQuirValueArray* color = Corner(x, y, corner))
        color->SetCMYK(c, m, yellow, k);
}

void CQOBTriShd::SetPointInfo(double x, double y, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                              int32_t corner)
{
    if (CQuirValueArray* color = Corner(x, y, corner))
        color->SetARGB(alpha, red, green, blue);
}

void CQOBTriShd::SetPointInfo(double x, double y, int32_t red, int32_t green, int32_t blue, int32_t corner)
{
    if (CQuirValueArray* color = Corner(x, y, corner))
        color->SetRGB(red, green, blue);
}

void CQOBTriShd::GetElementNames(CWideString& group, CWideString& element)
{
    group = u"Shadings";
    element = u"TriShd";
}

int32_t CQOBTriShd::WriteElement(IXmlWriter* writer, int32_t subset, int32_t version)
{
    return WriteTriShdElement(writer, this, subset, version);
}
