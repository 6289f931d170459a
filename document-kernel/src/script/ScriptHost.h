#pragma once
// What one engine run holds: the context and its global object, the
// document, the page objects scripts were handed (each a record a script
// object points at), the pages they lie on, the forms of the document's
// binding data, and the time budget's flag.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include <js/RootingAPI.h>
#include <jsapi.h>

#include "base/WideString.h"

class CQuirControl;
class CQuirDocument;
class CQuirForms;
class CQuirFormDataEditor;
class CQuirGraphic;
class CQuirPage;
class CQuirPageObject;

// The model object behind a script object; owned by the host.
struct ZemScriptTarget {
    CQuirPageObject* object = nullptr;
    CQuirGraphic* unit = nullptr;
    CQuirPage* page = nullptr;
};

// A page object of the document and the page it lies on, in document order.
struct ZemScriptPlacement {
    CQuirPageObject* object;
    CQuirPage* page;
};

class CZemScriptHost {
public:
    explicit CZemScriptHost(JSContext* context) : context(context) {}
    ~CZemScriptHost();
    CZemScriptHost(const CZemScriptHost&) = delete;
    CZemScriptHost& operator=(const CZemScriptHost&) = delete;

    // The host of a context (its private data).
    static CZemScriptHost* Of(JSContext* context);

    // A record the host keeps for a script object; null without memory.
    ZemScriptTarget* NewTarget(CQuirPageObject* object, CQuirGraphic* unit, CQuirPage* page);
    // Every page object of the document in order (pages loaded on first use,
    // those that cannot be read left out); false without a document or memory.
    bool Placements(const std::vector<ZemScriptPlacement>*& out);
    // The forms of the binding data, loaded on first use; null without them.
    CQuirForms* Forms();
    CQuirFormDataEditor* FormEditor();
    // A page whose page objects a script moved: its part is written again.
    void NotePageChanged(CQuirPage* page);
    // Writes the changed pages and form data into the package (the caller
    // commits it): the first failure.
    int32_t StoreChanges();

    JSContext* context;
    std::unique_ptr<JS::PersistentRootedObject> global;
    CQuirDocument* document = nullptr;
    std::atomic<bool> expired{false};

private:
    std::vector<std::unique_ptr<ZemScriptTarget>> m_targets;
    std::vector<ZemScriptPlacement> m_placements;
    bool m_placed = false;
    // Pages this run loaded, released with the host.
    std::vector<CQuirPage*> m_loadedPages;
    std::set<CQuirPage*> m_changedPages;
    std::unique_ptr<CQuirForms> m_forms;
    std::unique_ptr<CQuirFormDataEditor> m_formEditor;
    bool m_formsTried = false;
};

// The script objects of the classes "GraphicUnit", "GraphicREF", "Image",
// "Text" and "Control" over a host record; null on failure.
JSObject* NewGraphicUnitScriptObject(JSContext* context, ZemScriptTarget* target);
JSObject* NewGraphicRefScriptObject(JSContext* context, ZemScriptTarget* target);
JSObject* NewImageScriptObject(JSContext* context, ZemScriptTarget* target);
JSObject* NewTextScriptObject(JSContext* context, ZemScriptTarget* target);
JSObject* NewControlScriptObject(JSContext* context, ZemScriptTarget* target);
// The wrapper of a unit by its graphic kind (text, image, control, other).
JSObject* NewUnitScriptObject(JSContext* context, ZemScriptTarget* target);

// The global object's class and its five functions.
extern const JSClass kZemScriptGlobalClass;
bool DefineScriptGlobalFunctions(JSContext* context, JS::HandleObject global);

// A new engine string of the text (the empty string for an empty text).
JSString* NewScriptString(JSContext* context, const char16_t* text);
// The result becomes a new string of the text; false (the call fails) when
// it cannot be made.
bool SetScriptText(JSContext* context, JS::MutableHandleValue result, const char16_t* text);
// The UTF-16 text of a value converted to a string; false on failure.
bool ScriptValueToText(JSContext* context, JS::HandleValue value, CWideString& text);
