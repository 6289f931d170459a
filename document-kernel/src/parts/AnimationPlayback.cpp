// The animators of a page's time line: the choice of a value animator by
// the target's kind and the attribute name, and the motion animator.
#include "parts/AnimationPlayback.h"

#include <cmath>
#include <new>

#include "base/TextFormat.h"
#include "model/QuirAnimations.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "parts/PageContent.h"
#include "parts/PathGeometry.h"
#include "render/KitObjects.h"

namespace {

using AnimatorPtr = std::unique_ptr<CQuirAnimationTiming>;

// Compares without regard to the case of A to Z. The loop ends at the first text to run out, so
// the final test is what tells "Width" from a longer name that begins with it.
bool AttributeNameIs(const CWideString& name, const char16_t* expected)
{
    const char16_t* text = name.GetText();
    auto lower = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    for (; *text && *expected; ++text, ++expected)
        if (lower(*text) != lower(*expected))
            return false;
    return !*text && !*expected;
}

// Makes the get/set pair of a plain member. The object is captured as a raw pointer, so it must
// outlive the animator; writes go straight into the model, which is why the animators keep a saved
// value for Restore.
template <typename T, typename M>
QuirValueAccess<M> MemberAccess(T* object, M T::*member)
{
    return {[object, member] { return object->*member; }, [object, member](const M& value) { object->*member = value; }};
}

// The offset belongs to the page object as two separate numbers; this pair presents them as one
// point so that the point animators can be used.
QuirValueAccess<CGeoPoint> OffsetAccess(CQuirPageObject* object)
{
    return {[object] { return CGeoPoint(object->Offset[0], object->Offset[1]); },
            [object](const CGeoPoint& value) {
                object->Offset[0] = value.x;
                object->Offset[1] = value.y;
            }};
}

// An optional number of the model: 0 while absent; set makes it.
QuirValueAccess<double> OptionalAccess(std::unique_ptr<double>* slot)
{
    // Captures the address of the slot and not the number, because the number may not exist yet
    // and can be created by the first set.
    return {[slot] { return *slot ? **slot : 0.0; },
            [slot](const double& value) {
                // If the allocation fails the write is dropped without an exception.
                if (!*slot)
                    slot->reset(new (std::nothrow) double(0.0));
                if (*slot)
                    **slot = value;
            }};
}

// A colour element: opaque black while it has no value.
QuirValueAccess<CQuirValueArray> ColorAccess(std::unique_ptr<CQuirColorRef>* slot)
{
    // Returns a copy, so the saved colour of an animator stays valid when the set below replaces
    // the Value object.
    return {[slot] {
                if (*slot && (*slot)->Value)
                    return *(*slot)->Value;
                CQuirValueArray black;
                black.SetARGB(255, 0, 0, 0);
                return black;
            },
            [slot](const CQuirValueArray& value) {
                // The reference is created on demand, then gets a new Value object on each write;
                // a pointer to the former Value must not be kept across a set.
                if (!*slot)
                    slot->reset(new (std::nothrow) CQuirColorRef());
                if (!*slot)
                    return;
                (*slot)->Value.reset(new (std::nothrow) CQuirValueArray(value));
            }};
}

// Simple (kind 0) and set (kind 1) animators of a number or point.
template <typename V>
AnimatorPtr NumberRow(QuirValueAccess<V> access, int32_t kind, CQuirAnimationBase& child, const TimeValue& start)
{
    // Other kinds have no meaning for a number or point, and null tells the caller that there is
    // no animator.
    if (kind != 0 && kind != 1)
        return nullptr;
    return CreateValueAnimator(std::move(access), kind == 1, child, start);
}

AnimatorPtr BooleanRow(QuirValueAccess<uint8_t> access, int32_t kind, CQuirAnimationBase& child,
                       const TimeValue& start)
{
    // A boolean has no values in between, so only the set kind is accepted.
    return kind == 1 ? CreateValueAnimator(std::move(access), child, start) : nullptr;
}

AnimatorPtr EnumerationRow(QuirValueAccess<int32_t> access, QuirEnumReader reader, int32_t kind,
                           CQuirAnimationBase& child, const TimeValue& start)
{
    // Enumerations likewise can only be set. The reader turns the attribute's words into the
    // stored number.
    return kind == 1 ? CreateValueAnimator(std::move(access), reader, child, start) : nullptr;
}

AnimatorPtr ColorRow(std::unique_ptr<CQuirColorRef>* slot, int32_t kind, CQuirAnimationBase& child,
                     const TimeValue& start)
{
    // Colours interpolate under kind 3, where numbers use kind 0; kind 1 sets in both cases.
    if (kind != 1 && kind != 3)
        return nullptr;
    return CreateValueAnimator(ColorAccess(slot), kind == 1, child, start);
}

// "Name[i].Member" of an indexed item list: the index, or -1 when `name`
// is not of that form for `list` and `member`.
int32_t IndexedName(const CWideString& name, const char16_t* list, const char16_t* member, int32_t count)
{
    // Builds each possible name and compares it whole, so no index has to be parsed out of the
    // text. With a count of 2, "Ellipse[1].Radius" returns 1, while "Ellipse[2].Radius" and
    // "Ellipse[01].Radius" return -1.
    for (int32_t index = 0; index < count; ++index) {
        CWideString expected;
        expected.Format(u"%s[%d].%s", list, index, member);
        if (AttributeNameIs(name, expected.GetText()))
            return index;
    }
    return -1;
}

AnimatorPtr AxialShadingAnimator(CQuirAxialShd& shading, const CWideString& name, int32_t kind,
                                 CQuirAnimationBase& child, const TimeValue& start)
{
    if (AttributeNameIs(name, u"StartPoint"))
        return NumberRow(MemberAccess(&shading, &CQuirAxialShd::StartPoint), kind, child, start);
    if (AttributeNameIs(name, u"EndPoint"))
        return NumberRow(MemberAccess(&shading, &CQuirAxialShd::EndPoint), kind, child, start);
    // MemberAccess deduces its object type from both arguments. A member declared in CQuirShading
    // has that class in its pointer type, so the object must be passed as the base as well, or the
    // deduction conflicts.
    CQuirShading* base = &shading;
    if (AttributeNameIs(name, u"MapUnit"))
        return NumberRow(MemberAccess(base, &CQuirShading::MapUnit), kind, child, start);
    if (AttributeNameIs(name, u"MapType"))
        return EnumerationRow(MemberAccess(base, &CQuirShading::MapType), ReadMapTypeWord, kind, child, start);
    if (AttributeNameIs(name, u"Extend"))
        return EnumerationRow(MemberAccess(base, &CQuirShading::Extend), ReadIntWord, kind, child, start);
    if (AttributeNameIs(name, u"StartColor"))
        return ColorRow(&shading.StartColor, kind, child, start);
    if (AttributeNameIs(name, u"EndColor"))
        return ColorRow(&shading.EndColor, kind, child, start);
    return nullptr;
}

AnimatorPtr RadialShadingAnimator(CQuirRadialShd& shading, const CWideString& name, int32_t kind,
                                  CQuirAnimationBase& child, const TimeValue& start)
{
    // Needed for the same deduction reason as in AxialShadingAnimator.
    CQuirShading* base = &shading;
    if (AttributeNameIs(name, u"MapUnit"))
        return NumberRow(MemberAccess(base, &CQuirShading::MapUnit), kind, child, start);
    if (AttributeNameIs(name, u"Eccentricity"))
        return NumberRow(MemberAccess(&shading, &CQuirRadialShd::Eccentricity), kind, child, start);
    if (AttributeNameIs(name, u"Angle"))
        return NumberRow(MemberAccess(&shading, &CQuirRadialShd::Angle), kind, child, start);
    if (AttributeNameIs(name, u"MapType"))
        return EnumerationRow(MemberAccess(base, &CQuirShading::MapType), ReadMapTypeWord, kind, child, start);
    // The ellipse named must exist (an out-of-range item gives no animator).
    const int32_t count = static_cast<int32_t>(shading.Ellipse.size());
    // Maps an index to its item. It yields null for the -1 of a name that did not match, for an
    // index beyond the items present and for an empty entry, so the tests below can use the
    // pointer directly as their condition.
    auto ellipse = [&](int32_t index) { return index >= 0 && index < count ? shading.Ellipse[index].get() : nullptr; };
    // The 2 is the number of names tried, not of items present. If the name matches but the item
    // is missing, the later tests fail as well and the function ends in null.
    if (CQuirShadingEllipse* item = ellipse(IndexedName(name, u"Ellipse", u"Radius", 2)))
        return NumberRow(MemberAccess(item, &CQuirShadingEllipse::Radius), kind, child, start);
    if (CQuirShadingEllipse* item = ellipse(IndexedName(name, u"Ellipse", u"Center", 2)))
        return NumberRow(MemberAccess(item, &CQuirShadingEllipse::Center), kind, child, start);
    if (CQuirShadingEllipse* item = ellipse(IndexedName(name, u"Ellipse", u"Extend", 2)))
        return BooleanRow(MemberAccess(item, &CQuirShadingEllipse::Extend), kind, child, start);
    if (CQuirShadingEllipse* item = ellipse(IndexedName(name, u"Ellipse", u"Color", 2)))
        return ColorRow(&item->Color, kind, child, start);
    return nullptr;
}

AnimatorPtr TriangleShadingAnimator(CQuirTriShd& shading, const CWideString& name, int32_t kind,
                                    CQuirAnimationBase& child, const TimeValue& start)
{
    const int32_t count = static_cast<int32_t>(shading.Point.size());
    // Same rule as the ellipse lookup, for up to three points: a missing or empty one gives null
    // and no animator.
    auto point = [&](int32_t index) { return index >= 0 && index < count ? shading.Point[index].get() : nullptr; };
    if (CQuirShadingPoint* item = point(IndexedName(name, u"Point", u"Pos", 3)))
        return NumberRow(MemberAccess(item, &CQuirShadingPoint::Pos), kind, child, start);
    if (CQuirShadingPoint* item = point(IndexedName(name, u"Point", u"Color", 3)))
        return ColorRow(&item->Color, kind, child, start);
    return nullptr;
}

AnimatorPtr PatternAnimator(CQuirPattern& pattern, const CWideString& name, int32_t kind, CQuirAnimationBase& child,
                            const TimeValue& start)
{
    if (AttributeNameIs(name, u"Width"))
        return NumberRow(MemberAccess(&pattern, &CQuirPattern::Width), kind, child, start);
    if (AttributeNameIs(name, u"Height"))
        return NumberRow(MemberAccess(&pattern, &CQuirPattern::Height), kind, child, start);
    // XStep and YStep may be absent from the pattern, so they go through OptionalAccess, which
    // holds the address of the slot inside it.
    if (AttributeNameIs(name, u"XStep"))
        return NumberRow(OptionalAccess(&pattern.XStep), kind, child, start);
    if (AttributeNameIs(name, u"YStep"))
        return NumberRow(OptionalAccess(&pattern.YStep), kind, child, start);
    if (AttributeNameIs(name, u"ViewportOrg"))
        return NumberRow(MemberAccess(&pattern, &CQuirPattern::ViewportOrg), kind, child, start);
    if (AttributeNameIs(name, u"ReflectMethod"))
        return EnumerationRow(MemberAccess(&pattern, &CQuirPattern::ReflectMethod), ReadReflectionWord, kind, child,
                              start);
    return nullptr;
}

// Rows of text and path units; null when none matches (the colour rows follow).
AnimatorPtr TextOrPathAnimator(CQuirGraphic& unit, CQuirDrawParam* drawParam, const CWideString& name, int32_t kind,
                               CQuirAnimationBase& child, const TimeValue& start)
{
    // Tested before the kind of unit, as the line width of text and paths alike is kept in the
    // draw parameters. Without those there is nothing to animate.
    if (AttributeNameIs(name, u"Width"))
        return drawParam ? NumberRow(MemberAccess(drawParam, &CQuirDrawParam::Width), kind, child, start) : nullptr;
    // A name that matches none of the rows in this branch falls through to the colour rows below,
    // which text and paths share.
    if (auto* text = dynamic_cast<CQuirTextUnit*>(&unit)) {
        if (AttributeNameIs(name, u"Size"))
            return NumberRow(MemberAccess(text, &CQuirTextUnit::Size), kind, child, start);
        if (AttributeNameIs(name, u"HScale"))
            return NumberRow(MemberAccess(text, &CQuirTextUnit::HScale), kind, child, start);
        if (AttributeNameIs(name, u"Stroke"))
            return BooleanRow(MemberAccess(text, &CQuirTextUnit::Stroke), kind, child, start);
        if (AttributeNameIs(name, u"Fill"))
            return BooleanRow(MemberAccess(text, &CQuirTextUnit::Fill), kind, child, start);
        if (AttributeNameIs(name, u"ReadDirection"))
            return EnumerationRow(MemberAccess(text, &CQuirTextUnit::ReadDirection), ReadIntWord, kind, child, start);
        if (AttributeNameIs(name, u"CharDirection"))
            return EnumerationRow(MemberAccess(text, &CQuirTextUnit::CharDirection), ReadIntWord, kind, child, start);
    } else if (auto* path = dynamic_cast<CQuirPath*>(&unit)) {
        if (AttributeNameIs(name, u"Stroke"))
            return BooleanRow(MemberAccess(path, &CQuirPath::Stroke), kind, child, start);
        if (AttributeNameIs(name, u"Fill"))
            return BooleanRow(MemberAccess(path, &CQuirPath::Fill), kind, child, start);
        if (AttributeNameIs(name, u"Rule"))
            return EnumerationRow(MemberAccess(path, &CQuirPath::Rule), ReadFillRuleWord, kind, child, start);
    }
    // Both colours live in the draw parameters, so without them no further row can match.
    if (!drawParam)
        return nullptr;
    if (AttributeNameIs(name, u"FillColor"))
        return ColorRow(&drawParam->FillColor, kind, child, start);
    if (AttributeNameIs(name, u"StrokeColor"))
        return ColorRow(&drawParam->StrokeColor, kind, child, start);
    return nullptr;
}

}  // namespace

