// The script classes over graphic objects: "GraphicREF" (a page object's
// placement), "GraphicUnit", "Image", "Text" and "Control", each object
// carrying its host record in its private slot.
#include <cmath>

#include <js/Object.h>
#include <js/PropertySpec.h>

#include "base/FloatMatrix.h"
#include "model/QuirControls.h"
#include "model/QuirGraphics.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "parts/PageContent.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "script/ScriptHost.h"
#include "text/TextLayout.h"

namespace {

// NewScriptObject writes the record pointer into this slot and TargetOf reads it back. Each class
// below reserves exactly one slot, so 0 is the only valid index.
constexpr uint32_t kTargetSlot = 0;
constexpr double kPi = 3.141592653589793;
// Lies just under the largest float (about 3.4028e38), so a double that passes FitsFloat can be
// cast to float without overflowing.
constexpr double kFloatLimit = 3.4e38;

// With no finalize hook, collecting a script object frees nothing: the record in its slot belongs
// to the host, which drops it in its destructor.
const JSClassOps kScriptObjectOps = {};

// The engine keeps the address of an object's class, so these must stay static. The same address
// is what IsScriptClass compares.
const JSClass kGraphicRefClass = {"GraphicREF", JSCLASS_HAS_RESERVED_SLOTS(1), &kScriptObjectOps, nullptr, nullptr, nullptr};
const JSClass kGraphicUnitClass = {"GraphicUnit", JSCLASS_HAS_RESERVED_SLOTS(1), &kScriptObjectOps, nullptr, nullptr, nullptr};
const JSClass kImageClass = {"Image", JSCLASS_HAS_RESERVED_SLOTS(1), &kScriptObjectOps, nullptr, nullptr, nullptr};
const JSClass kTextClass = {"Text", JSCLASS_HAS_RESERVED_SLOTS(1), &kScriptObjectOps, nullptr, nullptr, nullptr};
const JSClass kControlClass = {"Control", JSCLASS_HAS_RESERVED_SLOTS(1), &kScriptObjectOps, nullptr, nullptr, nullptr};

// Compares class addresses, not names. A class added to this file has to be listed here too, or
// each of its accessors fails in TargetOf with "not a graphic object".
bool IsScriptClass(const JSClass* clasp)
{
    return clasp == &kGraphicRefClass || clasp == &kGraphicUnitClass || clasp == &kImageClass ||
           clasp == &kTextClass || clasp == &kControlClass;
}

// The record of the accessor's object; null (the hook fails) for an object
// of another class or one without a record.
ZemScriptTarget* TargetOf(JSContext* context, const JS::CallArgs& args)
{
    // A script can call an accessor with any `this`, for example through Function.prototype.call.
    // The class is therefore checked before the slot is read: slot 0 of a foreign object may be
    // absent or hold something else.
    if (args.thisv().isObject()) {
        JSObject* object = &args.thisv().toObject();
        if (IsScriptClass(JS::GetClass(object)))
            if (auto* target = JS::GetMaybePtrFromReservedSlot<ZemScriptTarget>(object, kTargetSlot))
                return target;
    }
    // Leaves an exception pending, so a hook that gets null only has to return false and must not
    // report again.
    JS_ReportErrorASCII(context, "not a graphic object");
    return nullptr;
}

// NaN and both infinities fail the first test; the limit itself still passes.
bool FitsFloat(double value) { return std::isfinite(value) && std::fabs(value) <= kFloatLimit; }

// A matrix whose values stay finite floats, or false.
bool SetFloat(float& slot, double value)
{
    // On failure the slot keeps its old value. Callers that chain several calls with && may
    // already have written the earlier slots, so they must work on a copy.
    if (!FitsFloat(value))
        return false;
    slot = static_cast<float>(value);
    return true;
}

// Changes of the placement; a result that is no finite float changes nothing.
void TransformPlacement(ZemScriptTarget& target, int32_t id, double v, JSContext* context)
{
    // All the arithmetic runs on the copy `m`, and the object is written once at the end. If `a`
    // fits but `d` overflows, the object still has its old matrix.
    CQuirPageObject& object = *target.object;
    CFloatMatrix m = object.CTM;
    bool changed = true;
    switch (id) {
    // The product is formed in double and checked before it is narrowed. With a = d = 2, a factor
    // of 3 gives 6 and 6; the other four values, the position among them, stay as they are.
    case 1: changed = SetFloat(m.a, m.a * v) && SetFloat(m.d, m.d * v); break;
    case 2:
        // A factor of 0 or one that is not finite is ignored.
        changed = v != 0 && std::isfinite(v) && SetFloat(m.a, m.a / v) && SetFloat(m.d, m.d / v);
        break;
    case 3:
    case 4: {
        // fmod of an infinity gives NaN, which would spread into the sine and cosine, so such
        // angles are dropped here.
        if (!std::isfinite(v)) {
            changed = false;
            break;
        }
        // Degrees to radians, with opposite signs for the two directions. Reducing by whole turns
        // first keeps precision for large angles. On an identity matrix ROTATE = 450 becomes 90,
        // so c is about 0 and s is -1, giving a = 0, b = 1, c = -1, d = 0 up to rounding;
        // ANTIROTATE = 90 gives b = -1 and c = 1.
        const double t = (id == 3 ? -1.0 : 1.0) * std::fmod(v, 360.0) * kPi / 180.0;
        const float c = static_cast<float>(std::cos(t));
        const float s = static_cast<float>(std::sin(t));
        // Each new value needs two old ones, so the old matrix is kept: without it, m.c would be
        // computed from the m.a just overwritten. The values e and f are left alone, so the object
        // turns in place and its origin does not move.
        const CFloatMatrix before = m;
        changed = SetFloat(m.a, double(before.a) * c - double(before.c) * s) &&
                  SetFloat(m.b, double(before.b) * c - double(before.d) * s) &&
                  SetFloat(m.c, double(before.a) * s + double(before.c) * c) &&
                  SetFloat(m.d, double(before.b) * s + double(before.d) * c);
        break;
    }
    // Moving changes only e (left and right) or f (up and down). Up subtracts from f, so f grows
    // downwards. A NaN or infinite distance fails in SetFloat and moves nothing.
    case 5: changed = SetFloat(m.e, m.e - v); break;
    case 6: changed = SetFloat(m.e, m.e + v); break;
    case 7: changed = SetFloat(m.f, m.f - v); break;
    case 8: changed = SetFloat(m.f, m.f + v); break;
    default: changed = false; break;
    }
    // Leaving here also keeps the page off the list of changed pages, so an ignored operation does
    // not cause a save.
    if (!changed)
        return;
    // The matrix goes to the object first, then the page is queued for the host's StoreChanges at
    // the end of the run. A context has a host only while a script runs; without one the object
    // still changes, but nothing is queued.
    SetPageObjectCTM(object, m);
    if (CZemScriptHost* host = CZemScriptHost::Of(context))
        host->NotePageChanged(target.page);
}

// Only CTM (id 0) has a readable value. The other ids are commands that act when assigned, so
// reading them gives undefined and is no error.
bool GraphicRefGet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    if (!target || !target->object)
        return false;
    args.rval().setUndefined();
    if (id != 0)
        return true;
    // The matrix is formatted as text and its outer brackets are taken off, each only if present,
    // so a script sees the bare numbers. GraphicRefSet accepts the same form back.
    CWideString text;
    CFloatMatrix::Format(text, target->object->CTM);
    std::u16string inner(text.GetText() ? text.GetText() : u"");
    if (!inner.empty() && inner.front() == u'[')
        inner.erase(0, 1);
    if (!inner.empty() && inner.back() == u']')
        inner.pop_back();
    return SetScriptText(context, args.rval(), inner.c_str());
}

