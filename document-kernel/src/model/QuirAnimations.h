#pragma once
// Animations of a page's time line.
#include "model/AnimationTiming.h"
#include "model/ModelNode.h"
#include "model/QuirRecords.h"
#include "model/QuirViews.h"
#include "shared/AnimationAttributes.h"

class CQuirAnimationBase : public CQuirModelNode, public IQuirAnimationBase {
    QUIR_MODEL_CLASS("AnimationBase")
    QUIR_VIEW_INTERFACE(QUIR_ID_ANIMATION_BASE, IQuirAnimationBase, CQuirModelNode)
    const char16_t* GetFrom() const override { return TextOrNull(From); }
    const char16_t* GetTo() const override { return TextOrNull(To); }
    const char16_t* GetBy() const override { return TextOrNull(By); }
    TimeValue GetBegin() const override { return Begin; }
    TimeValue GetEnd() const override { return End; }
    TimeValue GetDuration() const override { return Duration; }
    TimeValue GetRepeatCount() const override { return RepeatCount; }
    TimeValue GetRepeatDuration() const override { return RepeatDuration; }
    int32_t GetFill() const override { return Fill; }
    int32_t GetAdditive() const override { return Additive; }
    int32_t GetAccumulate() const override { return Accumulate; }
    CWideString From;
    CWideString To;
    CWideString By;
    TimeValue Begin;
    TimeValue End;
    TimeValue Duration;
    TimeValue RepeatCount;
    TimeValue RepeatDuration;
    int32_t Fill = 0;
    int32_t Additive = 0;
    int32_t Accumulate = 0;
};

class CQuirPropertyAnimation : public CQuirAnimationBase {
    QUIR_MODEL_CLASS("PropertyAnimation")
    const char16_t* GetAttributeName() const { return TextOrNull(AttributeName); }
    CWideString AttributeName;
};

class CQuirSimpleAnimation final : public CQuirPropertyAnimation, public IQuirSimpleAnimation {
    QUIR_MODEL_CLASS("SimpleAnimation")
    QUIR_VIEW_INTERFACE(QUIR_ID_SIMPLE_ANIMATION, IQuirSimpleAnimation, CQuirPropertyAnimation)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetKindCode() const override { return 0; }
    const char16_t* GetAttributeName() const override { return CQuirPropertyAnimation::GetAttributeName(); }
    int32_t GetAttributeId() const override { return AnimationAttributeCode(GetKindCode(), AttributeName.GetText()); }
};

class CQuirSetAnimation final : public CQuirPropertyAnimation, public IQuirSetAnimation {
    QUIR_MODEL_CLASS("SetAnimation")
    QUIR_VIEW_INTERFACE(QUIR_ID_SET_ANIMATION, IQuirSetAnimation, CQuirPropertyAnimation)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetKindCode() const override { return 1; }
    const char16_t* GetAttributeName() const override { return CQuirPropertyAnimation::GetAttributeName(); }
    int32_t GetAttributeId() const override { return AnimationAttributeCode(GetKindCode(), AttributeName.GetText()); }
};

class CQuirColorAnimation final : public CQuirPropertyAnimation, public IQuirColorAnimation {
    QUIR_MODEL_CLASS("ColorAnimation")
    QUIR_VIEW_INTERFACE(QUIR_ID_COLOR_ANIMATION, IQuirColorAnimation, CQuirPropertyAnimation)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetKindCode() const override { return 3; }
    const char16_t* GetAttributeName() const override { return CQuirPropertyAnimation::GetAttributeName(); }
    int32_t GetAttributeId() const override { return AnimationAttributeCode(GetKindCode(), AttributeName.GetText()); }
};

class CQuirMotionAnimation final : public CQuirAnimationBase, public IQuirMotionAnimation {
    QUIR_MODEL_CLASS("MotionAnimation")
    QUIR_VIEW_INTERFACE(QUIR_ID_MOTION_ANIMATION, IQuirMotionAnimation, CQuirAnimationBase)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetKindCode() const override { return 2; }
    const char16_t* GetPath() const override { return TextOrNull(Path); }
    int32_t GetRotateType() const override { return RotateType; }
    double GetRotateAngle() const override { return RotateAngle; }
    CWideString Path;
    int32_t RotateType = 3;
    double RotateAngle = 0.0;
};