// Chooses the animator from the attribute name and the target's unit. Null covers a child that is
// no property animation, a target without a unit, an unknown name and a kind the attribute does
// not accept; the caller need not tell them apart.
AnimatorPtr CreatePropertyAnimator(CQuirPageObject& target, CQuirAnimationBase& child, const TimeValue& start)
{
    auto* property = dynamic_cast<CQuirPropertyAnimation*>(&child);
    CQuirGraphic* unit = target.Unit;
    if (!property || !unit)
        return nullptr;
    const CWideString& name = property->AttributeName;
    const int32_t kind = child.GetKindCode();
    // Alpha, _Offset and Invisible are tested ahead of the switch because they work for a unit of
    // any resource type. _Offset is the one that changes the page object and not its unit.
    if (AttributeNameIs(name, u"Alpha"))
        return NumberRow(MemberAccess(unit, &CQuirGraphic::Alpha), kind, child, start);
    if (AttributeNameIs(name, u"_Offset"))
        return NumberRow(OffsetAccess(&target), kind, child, start);
    if (AttributeNameIs(name, u"Invisible"))
        return BooleanRow(MemberAccess(unit, &CQuirGraphic::Invisible), kind, child, start);
    // The resource type picks the group of attributes. Within the groups the class is confirmed
    // with dynamic_cast, so a type number that disagrees with the real class gives null and not an
    // invalid access.
    switch (unit->GetResourceType()) {
    case 12:
    case 13:
        return TextOrPathAnimator(*unit, target.DrawParamObject, name, kind, child, start);
    case 15: {
        auto* image = dynamic_cast<CQuirImage*>(unit);
        if (!image)
            return nullptr;
        if (AttributeNameIs(name, u"UnitWidth"))
            return NumberRow(MemberAccess(image, &CQuirImage::UnitWidth), kind, child, start);
        if (AttributeNameIs(name, u"UnitHeight"))
            return NumberRow(MemberAccess(image, &CQuirImage::UnitHeight), kind, child, start);
        return nullptr;
    }
    case 18: {
        auto* composite = dynamic_cast<CQuirCompositeGraphicUnit*>(unit);
        if (!composite)
            return nullptr;
        if (AttributeNameIs(name, u"Width"))
            return NumberRow(MemberAccess(composite, &CQuirCompositeGraphicUnit::Width), kind, child, start);
        if (AttributeNameIs(name, u"Height"))
            return NumberRow(MemberAccess(composite, &CQuirCompositeGraphicUnit::Height), kind, child, start);
        return nullptr;
    }
    case 19:
        // One resource type covers three shading classes, which only the casts can tell apart.
        if (auto* axial = dynamic_cast<CQuirAxialShd*>(unit))
            return AxialShadingAnimator(*axial, name, kind, child, start);
        if (auto* radial = dynamic_cast<CQuirRadialShd*>(unit))
            return RadialShadingAnimator(*radial, name, kind, child, start);
        if (auto* triangle = dynamic_cast<CQuirTriShd*>(unit))
            return TriangleShadingAnimator(*triangle, name, kind, child, start);
        return nullptr;
    case 20:
        if (auto* pattern = dynamic_cast<CQuirPattern*>(unit))
            return PatternAnimator(*pattern, name, kind, child, start);
        return nullptr;
    default:
        return nullptr;
    }
}