// Id 0 replaces the whole matrix from text; for the other ids the assigned number is the amount of
// a relative change. Values of the wrong type are ignored without a script error.
bool GraphicRefSet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    if (!target || !target->object)
        return false;
    JS::HandleValue value = args.get(0);
    args.rval().setUndefined();
    if (id == 0) {
        // Nothing is converted here: a number or an array assigned to CTM leaves the matrix as it
        // was.
        if (!value.isString())
            return true;
        CWideString text;
        if (!ScriptValueToText(context, value, text))
            return false;
        const char16_t* p = text.GetText() ? text.GetText() : u"";
        // Opening brackets are optional, so text with or without them is read alike.
        while (*p == u'[')
            ++p;
        double v[6];
        // The array is not initialised, so it may be read only once all six numbers are known to
        // be there. Text such as "1 0 0 1" is ignored as a whole.
        if (ParseBlankSeparatedNumbers(p, v, 6) < 6)
            return true;
        CFloatMatrix m;
        // All six values are checked before the first is used, so one number beyond the float
        // range rejects the whole matrix instead of part of it.
        for (int i = 0; i < 6; ++i)
            if (!FitsFloat(v[i]))
                return true;
        m = CFloatMatrix(float(v[0]), float(v[1]), float(v[2]), float(v[3]), float(v[4]), float(v[5]));
        SetPageObjectCTM(*target->object, m);
        if (CZemScriptHost* host = CZemScriptHost::Of(context))
            host->NotePageChanged(target->page);
        return true;
    }
    // Tests the type of the value and does not convert it: SCALEUP = 2 works, SCALEUP = "2" does
    // nothing.
    if (value.isNumber())
        TransformPlacement(*target, id, value.toNumber(), context);
    return true;
}

