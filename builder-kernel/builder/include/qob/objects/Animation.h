#pragma once
// IQOBTimeLine: the animations of a page (made by IQOBPage::CreateTimeLine
// and owned by the page, or by the document's object factory as kind 23).
// A page's time line has no ID until the caller gives it one (for example
// the ID of an object the factory made for it): a time line without ID is
// refused when the page is written. Time lines exist from version 1.2 on
// and outside subset A only.
//
// IQOBAnimation: one animation of a time line, started by a trigger and
// changing the objects whose IDs it lists through its operations, which it
// owns: IQOBAnimationOp changes a numeric attribute (simple operation), any
// attribute (set operation) or a colour (colour operation);
// IQOBMotionAnimationOp moves along a path. Both share the timing
// operations of IQOBAnimationTiming.
//
// Setters store what they get; a save checks the values.
#include <cstdint>

#include "qob/QOBObject.h"
#include "qob/QOBTypes.h"

class IQOBPath;

// A time value: milliseconds for times and durations, a plain number for
// repeat counts; `indefinite` overrides the value. A value within 0.0001 of
// 0 that is not indefinite counts as unset.
struct QOBTimeValue {
    double value;
    bool indefinite;
};

// Triggers of IQOBAnimation::SetTrigger.
enum QOBAnimationTrigger : int32_t {
    QOB_TRIGGER_CLICK = 1,
    QOB_TRIGGER_SEQUENCE = 2,
    QOB_TRIGGER_PARALLEL = 3,
};

// Rotate types of IQOBMotionAnimationOp::SetMotionRotateType.
enum QOBMotionRotate : int32_t {
    QOB_ROTATE_AUTO = 1,
    QOB_ROTATE_AUTO_REVERSE = 2,
    QOB_ROTATE_ANGLE = 3,  // the default: the angle of SetRotateAngle
};

class IQOBAnimationTiming
{
public:
    // Null empties the text. A save requires To or By.
    virtual void SetFrom(const char16_t* value) = 0;
    virtual void SetTo(const char16_t* value) = 0;
    virtual void SetBy(const char16_t* value) = 0;
    virtual void SetBegin(const QOBTimeValue& time) = 0;
    virtual void SetEnd(const QOBTimeValue& time) = 0;
    virtual void SetDuration(const QOBTimeValue& time) = 0;
    virtual void SetRepeatCount(const QOBTimeValue& count) = 0;
    virtual void SetRepeatDuration(const QOBTimeValue& time) = 0;
    // Flags: not 0 writes "Freeze", "Sum", "Sum".
    virtual void SetFill(int32_t freeze) = 0;
    virtual void SetAdditive(int32_t sum) = 0;
    virtual void SetAccumulate(int32_t sum) = 0;

protected:
    ~IQOBAnimationTiming() = default;
};

class IQOBAnimationOp : public IQOBAnimationTiming
{
public:
    // The attribute changed, by code: simple operations 1-28, colour
    // operations 29-39, set operations 1-53; a code outside the operation's
    // range leaves the attribute unset, which a save refuses.
    virtual void SetAttribute(int32_t code) = 0;
    virtual ~IQOBAnimationOp() = default;
};

class IQOBMotionAnimationOp : public IQOBAnimationTiming
{
public:
    // The path moved along: the abbreviated data of a path object (null
    // leaves it empty), or the text itself (null empties it).
    virtual void SetPath(IQOBPath* path) = 0;
    virtual void SetPath(const char16_t* path) = 0;
    virtual void SetMotionRotateType(int32_t type) = 0;
    virtual void SetRotateAngle(double angle) = 0;
    virtual ~IQOBMotionAnimationOp() = default;
};

class IQOBAnimation
{
public:
    virtual void SetTrigger(int32_t trigger) = 0;
    // New operations appended; null when memory runs out. A save requires one.
    virtual IQOBAnimationOp* AddSimpleAnimationOp() = 0;
    virtual IQOBAnimationOp* AddSetAnimationOp() = 0;
    virtual IQOBAnimationOp* AddColorAnimationOp() = 0;
    virtual IQOBMotionAnimationOp* AddMotionAnimationOp() = 0;
    // Replaces the IDs of the animated objects with count IDs (none for null
    // or a count below 1).
    virtual void SetRefIDList(const int32_t* ids, int32_t count) = 0;
    virtual ~IQOBAnimation() = default;
};

class IQOBTimeLine : public IQOBObject
{
public:
    virtual int32_t GetID() = 0;
    // A new animation appended; null when memory runs out. A save requires one.
    virtual IQOBAnimation* AddAnimation() = 0;
    virtual void SetDocumentKey(QOBDocumentKey key) = 0;
    virtual void SetID(int32_t id) = 0;
    virtual QOBDocumentKey GetDocumentKey() = 0;
    virtual int32_t GetReferenceCount() = 0;
};