AnimatorPtr CreateAnimator(CQuirPageObject* target, int32_t step, CQuirAnimationBase* child,
                           const TimeValue& stepStart)
{
    if (!target || !child)
        return nullptr;
    AnimatorPtr animator;
    // Kinds 0, 1 and 3 animate an attribute, kind 2 moves the object along a path; any other kind
    // gives null.
    switch (child->GetKindCode()) {
    case 0:
    case 1:
    case 3: animator = CreatePropertyAnimator(*target, *child, stepStart); break;
    case 2:
        if (auto* motion = dynamic_cast<CQuirMotionAnimation*>(child))
            animator = CreateMotionAnimator(*motion, stepStart, target);
        break;
    default: break;
    }
    if (!animator)
        return nullptr;
    // Filled in here for both sorts of animator. The motion animator depends on it: its Apply and
    // Restore do nothing until Target is set. Child and target are kept by address and must
    // outlive the animator.
    animator->Animation = child;
    animator->Step = step;
    animator->Target = target;
    return animator;
}

// Turns abbreviated path text into straight pieces: points receives the coordinates as x, y pairs
// and starts the index of the first point of each figure. Returns 0 on success, 1 for an empty or
// unusable path and 8 when memory runs out.
int32_t FlattenPathData(const char16_t* text, double tolerance, std::vector<double>& points,
                        std::vector<int32_t>& starts)
{
    if (!text || !*text)
        return 1;
    CQuirPath path;
    auto* data = new (std::nothrow) CQuirNarrowText();
    if (!data)
        return 8;
    // The local path takes ownership at once, so each return below frees the text.
    path.AbbreviatedData.reset(data);
    // A negative result is told apart by the buffer: if it was never allocated the cause is
    // memory, otherwise the text.
    if (WideToUtf8Alloc(text, -1, &data->Text) < 0)
        return data->Text ? 1 : 8;
    // The order is fixed: the text is compiled first, the device path is built from the compiled
    // path, and only that one can be flattened.
    if (CompilePath(path) != 0)
        return 1;
    CZemKitPath device;
    if (BuildDevicePath(path, CFloatMatrix(), &device) != 0)
        return 1;
    // Flatten fills the caller's vectors, whose growth can throw; the exception is turned into the
    // memory code here.
    try {
        if (!device.Flatten(tolerance, points, starts))
            return 1;
    } catch (const std::bad_alloc&) {
        return 8;
    }
    return 0;
}