// Serves plain units and also images, texts and controls, whose objects get these properties in
// addition to their own. It therefore uses only members of the base class CQuirGraphic.
bool GraphicUnitGet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    if (!target || !target->unit)
        return false;
    CQuirGraphic& unit = *target->unit;
    switch (id) {
    case 9: return SetScriptText(context, args.rval(), unit.GetName());
    case 10: args.rval().setBoolean(unit.Invisible != 0); return true;
    // Widening a float shows its rounding: an Alpha stored as 0.1 is read by a script as
    // 0.10000000149011612.
    case 11: args.rval().setNumber(static_cast<double>(unit.Alpha)); return true;
    default: args.rval().setUndefined(); return true;
    }
}

// Changes the unit in memory. NotePageChanged, which queues a page for saving, is called by the
// placement setters only.
bool GraphicUnitSet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    if (!target || !target->unit)
        return false;
    JS::HandleValue value = args.get(0);
    args.rval().setUndefined();
    // Invisible takes a real boolean and is stored as 1 or 0. Alpha has no range check beyond
    // being a finite float; SetFloat leaves the old value when the number does not fit.
    if (id == 10 && value.isBoolean())
        target->unit->Invisible = value.toBoolean() ? 1 : 0;
    else if (id == 11 && value.isNumber())
        SetFloat(target->unit->Alpha, value.toNumber());
    return true;
}

bool ImageGet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    // dynamic_cast of a null pointer gives null, so the one test below covers a failed TargetOf, a
    // record without a unit and a unit of another type.
    auto* image = target ? dynamic_cast<CQuirImage*>(target->unit) : nullptr;
    if (!image)
        return false;
    // The hook is bound to ids 12 and 13 only, so everything that is not 12 means the height.
    args.rval().setNumber(id == 12 ? image->UnitWidth : image->UnitHeight);
    return true;
}

bool ImageSet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    auto* image = target ? dynamic_cast<CQuirImage*>(target->unit) : nullptr;
    if (!image)
        return false;
    JS::HandleValue value = args.get(0);
    args.rval().setUndefined();
    // Anything but a number leaves the size unchanged, without an error.
    if (value.isNumber())
        (id == 12 ? image->UnitWidth : image->UnitHeight) = value.toNumber();
    return true;
}