class CQuirAnimation final : public CQuirModelNode, public IQuirAnimation {
    QUIR_MODEL_CLASS("Animation")
    QUIR_VIEW_INTERFACE(QUIR_ID_ANIMATION, IQuirAnimation, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetRefIDCount() const override { return RefIDList ? static_cast<int32_t>(RefIDList->size()) : 0; }
    int32_t GetRefID(int32_t index) const override
    {
        return index >= 0 && index < GetRefIDCount() ? (*RefIDList)[static_cast<size_t>(index)] : 0;
    }
    int32_t GetTrigger() const override { return Trigger; }
    int32_t GetAnimationCount() const override { return static_cast<int32_t>(Animations.size()); }
    IQuirAnimationBase* GetAnimation(int32_t index) override
    {
        return index >= 0 && index < GetAnimationCount() ? Animations[static_cast<size_t>(index)].get() : nullptr;
    }
    std::unique_ptr<std::vector<int32_t>> RefIDList;
    int32_t Trigger = 0;
    QuirList<CQuirAnimationBase> Animations;
};

// An entry of a time line as the document parts lay the animations out: its
// ID, its start, four words of its own and a value with a presence byte and
// a word.
struct CQuirTimeLineEntry {
    int32_t ID = 0;
    int32_t Start = 0;
    int32_t Words[4] = {};
    double Value = 0.0;
    uint8_t Present = 0;
    int32_t Word = 0;
};

// The first entry of a walk: its start and its words.
struct CQuirTimeLineFirst {
    int32_t Start = 0;
    int32_t Words[4] = {};
};

// What a walk gathers: the greatest start and the value taken last.
struct CQuirTimeLineCurrent {
    int32_t Start = 0;
    double Value = 0.0;
    uint8_t Present = 0;
    int32_t Word = 0;
};

// A step of a playing time line: whether a click opens it, and its end.
struct CQuirTimeLineStep {
    bool Click = false;
    TimeValue End;
};

class CQuirPageObject;

class CQuirTimeLine final : public CQuirModelNode, public IQuirTimeLine {
    QUIR_MODEL_CLASS("TimeLine")
    QUIR_VIEW_INTERFACE(QUIR_ID_TIME_LINE, IQuirTimeLine, CQuirModelNode)
    CQuirWriterAdapter* GetWriterAdapter() override;
    int32_t GetAnimationCount() const override { return static_cast<int32_t>(Animation.size()); }
    int32_t GetResourceType() const { return 6; }
    int32_t ID = 0;
    QuirList<CQuirAnimation> Animation;
    std::vector<CQuirTimeLineEntry> Entries;

    // Walks the entries from the one with ID `fromID`: `first` gets that
    // entry's start and words, `current` its start and value; each entry from it on raises current's start
    // when its own is larger (taking its value, presence and word), and
    // otherwise gives its value, presence and word when it is present, or
    // when its presence equals current's and its value is not below it.
    // 0 when the entry with ID `toID` is reached, 1 when either ID is 0, the
    // first is missing or the last is not reached.
    int32_t Walk(CQuirTimeLineFirst& first, CQuirTimeLineCurrent& current, int32_t fromID, int32_t toID) const;

    // Playback (serializers/TimeLineSteps.h): the steps, the page objects the
    // animations target (not owned), one animator per target and child
    // animation, those of the running step, and whether the steps must be
    // built again (set by every change below the time line).
    std::vector<CQuirTimeLineStep> Steps;
    std::vector<CQuirPageObject*> AnimatedObjects;
    std::vector<std::unique_ptr<CQuirAnimationTiming>> Animators;
    std::vector<CQuirAnimationTiming*> ActiveAnimators;
    bool StepRunning = false;
    bool Dirty = true;
};