// Turns flattened points into entries that carry the length of their segment and the distance from
// the start of the path, which is what Apply searches. starts must be ascending, since only the
// next one is compared.
bool BuildMotionPolyline(const std::vector<double>& points, const std::vector<int32_t>& starts,
                         CQuirMotionAnimator& animator)
{
    const size_t count = points.size() / 2;
    // A path without points, or whose first figure does not begin at point 0, cannot be followed.
    if (count == 0 || starts.empty() || starts.front() != 0)
        return false;
    animator.Points.clear();
    animator.Points.reserve(count);
    size_t nextStart = 0;
    double cumulative = 0.0;
    for (size_t i = 0; i < count; ++i) {
        CQuirMotionAnimator::Entry entry;
        entry.x = points[2 * i];
        entry.y = points[2 * i + 1];
        // A point that begins a figure gets no computed length, so the jump from the previous
        // figure costs no time. This relies on a new Entry having a segment of 0. Points (0,0),
        // (3,4), (10,10), (10,12) with starts 0 and 2 give cumulative lengths 0, 5, 5, 7.
        const bool figureStart = nextStart < starts.size() && static_cast<size_t>(starts[nextStart]) == i;
        if (figureStart)
            ++nextStart;
        if (!figureStart && i > 0) {
            const CQuirMotionAnimator::Entry& previous = animator.Points.back();
            entry.segment = std::hypot(entry.x - previous.x, entry.y - previous.y);
        }
        cumulative += entry.segment;
        entry.cumulative = cumulative;
        animator.Points.push_back(entry);
    }
    animator.TotalLength = cumulative;
    return true;
}