// An integer angle reduced below 360 when it is one of the four directions.
bool DirectionValue(const JS::Value& value, int32_t& direction)
{
    // toNumber is valid only on a number, so callers must test isNumber first, as TextSet does.
    double number = value.toNumber();
    int64_t angle = 0;
    // The engine may hold the same whole number as an int32 or as a double, so both forms are
    // taken. The bound of 9e15 stays below 2^53, where doubles still hold whole numbers exactly,
    // and well inside int64, so the cast is defined.
    if (value.isInt32())
        angle = value.toInt32();
    else if (std::isfinite(number) && number == std::trunc(number) && std::fabs(number) < 9e15)
        angle = static_cast<int64_t>(number);
    // 450 becomes 90 and 720 becomes 0. Negative angles are not reduced, so -90 is refused by the
    // next test, as is 45.
    if (angle >= 360)
        angle %= 360;
    if (angle != 0 && angle != 90 && angle != 180 && angle != 270)
        return false;
    direction = static_cast<int32_t>(angle);
    return true;
}

// The Font resource a text unit names, found from the unit's page.
CQuirFont* TextFont(const ZemScriptTarget& target, const CQuirTextUnit& text)
{
    // A Font of 0 names no resource, and without a page there is no container to search.
    if (text.Font == 0 || !target.page)
        return nullptr;
    // The cast also turns a resource of another class into null, so callers handle a missing font
    // and a wrong one in the same way.
    return dynamic_cast<CQuirFont*>(QuirFindResource(target.page->GetResourceContainer(), 10, text.Font));
}

bool TextGet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    auto* text = target ? dynamic_cast<CQuirTextUnit*>(target->unit) : nullptr;
    if (!text)
        return false;
    switch (id) {
    case 14: args.rval().setNumber(text->Size); return true;
    case 15: args.rval().setBoolean(text->Stroke != 0); return true;
    case 16: args.rval().setBoolean(text->Fill != 0); return true;
    case 17: args.rval().setInt32(text->ReadDirection); return true;
    case 18: args.rval().setInt32(text->CharDirection); return true;
    case 19: {
        // Set before the lookup because a text whose font is not found is no error: the property
        // then reads as undefined.
        args.rval().setUndefined();
        CQuirFont* font = TextFont(*target, *text);
        return !font || SetScriptText(context, args.rval(), font->FontName.GetText());
    }
    default: args.rval().setUndefined(); return true;
    }
}

// Numbers, booleans and directions of the wrong type or value are ignored silently. FontName alone
// converts whatever it is given to text, and can fail while doing so.
bool TextSet(JSContext* context, const JS::CallArgs& args, int32_t id)
{
    ZemScriptTarget* target = TargetOf(context, args);
    auto* text = target ? dynamic_cast<CQuirTextUnit*>(target->unit) : nullptr;
    if (!text)
        return false;
    JS::HandleValue value = args.get(0);
    args.rval().setUndefined();
    int32_t direction = 0;
    switch (id) {
    case 14:
        if (value.isNumber())
            text->Size = value.toNumber();
        return true;
    case 15:
    case 16:
        if (value.isBoolean())
            (id == 15 ? text->Stroke : text->Fill) = value.toBoolean() ? 1 : 0;
        return true;
    case 17:
    case 18:
        // The character rotation is built from CharDirection at each drawing.
        if (value.isNumber() && DirectionValue(value, direction))
            (id == 17 ? text->ReadDirection : text->CharDirection) = direction;
        return true;
    case 19: {
        // The name belongs to the font resource and not to the unit, so other texts that resolve
        // to the same resource get the new name too. Without a font the value is not even
        // converted.
        CQuirFont* font = TextFont(*target, *text);
        if (!font)
            return true;
        CWideString name;
        if (!ScriptValueToText(context, value, name))
            return false;
        // The name must be stored before the cached face is dropped and the unit is measured, or
        // the measuring could still pick the face of the old name.
        font->FontName = name;
        // The cache drops the face it chose for the font; the unit's runs are
        // measured again in the face the new name selects.
        if (CZemFontCache* cache = TextFontCache(text->GetFileContext()))
            cache->RemoveFont(text->Font);
        MeasureAll(*text);
        return true;
    }
    default: return true;
    }
}

