// The "TimeLine" element of a page and the animations inside it.
#include "base/XmlWriter.h"
#include "kernel/FamilyHooks.h"
#include "objects/AnimationObjects.h"
#include "objects/ObjectXml.h"
#include "qob/QOBReturnCodes.h"

namespace {

constexpr int32_t kNoToOrBy = 4180;
constexpr int32_t kBadTrigger = 4181;
constexpr int32_t kBadOperation = 4182;
constexpr int32_t kBadRotateType = 4183;
constexpr int32_t kNoAnimation = 4184;
constexpr int32_t kNoOperation = 4185;

// Each writer here asks this first, even the nested ones, so none can put out animation content
// for a version or subset without it.
bool HasAnimations(int32_t subset, int32_t version)
{
    return version >= QOB_VERSION_12 && subset != QOB_SUBSET_A;
}

// A value strictly between -kTolerance and kTolerance counts as not set, so an explicit zero
// cannot be told from a missing one. An indefinite time counts as set whatever its value.
bool IsSet(const TimeValue& time)
{
    return time.indefinite || time.value <= -kTolerance || time.value >= kTolerance;
}

// An unset time is a success without output, which lets the callers chain these calls without
// testing each time themselves.
int32_t WriteDuration(IXmlWriter* writer, const char16_t* name, const TimeValue& time)
{
    if (!IsSet(time))
        return QOB_OK;
    CWideString text;
    FormatDuration(time, text);
    return WriteAttributeString(writer, name, text) != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t WriteAnimationTiming(IXmlWriter* writer, const AnimationTiming& t)
{
    if (!t.from.IsEmpty() && WriteAttributeString(writer, u"From", t.from) != 0)
        return QOB_E_FAIL;
    // "To" takes precedence: with both texts set, "By" is silently left out. With neither, the
    // operation is refused, even if "From" is present.
    if (!t.to.IsEmpty()) {
        if (WriteAttributeString(writer, u"To", t.to) != 0)
            return QOB_E_FAIL;
    } else if (!t.by.IsEmpty()) {
        if (WriteAttributeString(writer, u"By", t.by) != 0)
            return QOB_E_FAIL;
    } else {
        return kNoToOrBy;
    }
    // The first code other than QOB_OK skips the remaining durations and is passed on unchanged.
    int32_t code = WriteDuration(writer, u"Begin", t.begin);
    if (code == QOB_OK)
        code = WriteDuration(writer, u"End", t.end);
    if (code == QOB_OK)
        code = WriteDuration(writer, u"Duration", t.duration);
    if (code != QOB_OK)
        return code;
    // The count is a number and not a length of time, so it goes through FormatTimeValue instead
    // of WriteDuration.
    if (IsSet(t.repeatCount)) {
        CWideString text;
        FormatTimeValue(t.repeatCount, text);
        if (WriteAttributeString(writer, u"RepeatCount", text) != 0)
            return QOB_E_FAIL;
    }
    code = WriteDuration(writer, u"RepeatDuration", t.repeatDuration);
    if (code != QOB_OK)
        return code;
    if (t.fill != 0 && WriteAttrWord(writer, u"Fill", u"Freeze") != 0)
        return QOB_E_FAIL;
    if (t.additive != 0 && WriteAttrWord(writer, u"Additive", u"Sum") != 0)
        return QOB_E_FAIL;
    if (t.accumulate != 0 && WriteAttrWord(writer, u"Accumulate", u"Sum") != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

int32_t WriteAnimationOpElement(IXmlWriter* writer, const CQOBAnimationOp* op, int32_t subset, int32_t version)
{
    if (!HasAnimations(subset, version) || op == nullptr)
        return QOB_E_FAIL;
    int32_t code = WriteAnimationTiming(writer, op->GetTiming());
    if (code != QOB_OK)
        return code;
    // Empty when SetAttribute was not called or got a code unknown for the kind. An operation
    // without a target attribute is refused here, after its timing has been written.
    if (op->GetAttributeName().IsEmpty())
        return QOB_E_FAIL;
    return WriteAttributeString(writer, u"AttributeName", op->GetAttributeName()) != 0 ? QOB_E_FAIL : QOB_OK;
}

int32_t WriteMotionAnimationElement(IXmlWriter* writer, const CQOBMotionAnimationOp* op, int32_t subset,
                                    int32_t version)
{
    if (!HasAnimations(subset, version) || op == nullptr)
        return QOB_E_FAIL;
    int32_t code = WriteAnimationTiming(writer, op->GetTiming());
    if (code != QOB_OK)
        return code;
    // The path is optional: an empty one drops the attribute and is no error.
    if (!op->GetPath().IsEmpty() && WriteAttributeString(writer, u"Path", op->GetPath()) != 0)
        return QOB_E_FAIL;
    // The automatic types write a RotateType word and ignore the angle. The angle type writes no
    // word, only RotateAngle, and not even that near zero: 45.0 gives the attribute, 0.0 gives
    // nothing.
    switch (op->GetRotateType()) {
    case QOB_ROTATE_AUTO: return WriteAttrWord(writer, u"RotateType", u"Auto") != 0 ? QOB_E_FAIL : QOB_OK;
    case QOB_ROTATE_AUTO_REVERSE:
        return WriteAttrWord(writer, u"RotateType", u"AutoReverse") != 0 ? QOB_E_FAIL : QOB_OK;
    case QOB_ROTATE_ANGLE:
        if (op->GetRotateAngle() > -kTolerance && op->GetRotateAngle() < kTolerance)
            return QOB_OK;
        return WriteAttrDouble(writer, u"RotateAngle", op->GetRotateAngle()) != 0 ? QOB_E_FAIL : QOB_OK;
    default: return kBadRotateType;
    }
}

// Null marks an unknown kind, which can get in through AddOperation; the caller turns it into
// kBadOperation before opening an element. A new kind needs a case here and, if it has its own
// class, a branch in WriteAnimationElement.
const char16_t* OperationElement(int32_t kind)
{
    switch (kind) {
    case kAnimationSimple: return u"SimpleAnimation";
    case kAnimationSet: return u"SetAnimation";
    case kAnimationMotion: return u"MotionAnimation";
    case kAnimationColor: return u"ColorAnimation";
    default: return nullptr;
    }
}

const char16_t* TriggerWord(int32_t trigger)
{
    switch (trigger) {
    case QOB_TRIGGER_CLICK: return u"Click";
    case QOB_TRIGGER_SEQUENCE: return u"Sequence";
    case QOB_TRIGGER_PARALLEL: return u"Parallel";
    default: return nullptr;
    }
}

}  // namespace

int32_t WriteAnimationElement(IXmlWriter* writer, CQOBAnimation* animation, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (!HasAnimations(subset, version) || animation == nullptr)
        return QOB_E_FAIL;
    // Checked before any output, so a bad trigger leaves the "Animation" element untouched.
    const char16_t* trigger = TriggerWord(animation->GetTrigger());
    if (trigger == nullptr)
        return kBadTrigger;
    // An attribute belongs to the start tag, so it has to be written before the RefIDList child.
    if (WriteAttrWord(writer, u"Trigger", trigger) != 0)
        return QOB_E_FAIL;
    CWideString ids;
    // Passed to the writer even when there are no ids, unlike the optional texts of an operation.
    FormatIntArray(animation->GetRefIds(), ids);
    if (WriteTextElement(writer, u"RefIDList", ids) != 0)
        return QOB_E_FAIL;
    if (animation->GetOperations().empty())
        return kNoOperation;
    for (const CQOBAnimation::Operation& operation : animation->GetOperations()) {
        const char16_t* element = OperationElement(operation.kind);
        if (element == nullptr)
            return kBadOperation;
        if (writer->StartElement(element) != 0)
            return QOB_E_FAIL;
        // The casts are unchecked and rely on the kind matching the filled pointer and its class,
        // as AddOp and AddMotionAnimationOp ensure; other callers of AddOperation must keep to
        // that. A null pointer stays null through the cast and is refused by the called writer.
        int32_t code = operation.kind == kAnimationMotion
                           ? WriteMotionAnimationElement(
                                 writer, static_cast<const CQOBMotionAnimationOp*>(operation.motion.get()), subset,
                                 version)
                           : WriteAnimationOpElement(writer, static_cast<const CQOBAnimationOp*>(operation.op.get()),
                                                     subset, version);
        // On an error the operation's element is left open and the code goes up unchanged, so the
        // output ends in the middle of the animation.
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(element) != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}

int32_t WriteTimeLineElement(IXmlWriter* writer, IQOBTimeLine* timeLine, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    // Gives null both for a null argument and for another implementation of the interface; either
    // ends in QOB_E_FAIL.
    auto* line = dynamic_cast<CQOBTimeLine*>(timeLine);
    if (!HasAnimations(subset, version) || line == nullptr)
        return QOB_E_FAIL;
    // The ID is an attribute of the open "TimeLine" element and so must precede the first
    // "Animation" child.
    int32_t code = line->GetIdentity().WriteIdAttribute(writer);
    if (code != QOB_OK)
        return code;
    // An empty time line is an error, not an empty element; callers with nothing to animate should
    // not write one.
    if (line->GetAnimations().empty())
        return kNoAnimation;
    for (const auto& animation : line->GetAnimations()) {
        if (writer->StartElement(u"Animation") != 0)
            return QOB_E_FAIL;
        code = WriteAnimationElement(writer, animation.get(), subset, version);
        if (code != QOB_OK)
            return code;
        if (writer->EndElement(u"Animation") != 0)
            return QOB_E_FAIL;
    }
    return QOB_OK;
}
