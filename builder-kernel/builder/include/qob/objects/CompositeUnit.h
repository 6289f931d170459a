#pragma once
// IQOBCGU: a composite graphic unit (kind 4): a self-contained piece of page
// content - its own layers and its own resource container - of a given
// width and height, placed by page objects like any graphic unit. It may
// carry a thumbnail, a substitution picture, a soft mask (an image, or an
// alpha array given as bytes or as an item of the caller's image store)
// and the ID of a function. Written as a "CompositeGraphicUnit" element of
// the group "CompositeGraphicUnits", after every pattern, composite graphic
// unit and table its content places; its resources become a part of their
// own and its pictures and alpha data data items.
//
// Made and owned by the document's object factory; its resource container
// does not own its objects either. Setters store what they get; a save
// checks the values.
#include <cstdint>

#include "qob/QOBDataPackage.h"
#include "qob/objects/GraphicUnit.h"

class IQOBFunction;

class IQOBCGU : public IQOBGraphicUnit
{
public:
    // Positive.
    virtual void SetWidth(double width) = 0;
    virtual void SetHeight(double height) = 0;
    // Keeps the function's ID (0 for null) and returns it; written outside
    // subset A only.
    virtual int32_t SetFunction(IQOBFunction* function) = 0;
    // The unit's own resources and its content, made on first call; null
    // when memory runs out. A save requires the content.
    virtual IQOBResource* GetResources() = 0;
    virtual IQOBLayerList* GetContent() = 0;
    // Pictures (name: the file extension); each replaces the earlier one and
    // returns the copy kept, null when memory runs out.
    virtual const QOBNamedBuffer* SetThumbnail(const QOBNamedBuffer* picture) = 0;
    virtual const QOBNamedBuffer* SetSubstitution(const QOBNamedBuffer* picture) = 0;
    // The mask and the alpha array exclude each other: setting one clears
    // the other. SetMask keeps the image's ID (0 for null) and returns it.
    virtual int32_t SetMask(IQOBImage* image) = 0;
    // Alpha values of item `index` (from 1) of the caller's image store,
    // which must outlive the save. Width and height at least 1, bits per
    // channel 1, 2, 4, 8, 16 or 32.
    virtual void SetAlphaArray(int32_t width, int32_t height, int32_t bitsPerChannel, IQOBDataPackage* store,
                               int32_t index) = 0;
    // Alpha values given as bytes (name: the file extension); returns the
    // copy kept, null when memory runs out.
    virtual const QOBNamedBuffer* SetAlphaArray(int32_t width, int32_t height, int32_t bitsPerChannel,
                                                const QOBNamedBuffer* data) = 0;
    // Group "CompositeGraphicUnits", element "CompositeGraphicUnit".
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