// Gives null when there is no running host, no form data, no binding or no value for the field. A
// field that exists but is empty gives an empty string, so a script can tell the two apart.
bool ControlGet(JSContext* context, const JS::CallArgs& args, int32_t)
{
    ZemScriptTarget* target = TargetOf(context, args);
    auto* control = target ? dynamic_cast<CQuirControl*>(target->unit) : nullptr;
    if (!control)
        return false;
    args.rval().setNull();
    CZemScriptHost* host = CZemScriptHost::Of(context);
    CQuirForms* forms = host ? host->Forms() : nullptr;
    CWideString value;
    if (!forms || control->Binding.IsEmpty() || forms->GetCurrentFieldValue(control->Binding, value) != 0)
        return true;
    return SetScriptText(context, args.rval(), value.GetText());
}

// Takes any value as text: 12 is stored as "12", true as "true" and null as "null". The conversion
// comes first, so a value that cannot become text raises its error even for a control without a
// binding.
bool ControlSet(JSContext* context, const JS::CallArgs& args, int32_t)
{
    ZemScriptTarget* target = TargetOf(context, args);
    auto* control = target ? dynamic_cast<CQuirControl*>(target->unit) : nullptr;
    if (!control)
        return false;
    CWideString value;
    if (!ScriptValueToText(context, args.get(0), value))
        return false;
    args.rval().setUndefined();
    CZemScriptHost* host = CZemScriptHost::Of(context);
    // FormEditor loads the form data on first use. The edit stays in the editor until StoreChanges
    // commits it after the run.
    if (CQuirFormDataEditor* editor = host ? host->FormEditor() : nullptr; editor && !control->Binding.IsEmpty())
        editor->SetFormFieldValue(control->Binding.GetText(), value.GetText() ? value.GetText() : u"");
    return true;
}

using ScriptHook = bool (*)(JSContext*, const JS::CallArgs&, int32_t);

// One native per property, each passing its tiny id to the class's hook.
template <ScriptHook Hook, int32_t Id>
bool PropertyNative(JSContext* context, unsigned argc, JS::Value* vp)
{
    // An engine native has no parameter for user data, so the id is a template argument and each
    // property gets a function of its own.
    return Hook(context, JS::CallArgsFromVp(argc, vp), Id);
}

// The parentheses around PropertyNative<...> are needed: without them the preprocessor would split
// the macro's argument at the comma between hook and id.
#define ZEM_SCRIPT_PROPERTY(name, get, set, id) \
    JS_PSGS(name, (PropertyNative<get, id>), (PropertyNative<set, id>), JSPROP_ENUMERATE)

// The ids are the contract between these tables and the hooks' switches, so both have to change
// together. Ids 0 to 20 are used once each across the tables.
const JSPropertySpec kGraphicRefProperties[] = {
    ZEM_SCRIPT_PROPERTY("CTM", GraphicRefGet, GraphicRefSet, 0),
    ZEM_SCRIPT_PROPERTY("SCALEUP", GraphicRefGet, GraphicRefSet, 1),
    ZEM_SCRIPT_PROPERTY("SCALEDOWN", GraphicRefGet, GraphicRefSet, 2),
    ZEM_SCRIPT_PROPERTY("ROTATE", GraphicRefGet, GraphicRefSet, 3),
    ZEM_SCRIPT_PROPERTY("ANTIROTATE", GraphicRefGet, GraphicRefSet, 4),
    ZEM_SCRIPT_PROPERTY("MOVELEFT", GraphicRefGet, GraphicRefSet, 5),
    ZEM_SCRIPT_PROPERTY("MOVERIGHT", GraphicRefGet, GraphicRefSet, 6),
    ZEM_SCRIPT_PROPERTY("MOVEUP", GraphicRefGet, GraphicRefSet, 7),
    ZEM_SCRIPT_PROPERTY("MOVEDOWN", GraphicRefGet, GraphicRefSet, 8),
    JS_PS_END};

// Name has a getter only, so assigning to it has no effect, or throws in strict mode code.
const JSPropertySpec kGraphicUnitProperties[] = {
    JS_PSG("Name", (PropertyNative<GraphicUnitGet, 9>), JSPROP_ENUMERATE),
    ZEM_SCRIPT_PROPERTY("Invisible", GraphicUnitGet, GraphicUnitSet, 10),
    ZEM_SCRIPT_PROPERTY("Alpha", GraphicUnitGet, GraphicUnitSet, 11),
    JS_PS_END};

