#pragma once
// IQOBDrawParam: a draw parameter (kind 2), the drawing state that page
// objects, clip areas and layers name by ID: fill and stroke colours, the
// colour space they are given in, line width, join, cap, miter limit, dash
// pattern, and the draw parameter this one is relative to.
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the values (line width not negative, join and cap 0..2,
// a miter limit other than 10 only from version 1.2 on and positive).
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBObject.h"
#include "qob/QOBTypes.h"

class CWideString;

class IQOBDrawParam : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // Keep the other object's ID (0 for null) and return it.
    virtual int32_t SetRelative(IQOBDrawParam* relative) = 0;
    virtual int32_t SetColorSpace(IQOBColorSpace* colorSpace) = 0;
    // Colours: alpha and CMYK (reals), CMYK (reals), ARGB (integers), RGB
    // (integers). The last form given is the one written.
    virtual void SetFillColor(double alpha, double c, double m, double y, double k) = 0;
    virtual void SetFillColor(double c, double m, double y, double k) = 0;
    virtual void SetFillColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetFillColor(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetStrokeColor(double alpha, double c, double m, double y, double k) = 0;
    virtual void SetStrokeColor(double c, double m, double y, double k) = 0;
    virtual void SetStrokeColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetStrokeColor(int32_t red, int32_t green, int32_t blue) = 0;
    virtual void SetLineWidth(double width) = 0;
    // 0, 1 or 2.
    virtual void SetLineJoin(int32_t join) = 0;
    virtual void SetDashPhase(double phase) = 0;
    // Copies count values (count <= 0 or null values: no dash pattern).
    virtual void SetDash(const double* values, int32_t count) = 0;
    // 0, 1 or 2.
    virtual void SetLineCap(int32_t cap) = 0;
    virtual void SetMiterLimit(double limit) = 0;
    // Group "DrawParams", element "DrawParam".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
