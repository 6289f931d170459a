#pragma once
// IQOBPattern: a tiling pattern resource (kind 7): one cell of page content
// (layers) repeated with a horizontal and a vertical step, optionally
// mirrored, inside an area of a given width and height. Written as a
// "Pattern" element of the group "Patterns", after every pattern, composite
// graphic unit and table its cell places.
//
// IQOBFunction: a function resource (kind 21) that shadings and composite
// graphic units name by ID. It keeps two arrays of reals and a data block
// for its caller; only its ID is written, as a "Function" element of the
// group "Functions" (left out in subset A).
//
// Made and owned by the document's object factory. Setters store what they
// get; a save checks the values.
#include <cstdint>

#include "qob/objects/GraphicUnit.h"

// Reflect methods of IQOBPattern::SetReflectMethod.
enum QOBReflectMethod : int32_t {
    QOB_REFLECT_NONE = 0,
    QOB_REFLECT_COLUMN = 1,
    QOB_REFLECT_ROW = 2,
    QOB_REFLECT_ROW_AND_COLUMN = 3,
};

class IQOBPattern : public IQOBGraphicUnit
{
public:
    // Positive.
    virtual void SetWidth(double width) = 0;
    virtual void SetHeight(double height) = 0;
    // Distances between cells; a step equal to its cell size is not written.
    virtual void SetXStep(double step) = 0;
    virtual void SetYStep(double step) = 0;
    virtual void SetViewportOrg(double x, double y) = 0;
    virtual void SetReflectMethod(int32_t method) = 0;
    // Positive. Also sets the step of that direction while it is not
    // positive.
    virtual void SetCellWidth(double width) = 0;
    virtual void SetCellHeight(double height) = 0;
    // The content of one cell, made on first call; a save requires it.
    // Null when memory runs out.
    virtual IQOBLayerList* GetCellContent() = 0;
    // Group "Patterns", element "Pattern".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

class IQOBFunction : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // Copies count values; a count below 1 or null values leave the array as it was.
    virtual void SetFirstArray(int32_t count, const double* values) = 0;
    virtual void SetSecondArray(int32_t count, const double* values) = 0;
    // Replaces the data with a copy; returns it, null when memory runs out.
    virtual const QOBNamedBuffer* SetData(const QOBNamedBuffer* data) = 0;
    // Group "Functions", element "Function".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
