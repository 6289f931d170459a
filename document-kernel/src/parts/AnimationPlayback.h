#pragma once
// Animators of a page's time line: one per (target page object, child
// animation), chosen by the child's kind and attribute name, and the motion
// animator that moves a page object along a path.
#include <cstdint>
#include <memory>
#include <vector>

#include "base/FloatMatrix.h"
#include "model/AnimationTiming.h"

class CQuirAnimationBase;
class CQuirMotionAnimation;
class CQuirPageObject;

// Null when an argument is null, the kind is not 0 to 3, the timing cannot
// be played, the attribute is not animatable on the target or a value text
// does not parse. Animation, Step and Target are set on success.
std::unique_ptr<CQuirAnimationTiming> CreateAnimator(CQuirPageObject* target, int32_t step, CQuirAnimationBase* child,
                                                     const TimeValue& stepStart);
// Kinds 0 (simple), 1 (set) and 3 (colour) by the attribute-name rows.
std::unique_ptr<CQuirAnimationTiming> CreatePropertyAnimator(CQuirPageObject& target, CQuirAnimationBase& child,
                                                             const TimeValue& stepStart);

class CQuirMotionAnimator final : public CQuirAnimationTiming {
public:
    struct Entry {
        double x = 0.0, y = 0.0;
        double segment = 0.0;
        double cumulative = 0.0;
    };
    // Moves the target along the path: its CTM gets the point (and the
    // angle) of the progress, its own translation dropped.
    bool Apply(int32_t step, double time) override;
    void Restore() override;

    CFloatMatrix SavedCTM;
    int32_t RotateType = 3;
    double RotateAngle = 0.0;
    std::vector<Entry> Points;
    double TotalLength = 0.0;
};

std::unique_ptr<CQuirAnimationTiming> CreateMotionAnimator(CQuirMotionAnimation& child, const TimeValue& stepStart,
                                                           CQuirPageObject* target);
// The path text flattened (tolerance: one millimetre in coordinate units):
// points as x, y pairs and the index of every subpath's first point. 0, 1
// when the data does not compile or flatten, 8 without memory.
int32_t FlattenPathData(const char16_t* text, double tolerance, std::vector<double>& points,
                        std::vector<int32_t>& starts);
// The polyline of the flattened points; false without points or when the
// first subpath does not start at 0.
bool BuildMotionPolyline(const std::vector<double>& points, const std::vector<int32_t>& starts,
                         CQuirMotionAnimator& animator);
