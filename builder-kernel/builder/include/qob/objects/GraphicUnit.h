#pragma once
// IQOBGraphicUnit: the operations every drawable resource (text, path,
// image, plain graphic unit and the other drawable kinds) begins its
// interface with. Each drawable resource owns one graphic part holding its
// name, visibility, alpha, actions, annotation and custom objects; these
// operations act on it. Values are checked only when a book is saved.
//
// IQOBPlainGraphicUnit: the resource of kind 13, a graphic part alone.
//
// IQOBGraphicRef: a page object (kind 22). It places one graphic unit on a
// page block with a transform, a boundary, a draw parameter and an optional
// clip set. It refers to the unit and the clip set without owning them.
//
// IQOBClip: a clip set (kind 25): graphic units whose outlines, combined,
// limit the drawing of a page object.
//
// All of them are made and owned by the document's object factory; callers
// never delete them. One thread at a time per document.
#include <cstdint>

#include "qob/QOBForward.h"
#include "qob/QOBObject.h"
#include "qob/QOBTypes.h"

class CWideString;
struct AnnotRecord;

class IQOBGraphicUnit : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // Null empties the name.
    virtual void SetName(const char16_t* name) = 0;
    virtual void SetInvisible(bool invisible) = 0;
    // Written only when 0 <= alpha < 1.
    virtual void SetAlpha(double alpha) = 0;
    // The unit's actions, made empty on first call; null when they cannot be made.
    virtual IQOBActionList* GetActions() = 0;
    // Fills the annotation (made on demand) from the record; the record stays the caller's.
    virtual void SetAnnot(const AnnotRecord* record) = 0;
    // The annotation; with create, one is made when there is none. Null when there is none.
    virtual IQOBAnnotation* GetAnnot(bool create) = 0;
    // A new custom object appended to the unit's list; null when it cannot be made.
    virtual IQOBCustomObject* AddCustomObject() = 0;
};

class IQOBPlainGraphicUnit : public IQOBGraphicUnit
{
public:
    // Group "Fonts" and no element name: a container refuses to write it.
    virtual void GetElementNames(CWideString& group, CWideString& element) = 0;
    virtual int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

class IQOBGraphicRef : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // The unit placed; its ID is written as "BaseRef".
    virtual void SetGraphicUnit(IQOBGraphicUnit* unit) = 0;
    // Keeps the draw parameter's ID (0 for null) and returns it.
    virtual int32_t SetDrawParam(IQOBDrawParam* drawParam) = 0;
    virtual void SetBoundary(const QOBRect& boundary) = 0;
    // a, b, c, d, e, f; the identity is 1 0 0 1 0 0.
    virtual void SetCTM(const float ctm[6]) = 0;
    virtual void SetClip(IQOBClip* clip) = 0;
    virtual IQOBClip* GetClip() = 0;
    // Null empties the name.
    virtual void SetAnchorName(const char16_t* name) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};

// Combine modes of IQOBClip::AddGraphicUnit.
enum QOBClipMode : int32_t {
    QOB_CLIP_REPLACE = 0,    // drops every earlier entry, starts a new group
    QOB_CLIP_NEW_GROUP = 1,  // starts a new group
    QOB_CLIP_JOIN = 2,       // joins the group opened last
};

class IQOBClip : public IQOBObject
{
public:
    // Appends an entry for the unit (null: ID 0, refused when written) with
    // its transform and draw parameter (null: none). 5 without transform,
    // 8 when memory runs out; the mode is checked when the set is written.
    virtual int32_t AddGraphicUnit(int32_t mode, IQOBGraphicUnit* unit, const float ctm[6],
                                   IQOBDrawParam* drawParam) = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
