#pragma once
// IQOBColorSpace: a colour space resource (kind 20): a type, the bits per
// component, an optional colour profile stored as a data item of its own,
// and an optional palette. Shadings, draw parameters and the document name
// it by ID. Written as a "ColorSpace" element of the group "ColorSpaces".
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the type (1..6) and, for the types GRAY, RGB and ARGB,
// the bits per component (1, 8, 24 or 32).
#include <cstdint>

#include "qob/QOBObject.h"
#include "qob/QOBTypes.h"

class CQuirValueArray;
class CWideString;

// Types of IQOBColorSpace::SetType.
enum QOBColorSpaceType : int32_t {
    QOB_CS_GRAY = 1,
    QOB_CS_RGB = 2,
    QOB_CS_ARGB = 3,
    QOB_CS_SCRGB = 4,
    QOB_CS_CMYK = 5,
    QOB_CS_ACMYK = 6,
};

class IQOBColorSpace : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    virtual void SetType(int32_t type) = 0;
    virtual void SetBitsPerComponent(int32_t bits) = 0;
    // A colour profile (name: its file extension, such as "icc"); replaces
    // an earlier one. Returns the copy kept, or null (and no profile) when
    // memory runs out.
    virtual const QOBNamedBuffer* SetProfile(const QOBNamedBuffer* profile) = 0;
    // Palette entries, appended: alpha and CMYK (reals), CMYK (reals), ARGB
    // (integers), RGB (integers). Each returns the entry, null when memory
    // runs out.
    virtual const CQuirValueArray* AddColor(double alpha, double c, double m, double y, double k) = 0;
    virtual const CQuirValueArray* AddColor(double c, double m, double y, double k) = 0;
    virtual const CQuirValueArray* AddColor(int32_t alpha, int32_t red, int32_t green, int32_t blue) = 0;
    virtual const CQuirValueArray* AddColor(int32_t red, int32_t green, int32_t blue) = 0;
    // Group "ColorSpaces", element "ColorSpace".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
