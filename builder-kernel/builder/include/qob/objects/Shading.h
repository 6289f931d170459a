#pragma once
// Shadings: resources that fill an area with a colour gradient.
// IQOBAxialShd (kind 9) runs along a line between two points, IQOBRadialShd
// (kind 10) between two ellipses, IQOBTriShd (kind 11) over a triangle with
// a colour at each corner. Each names a colour space (required) and,
// optionally, a function by ID, and is written as an "AxialShd",
// "RadialShd" or "TriShd" element of the group "Shadings".
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the values.
#include <cstdint>

#include "qob/objects/GraphicUnit.h"

class IQOBFunction;

// Map types of SetMapType.
enum QOBShadingMapType : int32_t {
    QOB_MAP_NONE = 0,
    QOB_MAP_REPEAT = 1,
    QOB_MAP_REFLECT = 2,
};

// One ellipse of a radial shading, copied whole. The colour is written as
// given, without clamping.
struct ShadingEllipse {
    double centerX;
    double centerY;
    double radius;
    bool extend;
    int32_t red;
    int32_t green;
    int32_t blue;
};

// The part every shading begins its interface with.
class IQOBShading : public IQOBGraphicUnit
{
public:
    // Keeps the colour space's ID (0 for null); a save requires one.
    virtual void SetColorSpace(IQOBColorSpace* colorSpace) = 0;
    // Keeps the function's ID (0 for null); written outside subset A only.
    virtual void SetFunction(IQOBFunction* function) = 0;
};

class IQOBAxialShd : public IQOBShading
{
public:
    virtual void SetMapType(int32_t type) = 0;
    // Positive when the map type is Repeat or Reflect; near 0 is not written.
    virtual void SetMapUnit(double unit) = 0;
    // 0 (none) to 3.
    virtual void SetExtend(int32_t extend) = 0;
    virtual void SetStartPoint(double x, double y) = 0;
    virtual void SetEndPoint(double x, double y) = 0;
    // Colours: alpha and CMYK (reals), CMYK (reals), ARGB (integers), RGB
    // (integers); black until set.
    virtual void SetStartColor(double alpha, double c, double m, double y, double k) = 0;
    virtual void SetStartColor(double c, double m, double y, double k) = 0;
    virtual void SetStartColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetStartColor(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetEndColor(double alpha, double c, double m, double y, double k) = 0;
    virtual void SetEndColor(double c, double m, double y, double k) = 0;
    virtual void SetEndColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetEndColor(int32_t red, int32_t green, int32_t blue) = 0;
    // Group "Shadings", element "AxialShd".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

class IQOBRadialShd : public IQOBShading
{
public:
    virtual void SetMapType(int32_t type) = 0;
    virtual void SetMapUnit(double unit) = 0;
    // Above 0 and up to 1; near 0 is not written.
    virtual void SetEccentricity(double eccentricity) = 0;
    virtual void SetAngle(double angle) = 0;
    virtual void SetStartEllipse(const ShadingEllipse& ellipse) = 0;
    virtual void SetEndEllipse(const ShadingEllipse& ellipse) = 0;
    // Group "Shadings", element "RadialShd".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

class IQOBTriShd : public IQOBShading
{
public:
    // Corner `corner` (1..3; others are ignored): its position and colour in
    // one of the four colour forms. A save requires all three corners.
    virtual void SetPointInfo(double x, double y, double alpha, double c, double m, double yellow, double k,
                              int32_t corner) = 0;
    virtual void SetPointInfo(double x, double y, double c, double m, double yellow, double k, int32_t corner) = 0;
    virtual void SetPointInfo(double x, double y, int32_t alpha, int32_t red, int32_t green, int32_t blue,
                              int32_t corner) = 0;
    virtual void SetPointInfo(double x, double y, int32_t red, int32_t green, int32_t blue, int32_t corner) = 0;
    // Group "Shadings", element "TriShd".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