const JSPropertySpec kImageProperties[] = {
    ZEM_SCRIPT_PROPERTY("UnitWidth", ImageGet, ImageSet, 12),
    ZEM_SCRIPT_PROPERTY("UnitHeight", ImageGet, ImageSet, 13),
    JS_PS_END};

const JSPropertySpec kTextProperties[] = {
    ZEM_SCRIPT_PROPERTY("Size", TextGet, TextSet, 14),
    ZEM_SCRIPT_PROPERTY("Stroke", TextGet, TextSet, 15),
    ZEM_SCRIPT_PROPERTY("Fill", TextGet, TextSet, 16),
    ZEM_SCRIPT_PROPERTY("ReadDirection", TextGet, TextSet, 17),
    ZEM_SCRIPT_PROPERTY("CharDirection", TextGet, TextSet, 18),
    ZEM_SCRIPT_PROPERTY("FontName", TextGet, TextSet, 19),
    JS_PS_END};

const JSPropertySpec kControlProperties[] = {
    ZEM_SCRIPT_PROPERTY("Value", ControlGet, ControlSet, 20),
    JS_PS_END};

#undef ZEM_SCRIPT_PROPERTY

// Makes an object of `clasp` carrying `target`, with its accessors defined on the object itself
// rather than on a prototype. Returns null without a target or when the engine fails; a half-built
// object is then simply left to the collector.
JSObject* NewScriptObject(JSContext* context, const JSClass* clasp, const JSPropertySpec* own, bool unitProperties,
                          ZemScriptTarget* target)
{
    if (!target)
        return nullptr;
    // Rooted because defining properties allocates and may start a collection, which could free or
    // move an object held by a bare pointer.
    JS::RootedObject object(context, JS_NewObject(context, clasp));
    if (!object)
        return nullptr;
    // The collector does not trace a private value, so the record must outlive the object. The
    // host ensures this by dropping its global and collecting before it frees the records.
    JS::SetReservedSlot(object, kTargetSlot, JS::PrivateValue(target));
    if (!JS_DefineProperties(context, object, own))
        return nullptr;
    if (unitProperties && !JS_DefineProperties(context, object, kGraphicUnitProperties))
        return nullptr;
    return object;
}

}  // namespace

JSObject* NewGraphicUnitScriptObject(JSContext* context, ZemScriptTarget* target)
{
    // The unit table is passed as the object's own, so the flag is false; with true the same
    // properties would be defined twice.
    return NewScriptObject(context, &kGraphicUnitClass, kGraphicUnitProperties, false, target);
}

JSObject* NewGraphicRefScriptObject(JSContext* context, ZemScriptTarget* target)
{
    return NewScriptObject(context, &kGraphicRefClass, kGraphicRefProperties, false, target);
}

JSObject* NewImageScriptObject(JSContext* context, ZemScriptTarget* target)
{
    return NewScriptObject(context, &kImageClass, kImageProperties, true, target);
}

JSObject* NewTextScriptObject(JSContext* context, ZemScriptTarget* target)
{
    return NewScriptObject(context, &kTextClass, kTextProperties, true, target);
}

JSObject* NewControlScriptObject(JSContext* context, ZemScriptTarget* target)
{
    return NewScriptObject(context, &kControlClass, kControlProperties, true, target);
}

JSObject* NewUnitScriptObject(JSContext* context, ZemScriptTarget* target)
{
    // Picks the script class by resource type: 12 is a text, 15 an image, 21 a control, and others
    // become plain units. A missing target or unit counts as 0 and takes the default branch, where
    // a null target gives null. The hooks still check the unit's C++ type on every access.
    switch (target && target->unit ? target->unit->GetResourceType() : 0) {
    case 12: return NewTextScriptObject(context, target);
    case 15: return NewImageScriptObject(context, target);
    case 21: return NewControlScriptObject(context, target);
    default: return NewGraphicUnitScriptObject(context, target);
    }
}
