/*
 * Keeps the parameters of the three shadings from the setters until they are written.
 * TShadingResource sits between each class and the graphic part and remembers the colour space and
 * function by ID. Map, extend, eccentricity and angle are stored as given; limits on them are
 * applied when WriteElement passes the object to its writer function. Those functions are friends
 * because the private fields have no getters.
 */
#pragma once
// The shading resources: CQOBAxialShd (kind 9), CQOBRadialShd (kind 10) and
// CQOBTriShd (kind 11). TShadingResource<Interface> is their shading part:
// the graphic part (TGraphicResource) plus the IDs of the colour space and
// the function, and the writers of what all shadings share.
#include "base/ValueArray.h"
#include "objects/GraphicResource.h"
#include "qob/objects/ColorSpace.h"
#include "qob/objects/Pattern.h"
#include "qob/objects/Shading.h"

// The interface is a template argument so that one set of overrides serves all three shading
// interfaces.
template <class Interface>
class TShadingResource : public TGraphicResource<Interface>
{
public:
    // The ID is read now and the pointer is not kept, so the colour space must already have its
    // ID. Null resets to 0, which makes writing fail with kNoColorSpace.
    void SetColorSpace(IQOBColorSpace* colorSpace) override
    {
        m_colorSpaceId = colorSpace != nullptr ? colorSpace->GetID() : 0;
    }
    // Unlike the colour space, the function is optional: at ID 0 the writer leaves out the element
    // and still succeeds.
    void SetFunction(IQOBFunction* function) override { m_functionId = function != nullptr ? function->GetID() : 0; }
    // The call needs "this->" because the base class depends on the template argument, and an
    // unqualified name would not be looked up there.
    bool WritesAlone() override { return this->PartWritesAlone(); }

    int32_t GetColorSpaceId() const { return m_colorSpaceId; }
    int32_t GetFunctionId() const { return m_functionId; }

protected:
    explicit TShadingResource(int32_t kind) : TGraphicResource<Interface>(kind) {}

private:
    int32_t m_colorSpaceId = 0;
    int32_t m_functionId = 0;
};

// Map type and map unit of the axial and radial shadings.
struct ShadingMap {
    // With QOB_MAP_NONE the writer ignores the unit, whatever it holds.
    int32_t type = QOB_MAP_NONE;
    // A value within kTolerance of 0 counts as not given; any other negative value is an error
    // once a map type is set.
    double unit = 0.0;
};

class CQOBAxialShd final : public TShadingResource<IQOBAxialShd>
{
public:
    CQOBAxialShd();

    void SetMapType(int32_t type) override { m_map.type = type; }
    void SetMapUnit(double unit) override { m_map.unit = unit; }
    void SetExtend(int32_t extend) override { m_extend = extend; }
    void SetStartPoint(double x, double y) override;
    void SetEndPoint(double x, double y) override;
    void SetStartColor(double alpha, double c, double m, double y, double k) override;
    void SetStartColor(double c, double m, double y, double k) override;
    void SetStartColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
    void SetStartColor(int32_t red, int32_t green, int32_t blue) override;
    void SetEndColor(double alpha, double c, double m, double y, double k) override;
    void SetEndColor(double c, double m, double y, double k) override;
    void SetEndColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) override;
    void SetEndColor(int32_t red, int32_t green, int32_t blue) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

private:
    friend int32_t WriteAxialShdElement(IXmlWriter* writer, CQOBAxialShd* shading, int32_t subset, int32_t version);

    ShadingMap m_map;
    // 0 writes no attribute, 1 to 3 are written, and other values give kBadExtend.
    int32_t m_extend = 0;
    double m_start[2] = {0, 0};
    double m_end[2] = {0, 0};
    CQuirValueArray m_startColor;
    CQuirValueArray m_endColor;
};

class CQOBRadialShd final : public TShadingResource<IQOBRadialShd>
{
public:
    CQOBRadialShd() : TShadingResource(QOB_KIND_RADIAL_SHADING) {}

    void SetMapType(int32_t type) override { m_map.type = type; }
    void SetMapUnit(double unit) override { m_map.unit = unit; }
    void SetEccentricity(double eccentricity) override { m_eccentricity = eccentricity; }
    void SetAngle(double angle) override { m_angle = angle; }
    // Copies the ellipse, so the caller's object need not outlive the call.
    void SetStartEllipse(const ShadingEllipse& ellipse) override { m_ellipses[0] = ellipse; }
    void SetEndEllipse(const ShadingEllipse& ellipse) override { m_ellipses[1] = ellipse; }
    void GetElementNames(CWideString& group, CWideString& element) override;
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

private:
    friend int32_t WriteRadialShdElement(IXmlWriter* writer, CQOBRadialShd* shading, int32_t subset,
                                         int32_t version);

    ShadingMap m_map;
    // Near 0 it is left out of the output; otherwise it must lie above 0 and not exceed 1 by more
    // than the tolerance.
    double m_eccentricity = 0.0;
    // Has no range check; a value near 0 is left out.
    double m_angle = 0.0;
    // Index 0 is the start ellipse and index 1 the end, and they are written in that order.
    ShadingEllipse m_ellipses[2] = {};
};

class CQOBTriShd final : public TShadingResource<IQOBTriShd>
{
public:
    CQOBTriShd();

    void SetPointInfo(double x, double y, double alpha, double c, double m, double yellow, double k,
                      int32_t corner) override;
    void SetPointInfo(double x, double y, double c, double m, double yellow, double k, int32_t corner) override;
    void SetPointInfo(double x, double y, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                      int32_t corner) override;
    void SetPointInfo(double x, double y, int32_t red, int32_t green, int32_t blue, int32_t corner) override;
    void GetElementNames(CWideString& group, CWideString& element) override;
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

private:
    friend int32_t WriteTriShdElement(IXmlWriter* writer, CQOBTriShd* shading, int32_t subset, int32_t version);
    // The corner's colour after storing the point and marking it set; null
    // for a corner number outside 1..3.
    CQuirValueArray* Corner(double x, double y, int32_t corner);

    // Corner n sits at index n - 1 in all three arrays, which must stay in step: corner 2 uses
    // m_points[1], m_colors[1] and m_set[1].
    double m_points[3][2] = {};
    CQuirValueArray m_colors[3];
    // Tells a corner placed at (0, 0) from one that was not given; all three must be true for the
    // triangle to be written.
    bool m_set[3] = {false, false, false};
};

// Fill an open "AxialShd", "RadialShd" or "TriShd" element.
int32_t WriteAxialShdElement(IXmlWriter* writer, CQOBAxialShd* shading, int32_t subset, int32_t version);
int32_t WriteRadialShdElement(IXmlWriter* writer, CQOBRadialShd* shading, int32_t subset, int32_t version);
int32_t WriteTriShdElement(IXmlWriter* writer, CQOBTriShd* shading, int32_t subset, int32_t version);
