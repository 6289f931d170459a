#pragma once
// Animations of a page's time line.
#include "model/ModelNode.h"
#include "model/QuirRecords.h"

class CQuirAnimationBase : public CQuirModelNode {
    QUIR_MODEL_CLASS("AnimationBase")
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
    CWideString AttributeName;
};

class CQuirSimpleAnimation final : public CQuirPropertyAnimation {
    QUIR_MODEL_CLASS("SimpleAnimation")
};

class CQuirSetAnimation final : public CQuirPropertyAnimation {
    QUIR_MODEL_CLASS("SetAnimation")
};

class CQuirColorAnimation final : public CQuirPropertyAnimation {
    QUIR_MODEL_CLASS("ColorAnimation")
};

class CQuirMotionAnimation final : public CQuirAnimationBase {
    QUIR_MODEL_CLASS("MotionAnimation")
    CWideString Path;
    int32_t RotateType = 3;
    double RotateAngle = 0.0;
};

class CQuirAnimation final : public CQuirModelNode {
    QUIR_MODEL_CLASS("Animation")
    std::unique_ptr<std::vector<int32_t>> RefIDList;
    int32_t Trigger = 0;
    QuirList<CQuirAnimationBase> Animations;
};

class CQuirTimeLine final : public CQuirModelNode {
    QUIR_MODEL_CLASS("TimeLine")
    int32_t GetResourceType() const { return 6; }
    QuirList<CQuirAnimation> Animation;
};
