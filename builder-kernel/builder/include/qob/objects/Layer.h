#pragma once
// Page content in three levels. IQOBLayerList: the content of a page (or a
// pattern cell, a composite graphic unit, a table cell): layers in drawing
// order, owned by the list. IQOBLayer: a layer with a type, a layout and a
// draw parameter, holding page blocks, which it owns. IQOBPageBlock: a
// reflow unit with a boundary, a flag, a layout and an anchor name, listing
// page objects (IQOBGraphicRef) in drawing order.
//
// A page block does not own its page objects (the document's object factory
// does) but holds a reference on each, so that a page object placed on a
// later page too outlives the flush of an earlier page. Each page block
// takes its ID from the document's object counter when it is made.
//
// Setters store what they get; a save checks. One thread at a time per
// document.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBTypes.h"

// Layer types of IQOBLayer::SetType.
enum QOBLayerType : int32_t {
    QOB_LAYER_BODY = 0,
    QOB_LAYER_ANNOTATION = 1,
    QOB_LAYER_FORM = 2,  // written in subset Full only
    QOB_LAYER_FOREGROUND = 3,
    QOB_LAYER_BACKGROUND = 4,
};

// Layouts of IQOBLayer::SetLayOut and IQOBPageBlock::SetLayerOut.
enum QOBLayout : int32_t {
    QOB_LAYOUT_CANVAS = 0,
    QOB_LAYOUT_HORIZON = 1,
    QOB_LAYOUT_NONE = 2,  // the default
    QOB_LAYOUT_WRAP = 3,
};

// Flags of IQOBPageBlock::SetFlag.
enum QOBBlockFlag : int32_t {
    QOB_BLOCK_NONE = 0,
    QOB_BLOCK_REFLOW_AS_BLOCK = 1,
    QOB_BLOCK_NOT_REFLOW = 2,
};

class IQOBPageBlock
{
public:
    virtual void SetBoundary(const QOBRect& boundary) = 0;
    virtual void SetFlag(int32_t flag) = 0;
    virtual void SetLayerOut(int32_t layout) = 0;
    virtual void Reserved(void* unused) = 0;
    virtual int32_t ReservedQuery() = 0;
    // False for null; else appends the page object.
    virtual bool AddPageObject(IQOBGraphicRef* object) = 0;
    // False for null; inserts before the object at index, or appends when
    // index is not below the count.
    virtual bool InsertPageObject(IQOBGraphicRef* object, int32_t index) = 0;
    // Null empties the name.
    virtual void SetAnchorName(const char16_t* name) = 0;
    virtual ~IQOBPageBlock() = default;
    // The block's ID, given when it was made (structure pieces refer to it).
    virtual int32_t GetID() const = 0;
};

class IQOBLayer
{
public:
    virtual void Reserved(void* unused) = 0;
    // A new page block appended; null when it cannot be made.
    virtual IQOBPageBlock* AddPageBlock() = 0;
    // A new page block inserted before the block at index, or appended when
    // index is not below the count; null when the layer's document is not
    // registered or memory runs out.
    virtual IQOBPageBlock* InsertPageBlock(int32_t index) = 0;
    virtual void SetType(int32_t type) = 0;
    virtual void SetLayOut(int32_t layout) = 0;
    // Written by its ID; null for none.
    virtual void SetDrawParam(IQOBDrawParam* drawParam) = 0;
    virtual ~IQOBLayer() = default;
    // Fills an open "Layer" element; 0 or the first code.
    virtual int32_t WriteLayerElement(IXmlWriter* writer, int32_t subset, int32_t version) = 0;
};

class IQOBLayerList
{
public:
    virtual void Reserved(void* unused) = 0;
    // A new layer appended; null when it cannot be made.
    virtual IQOBLayer* AddLayer() = 0;
    virtual ~IQOBLayerList() = default;
};
