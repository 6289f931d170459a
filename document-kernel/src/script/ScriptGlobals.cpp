// The global object of a run and its functions: page objects found by the
// name of their unit or by their anchor name, and the values of the
// document's binding data.
#include <js/GlobalObject.h>
#include <js/PropertySpec.h>

#include "model/QuirGraphics.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "script/ScriptHost.h"

namespace {

// The string argument; false (the call fails) when it cannot be had.
bool TextArgument(JSContext* context, const JS::CallArgs& args, unsigned index, CWideString& text)
{
    // args.get returns undefined for an index past the arguments passed, so a call with too few of
    // them converts undefined and never reads outside the argument array.
    return ScriptValueToText(context, args.get(index), text);
}

// The name argument, the result null until found; false when the argument
// cannot be had.
bool NameArgument(JSContext* context, const JS::CallArgs& args, CWideString& name)
{
    args.rval().setNull();
    return TextArgument(context, args, 0, name);
}

// Walks the placements in document order and stops at the first match, so a later object with the
// same name is not reached. byAnchor picks both the text compared and the kind of wrapper made. No
// match is a success with null as the result.
bool FindPlacement(JSContext* context, const JS::CallArgs& args, bool byAnchor)
{
    CWideString name;
    if (!NameArgument(context, args, name))
        return false;
    // An empty name ends here, before Placements is asked for the list, which loads pages on first
    // use.
    if (name.GetLength() == 0)
        return true;
    CZemScriptHost* host = CZemScriptHost::Of(context);
    const std::vector<ZemScriptPlacement>* placements = nullptr;
    if (!host || !host->Placements(placements)) {
        // An error is reported before returning false, because the engine takes false without a
        // pending exception as an end the script cannot catch.
        JS_ReportOutOfMemory(context);
        return false;
    }
    const std::u16string_view wanted(name.GetText(), static_cast<size_t>(name.GetLength()));
    for (const ZemScriptPlacement& placement : *placements) {
        CQuirPageObject* object = placement.object;
        const char16_t* candidate = nullptr;
        if (byAnchor)
            candidate = object->AnchorName ? object->AnchorName->GetText() : nullptr;
        else
            candidate = object->Unit ? object->Unit->GetName() : nullptr;
        // Objects without a unit or anchor name leave candidate null, and the null test must come
        // first because a string view cannot be compared with a null pointer. The comparison is
        // exact, so "Logo" does not match "logo".
        if (!candidate || wanted != candidate)
            continue;
        ZemScriptTarget* target = host->NewTarget(object, object->Unit, placement.page);
        JSObject* wrapper = nullptr;
        if (target)
            wrapper = byAnchor ? NewGraphicRefScriptObject(context, target) : NewUnitScriptObject(context, target);
        // A null record also leaves the wrapper null, so this one test covers both failures.
        if (!wrapper) {
            JS_ReportOutOfMemory(context);
            return false;
        }
        args.rval().setObject(*wrapper);
        return true;
    }
    return true;
}

bool GetObjectByName(JSContext* context, unsigned argc, JS::Value* vp)
{
    return FindPlacement(context, JS::CallArgsFromVp(argc, vp), false);
}

bool GetObjectByAnchorName(JSContext* context, unsigned argc, JS::Value* vp)
{
    return FindPlacement(context, JS::CallArgsFromVp(argc, vp), true);
}

// The forms of the binding data; the call fails without them.
CQuirForms* BindingForms(JSContext* context)
{
    CZemScriptHost* host = CZemScriptHost::Of(context);
    CQuirForms* forms = host ? host->Forms() : nullptr;
    if (!forms)
        JS_ReportErrorASCII(context, "the document has no binding data");
    return forms;
}

bool ReadBinding(JSContext* context, unsigned argc, JS::Value* vp, bool defaultData)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CWideString name;
    if (!NameArgument(context, args, name))
        return false;
    if (name.GetLength() == 0)
        return true;
    CQuirForms* forms = BindingForms(context);
    if (!forms)
        return false;
    CWideString value;
    const int32_t found = defaultData ? forms->GetDefaultFieldValue(name, value)
                                      : forms->GetCurrentFieldValue(name, value);
    // Zero means the value was found. Other results leave the null set by NameArgument, and the
    // script gets null, not an exception.
    return found != 0 || SetScriptText(context, args.rval(), value.GetText());
}

bool GetBindingValue(JSContext* context, unsigned argc, JS::Value* vp)
{
    return ReadBinding(context, argc, vp, false);
}

bool GetDefaultBindingValue(JSContext* context, unsigned argc, JS::Value* vp)
{
    return ReadBinding(context, argc, vp, true);
}

bool SetBindingValue(JSContext* context, unsigned argc, JS::Value* vp)
{
    JS::CallArgs args = JS::CallArgsFromVp(argc, vp);
    CWideString name;
    CWideString value;
    // Both arguments are converted before the name is tested, so a value that cannot be converted
    // fails the call even when the name is empty.
    if (!TextArgument(context, args, 0, name) || !TextArgument(context, args, 1, value))
        return false;
    args.rval().setBoolean(false);
    if (name.GetLength() == 0)
        return true;
    // Only the test matters here: a document without binding data raises the same error as in the
    // reading functions, and the host is known to be non-null in the next statement.
    if (!BindingForms(context))
        return false;
    CQuirFormDataEditor* editor = CZemScriptHost::Of(context)->FormEditor();
    // A missing editor or a nonzero result gives the script false, not an exception. A null text
    // is passed on as an empty string.
    args.rval().setBoolean(editor &&
                           editor->SetFormFieldValue(name.GetText(), value.GetText() ? value.GetText() : u"") == 0);
    return true;
}

// The number after each function is its length property as scripts see it, not a check on the
// call. JS_FS_END must stay last, since JS_DefineFunctions reads up to it.
const JSFunctionSpec kGlobalFunctions[] = {
    JS_FN("GetObjectByName", GetObjectByName, 1, 0),
    JS_FN("GetObjectByAnchorName", GetObjectByAnchorName, 1, 0),
    JS_FN("GetBindingValue", GetBindingValue, 1, 0),
    JS_FN("SetBindingValue", SetBindingValue, 2, 0),
    JS_FN("GetDefaultBindingValue", GetDefaultBindingValue, 1, 0),
    JS_FS_END};

}  // namespace

const JSClass kZemScriptGlobalClass = {"global", JSCLASS_GLOBAL_FLAGS, &JS::DefaultGlobalClassOps, nullptr, nullptr, nullptr};

bool DefineScriptGlobalFunctions(JSContext* context, JS::HandleObject global)
{
    return JS_DefineFunctions(context, global, kGlobalFunctions);
}
