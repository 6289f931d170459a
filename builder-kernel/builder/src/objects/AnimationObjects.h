/*
 * Collects what a caller sets on animations as plain values and leaves nearly all checking to the
 * writer. A time line creates animations, an animation creates operations, and the pointers handed
 * out stay owned by their parent. Each operation gathers its timing in an AnimationTiming through
 * a shared template base, which the writer later reads through the const getters. Setters report
 * no errors, so an out-of-range trigger or rotate type comes to light only as a return code when
 * the element is written.
 */
#pragma once
// The time line of a page (CQOBTimeLine, kind 23) with its animations and
// their operations. A time line owns its animations, an animation its
// operations. WriteTimeLineElement fills an open "TimeLine" element; it and
// every writer below it refuse versions before 1.2 and subset A with 1.
#include <memory>
#include <vector>

#include "base/TextFormat.h"
#include "base/WideString.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "qob/objects/Animation.h"

// Kinds of animation operations.
enum AnimationOpKind : int32_t {
    kAnimationSimple = 0,
    kAnimationSet = 1,
    kAnimationMotion = 2,
    kAnimationColor = 3,
};

// Texts left empty and times within kTolerance of zero are not written. Either "to" or "by" must
// be filled, and "to" wins if both are. The last three members work as switches: a value other
// than 0 writes the attribute.
struct AnimationTiming {
    CWideString from;
    CWideString to;
    CWideString by;
    TimeValue begin;
    TimeValue end;
    TimeValue duration;
    TimeValue repeatCount;
    TimeValue repeatDuration;
    int32_t fill = 0;
    int32_t additive = 0;
    int32_t accumulate = 0;
};

// The timing operations shared by both operation interfaces.
template <class Interface>
class TAnimationTiming : public Interface
{
public:
    void SetFrom(const char16_t* value) override { Assign(m_timing.from, value); }
    void SetTo(const char16_t* value) override { Assign(m_timing.to, value); }
    void SetBy(const char16_t* value) override { Assign(m_timing.by, value); }
    void SetBegin(const QOBTimeValue& time) override { m_timing.begin = Convert(time); }
    void SetEnd(const QOBTimeValue& time) override { m_timing.end = Convert(time); }
    void SetDuration(const QOBTimeValue& time) override { m_timing.duration = Convert(time); }
    void SetRepeatCount(const QOBTimeValue& count) override { m_timing.repeatCount = Convert(count); }
    void SetRepeatDuration(const QOBTimeValue& time) override { m_timing.repeatDuration = Convert(time); }
    void SetFill(int32_t freeze) override { m_timing.fill = freeze; }
    void SetAdditive(int32_t sum) override { m_timing.additive = sum; }
    void SetAccumulate(int32_t sum) override { m_timing.accumulate = sum; }

    const AnimationTiming& GetTiming() const { return m_timing; }

protected:
    // Null clears the text, so a caller can take back a value set earlier. The motion path setter
    // relies on this too.
    static void Assign(CWideString& target, const char16_t* text)
    {
        if (text == nullptr)
            target.Empty();
        else
            target = text;
    }
    static TimeValue Convert(const QOBTimeValue& time) { return TimeValue{time.value, time.indefinite}; }

    AnimationTiming m_timing;
};

// Simple, set and colour operations; the kind decides which attribute
// codes are taken.
class CQOBAnimationOp final : public TAnimationTiming<IQOBAnimationOp>
{
public:
    // The kind is fixed for the object's life, since SetAttribute looks names up by it, and it
    // must equal the kind stored in the Operation that holds the object.
    explicit CQOBAnimationOp(int32_t kind) : m_kind(kind) {}

    void SetAttribute(int32_t code) override;

    const CWideString& GetAttributeName() const { return m_attribute; }

private:
    int32_t m_kind;
    CWideString m_attribute;
};

class CQOBMotionAnimationOp final : public TAnimationTiming<IQOBMotionAnimationOp>
{
public:
    // Both overloads end in the same text member, so the later call replaces the earlier one,
    // whether it gave an object or a string.
    void SetPath(IQOBPath* path) override;
    void SetPath(const char16_t* path) override { Assign(m_path, path); }
    void SetMotionRotateType(int32_t type) override { m_rotateType = type; }
    void SetRotateAngle(double angle) override { m_angle = angle; }

