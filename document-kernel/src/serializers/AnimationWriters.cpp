// TimeLine, Animation, the four child animations and Script.
#include "serializers/AnimationWriters.h"

#include <cmath>
#include <vector>

#include "base/TextFormat.h"
#include "model/QuirAnimations.h"
#include "model/QuirGraphics.h"
#include "serializers/SerializationFrame.h"
#include "serializers/XmlOut.h"

namespace {

// The kind code does more than pick an element name. WriteAnimationAttributes also uses it to
// choose which derived class to cast to, so these values must stay equal to what GetKindCode
// returns.
constexpr int32_t kAnimationSimple = 0;
constexpr int32_t kAnimationSet = 1;
constexpr int32_t kAnimationMotion = 2;
constexpr int32_t kAnimationColor = 3;

// A value closer to zero than 0.0001 counts as not given: 0.00005 is left out, while 0.0001 and
// -0.0001 are written. An indefinite time counts as given whatever its value holds.
bool IsTimeSet(const TimeValue& time)
{
    return time.indefinite || time.value <= -0.0001 || time.value >= 0.0001;
}

// A time of zero and a time never given look the same in the output, because both leave the
// attribute out.
void TimeAttribute(CQuirXmlOut& out, const char16_t* name, const TimeValue& time)
{
    if (!IsTimeSet(time))
        return;
    CWideString text;
    FormatDuration(time, text);
    out.Text(name, text);
}

}  // namespace

const char16_t* AnimationKindElement(int32_t kind)
{
    switch (kind) {
    case kAnimationSimple: return u"SimpleAnimation";
    case kAnimationSet: return u"SetAnimation";
    case kAnimationMotion: return u"MotionAnimation";
    case kAnimationColor: return u"ColorAnimation";
    default: return nullptr;
    }
}

// The attributes shared by all kinds go out first, then one of two endings chosen by the kind:
// AttributeName for simple, set and colour animations, Path and rotation for a motion. Nothing is
// rolled back on failure, so attributes written before it stay in the output.
int32_t WriteAnimationAttributes(const CQuirAnimationBase& animation, IXmlWriter* writer)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    CQuirXmlOut out{writer};
    const int32_t kind = animation.GetKindCode();
    if (!animation.From.IsEmpty())
        out.Text(u"From", animation.From);
    // To wins over By, so an animation holding both loses its By in the output. Only a motion may
    // have neither, since a Path can describe its movement; the other kinds stop here with 1.
    if (!animation.To.IsEmpty())
        out.Text(u"To", animation.To);
    else if (!animation.By.IsEmpty())
        out.Text(u"By", animation.By);
    else if (kind != kAnimationMotion)
        return out.Stop(ZEM_E_FAIL);
    TimeAttribute(out, u"Begin", animation.Begin);
    TimeAttribute(out, u"End", animation.End);
    TimeAttribute(out, u"Duration", animation.Duration);
    // The same zero threshold applies as for the times, but the text comes from FormatTimeValue
    // instead of FormatDuration, which is why TimeAttribute cannot be used.
    if (IsTimeSet(animation.RepeatCount)) {
        CWideString count;
        FormatTimeValue(animation.RepeatCount, count);
        out.Text(u"RepeatCount", count);
    }
    TimeAttribute(out, u"RepeatDuration", animation.RepeatDuration);
    // For Fill, Additive and Accumulate, 0 leaves the attribute out and any other value writes the
    // one word given here.
    if (animation.Fill != 0)
        out.Word(u"Fill", u"Freeze");
    if (animation.Additive != 0)
        out.Word(u"Additive", u"Sum");
    if (animation.Accumulate != 0)
        out.Word(u"Accumulate", u"Sum");
    // An earlier writer failure returns here, before the AttributeName check below could answer
    // 1221 in its place.
    if (!out.Ok())
        return out.code;
    if (kind != kAnimationMotion) {
        // The cast is unchecked: a class that reports a kind other than motion must derive from
        // CQuirPropertyAnimation.
        const auto& property = static_cast<const CQuirPropertyAnimation&>(animation);
        if (property.AttributeName.IsEmpty())
            return out.Stop(1221);
        out.Text(u"AttributeName", property.AttributeName);
        return out.code;
    }
    const auto& motion = static_cast<const CQuirMotionAnimation&>(animation);
    if (!motion.Path.IsEmpty())
        out.Text(u"Path", motion.Path);
    // The angle counts only for type 3 and only from 0.0001 upwards in either direction. Type 3
    // with an angle of 0 writes nothing, and neither does a RotateType outside 1 to 3.
    if (motion.RotateType == 1)
        out.Word(u"RotateType", u"Auto");
    else if (motion.RotateType == 2)
        out.Word(u"RotateType", u"AutoReverse");
    else if (motion.RotateType == 3 && std::fabs(motion.RotateAngle) >= 0.0001)
        out.Double(u"RotateAngle", motion.RotateAngle);
    return out.code;
}