// Prepares the motion completely or returns null. It leaves Target unset, which CreateAnimator
// adds afterwards.
AnimatorPtr CreateMotionAnimator(CQuirMotionAnimation& child, const TimeValue& stepStart, CQuirPageObject* target)
{
    if (!target)
        return nullptr;
    std::unique_ptr<CQuirMotionAnimator> animator(new (std::nothrow) CQuirMotionAnimator());
    if (!animator || animator->ResolveTiming(child, stepStart) != 0)
        return nullptr;
    const CQuirFileContext* context = target->GetFileContext();
    double unit = context ? context->GetDefaultUnit() : 0.1;
    // Written as a negated comparison so that a NaN is caught too. The limit also keeps the
    // division below bounded: the tolerance is the inverse of the unit, 10 for the fallback of
    // 0.1.
    if (!(unit >= 0.0001) || !std::isfinite(unit))
        unit = 0.1;
    std::vector<double> points;
    std::vector<int32_t> starts;
    // The block also covers BuildMotionPolyline, whose reserve can throw.
    try {
        if (FlattenPathData(child.Path.GetText(), 1.0 / unit, points, starts) != 0 ||
            !BuildMotionPolyline(points, starts, *animator))
            return nullptr;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    animator->RotateType = child.RotateType;
    // Given in degrees, used in radians: 90 becomes about 1.57.
    animator->RotateAngle = child.RotateAngle * M_PI / 180.0;
    // Saved at creation, so Restore has a matrix even if no Apply has succeeded yet.
    animator->SavedCTM = target->CTM;
    return animator;
}

bool CQuirMotionAnimator::Apply(int32_t step, double time)
{
    double progress = 0;
    if (!Target || !IsActiveAt(step, time, &progress))
        return false;
    // Progress counts along the length of the path, so the speed does not depend on how many
    // points a curve was flattened into.
    const double distance = TotalLength * progress;
    size_t index = 0;
    // Finds the first point at or beyond the distance; the object is then on the segment that ends
    // there.
    while (index < Points.size() && Points[index].cumulative < distance)
        ++index;
    // Reached for a distance past the end of the path, and for a path without entries.
    if (index == Points.size())
        return false;
    // At distance 0 the first point itself matches, but it ends no segment. The segment to the
    // second point is used, which also supplies a direction.
    if (index == 0) {
        if (Points.size() < 2)
            return false;
        index = 1;
    }
    const Entry& entry = Points[index];
    const Entry& previous = Points[index - 1];
    // Protects the division below; so short a segment has no dependable direction either.
    if (entry.segment < 0.0001)
        return false;
    // The share of the segment covered: the bracket is the distance at which the segment begins.
    // On the segment from (0,0) to (3,4), a distance of 2.5 gives f = 0.5 and the point (1.5, 2).
    const double f = (distance - (entry.cumulative - entry.segment)) / entry.segment;
    const double x = previous.x + f * (entry.x - previous.x);
    const double y = previous.y + f * (entry.y - previous.y);
    // The matrix keeps floats: a point beyond their range is not applied.
    if (!(std::fabs(x) <= 3.4e38) || !(std::fabs(y) <= 3.4e38))
        return false;
    double angle = RotateAngle;
    // Type 3 keeps the fixed RotateAngle. Other types turn the object by the angle of the segment
    // against the x axis, and type 2 adds half a turn to that.
    if (RotateType != 3) {
        angle = GeoSignedAngle(1.0, 0.0, entry.x - previous.x, entry.y - previous.y);
        if (RotateType == 2)
            angle += M_PI;
    }
    if (!std::isfinite(angle))
        return false;
    CFloatMatrix motion;
    CFloatMatrix::Compose(motion, 1.0, angle, 0.0, 1.0, x, y);
    // An additive motion starts from the matrix present now, perhaps set by another animator, and
    // Restore goes back to that one.
    if (Additive)
        SavedCTM = Target->CTM;
    // A copy is cleared of its translation, so the position comes from the path point while scale
    // and rotation remain. SavedCTM itself must stay whole for Restore.
    CFloatMatrix linear = SavedCTM;
    linear.e = 0.0f;
    linear.f = 0.0f;
    CFloatMatrix placed;
    CFloatMatrix::Multiply(placed, motion, linear);
    SetPageObjectCTM(*Target, placed);
    return true;
}

void CQuirMotionAnimator::Restore()
{
    if (Target)
        SetPageObjectCTM(*Target, SavedCTM);
}