    const CWideString& GetPath() const { return m_path; }
    int32_t GetRotateType() const { return m_rotateType; }
    double GetRotateAngle() const { return m_angle; }

private:
    CWideString m_path;
    // With the defaults no rotation attribute is written at all: this type selects the angle, and
    // an angle of 0.0 is left out.
    int32_t m_rotateType = QOB_ROTATE_ANGLE;
    // Read only while the rotate type is QOB_ROTATE_ANGLE; with the automatic types it is kept but
    // not written.
    double m_angle = 0.0;
};

class CQOBAnimation final : public IQOBAnimation
{
public:
    // Holds one operation in one of two pointers. The kind tells the writer which to read: motion
    // for kAnimationMotion, op for the other known kinds. A kind that points at the null member
    // makes the writer fail.
    struct Operation {
        std::unique_ptr<IQOBAnimationOp> op;
        std::unique_ptr<IQOBMotionAnimationOp> motion;
        int32_t kind;
    };

    void SetTrigger(int32_t trigger) override { m_trigger = trigger; }
    IQOBAnimationOp* AddSimpleAnimationOp() override { return AddOp(kAnimationSimple); }
    IQOBAnimationOp* AddSetAnimationOp() override { return AddOp(kAnimationSet); }
    IQOBAnimationOp* AddColorAnimationOp() override { return AddOp(kAnimationColor); }
    IQOBMotionAnimationOp* AddMotionAnimationOp() override;
    void SetRefIDList(const int32_t* ids, int32_t count) override;

    int32_t GetTrigger() const { return m_trigger; }
    const std::vector<Operation>& GetOperations() const { return m_operations; }
    const std::vector<int32_t>& GetRefIds() const { return m_refIds; }
    // Appends an operation of any kind number (the writer refuses unknown ones).
    bool AddOperation(Operation operation);

private:
    // Serves the three non-motion kinds; returns null when the operation cannot be made or stored.
    IQOBAnimationOp* AddOp(int32_t kind);

    // Stored as given; WriteAnimationElement refuses a value that TriggerWord does not know.
    int32_t m_trigger = 0;
    // Written in the order of adding. Growth moves the entries but not the objects they own, so
    // pointers returned earlier remain usable.
    std::vector<Operation> m_operations;
    std::vector<int32_t> m_refIds;
};

// Joins the caller's interface with the kernel's. WriteElement passes the object on as
// IQOBTimeLine, and the writer casts it back to this class to reach the identity and the
// animations.
class CQOBTimeLine final : public IQOBTimeLine, public IQOBKernelObject
{
public:
    CQOBTimeLine() : m_identity(QOB_KIND_TIME_LINE) {}

    int32_t GetKind() override { return m_identity.GetKind(); }
    int32_t GetID() override { return m_identity.GetID(); }
    IQOBAnimation* AddAnimation() override;
    void SetDocumentKey(QOBDocumentKey key) override { m_identity.SetDocumentKey(key); }
    void SetID(int32_t id) override { m_identity.SetID(id); }
    QOBDocumentKey GetDocumentKey() override { return m_identity.GetDocumentKey(); }
    int32_t GetReferenceCount() override { return m_identity.GetReferenceCount(); }

    CQOBIdentityCore* GetIdentityCore() override { return m_identity.GetCore(); }
    // A time line belongs to no resource group: both names stay unchanged.
    void GetElementNames(CWideString& group, CWideString& element) override {}
    int32_t WriteElement(IXmlWriter* writer, int32_t subset, int32_t version) override;

    const std::vector<std::unique_ptr<CQOBAnimation>>& GetAnimations() const { return m_animations; }
    // Not const, because the writer calls WriteIdAttribute on it.
    CQOBIdentity& GetIdentity() { return m_identity; }

private:
    std::vector<std::unique_ptr<CQOBAnimation>> m_animations;
    CQOBIdentity m_identity;
};

int32_t WriteTimeLineElement(IXmlWriter* writer, IQOBTimeLine* timeLine, int32_t subset, int32_t version);
// Expects the caller to have opened the "Animation" element and to close it afterwards.
int32_t WriteAnimationElement(IXmlWriter* writer, CQOBAnimation* animation, int32_t subset, int32_t version);