// Missing targets are refused before anything is written. A bad trigger or an empty child list is
// found only after RefIDList is out, so a result of 1 can leave a partly written element.
int32_t WriteAnimationContent(const CQuirAnimation& animation, IXmlWriter* writer, int32_t subset, int32_t version)
{
    (void)subset;
    (void)version;
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (!animation.RefIDList || animation.RefIDList->empty())
        return ZEM_E_FAIL;
    CQuirXmlOut out{writer};
    // The objects it animates are referred to as their IDs are written.
    std::vector<int32_t> refs;
    for (int32_t id : *animation.RefIDList)
        refs.push_back(FinalObjectId(id, animation.GetFileContext()));
    CWideString ids;
    FormatIntArray(refs, ids);
    out.Text(u"RefIDList", ids);
    static const char16_t* const kTriggers[] = {u"Click", u"Sequence", u"Parallel"};
    // Trigger counts from 1, so 1 gives Click, 2 Sequence and 3 Parallel; the range check also
    // protects the array index below.
    if (animation.Trigger < 1 || animation.Trigger > 3)
        return out.Stop(ZEM_E_FAIL);
    out.Word(u"Trigger", kTriggers[animation.Trigger - 1]);
    if (out.Ok() && animation.Animations.empty())
        return out.Stop(ZEM_E_FAIL);
    bool written = false;
    for (const auto& child : animation.Animations) {
        if (!out.Ok())
            break;
        const char16_t* name = child ? AnimationKindElement(child->GetKindCode()) : nullptr;
        // A null child or one of unknown kind is passed over without an error. If that happens to
        // all of them, `written` stays false and the result is 1.
        if (!name)
            continue;
        written = out.Element(name, [&] { return WriteAnimationAttributes(*child, writer); });
    }
    if (out.Ok() && !written)
        return ZEM_E_FAIL;
    return out.code;
}

int32_t WriteTimeLineContent(const CQuirTimeLine& timeline, IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // The ID goes out before the list is looked at, so an empty timeline fails with its ID
    // attribute already written.
    if (int32_t code = WriteObjectIdAttribute(writer, timeline.ID, timeline.GetFileContext()); code != 0)
        return code;
    if (timeline.Animation.empty())
        return ZEM_E_FAIL;
    CQuirXmlOut out{writer};
    for (const auto& animation : timeline.Animation) {
        if (!animation)
            continue;
        // The first animation that fails ends the loop, and the later ones are not written.
        if (!out.Element(u"Animation", [&] { return WriteAnimationContent(*animation, writer, subset, version); }))
            break;
    }
    return out.code;
}

int32_t WriteTimeLineElement(const CQuirTimeLine* timeline, IXmlWriter* writer, int32_t subset, int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (!timeline)
        return ZEM_OK;
    CQuirXmlOut out{writer};
    out.Element(u"TimeLine", [&] { return WriteTimeLineContent(*timeline, writer, subset, version); });
    return out.code;
}

int32_t WriteScriptContent(const CQuirScript& script, IXmlWriter* writer, int32_t subset, int32_t version)
{
    constexpr int32_t kSubsetFull = 16;
    constexpr int32_t kVersion12 = 0x102;
    // This gate stands before the null check, so a null writer together with another subset or
    // version answers 1, not 5.
    if (subset != kSubsetFull || version != kVersion12)
        return ZEM_E_FAIL;
    if (!writer)
        return ZEM_E_INVALID_ARG;
    if (int32_t code = WriteObjectIdAttribute(writer, script.ID, script.GetFileContext()); code != 0)
        return code;
    // Only language 0 can be written, as JavaScript. The script's ID attribute is already out when
    // another language is refused.
    if (script.LanguageType != 0)
        return ZEM_E_FAIL;
    CQuirXmlOut out{writer};
    // LanguageType is an attribute of the script's own element, so it has to be written before the
    // first Include opens.
    out.Word(u"LanguageType", u"JavaScript");
    for (int32_t id : script.Include) {
        out.Start(u"Include");
        // Included IDs go through FinalObjectId with the script's own context, so that they match
        // the IDs the included scripts are written with.
        out.Int(u"RefID", FinalObjectId(id, script.GetFileContext()));
        out.End(u"Include");
    }
    out.TextElement(u"Code", script.Code);
    return out.code;
}
