// The engine runtime, one engine per run with its time budget, and what a
// run keeps of the document.
#include "script/ScriptEngine.h"

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <new>
#include <thread>

#include <js/CompilationAndEvaluation.h>
#include <js/Conversions.h>
#include <js/Context.h>
#include <js/ContextOptions.h>
#include <js/GCAPI.h>
#include <js/GlobalObject.h>
#include <js/Initialization.h>
#include <js/Interrupt.h>
#include <js/Object.h>
#include <js/Realm.h>
#include <js/SourceText.h>
#include <js/Stack.h>
#include <js/String.h>

#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/DocumentObject.h"
#include "parts/FileObject.h"
#include "parts/FormDataEdit.h"
#include "parts/Forms.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "script/ScriptHost.h"
#include "serializers/TreeEnumerator.h"
#include "zem/ZemResult.h"

namespace {

// The engine's collected heap of one run, and the native stack its scripts
// may use before they fail with "too much recursion".
constexpr uint32_t kScriptHeapBytes = 32u * 1024 * 1024;
constexpr size_t kScriptStackBytes = 512u * 1024;

// JS_Init may run only once per process, whichever thread asks first.
std::once_flag g_runtimeOnce;
// False before the start, after a failed start and again after the shutdown. As the once flag is
// then used up, an engine runtime that was shut down is not started again.
bool g_runtimeReady = false;

void ShutDownScriptRuntime() { DestroyScriptRuntime(); }

// Stops a run whose budget ran out: the engine asks between operations.
bool InterruptScript(JSContext* context);

// The engine allows one context per thread: every engine of a thread runs
// in it, each with a global object of its own; destroyed with the thread.
class CZemThreadContext {
public:
    // Runs when the thread ends. Contexts must be gone before JS_ShutDown, which the exit order
    // gives for the main thread: its thread_local objects are destroyed before atexit functions
    // run.
    ~CZemThreadContext()
    {
        if (m_context)
            JS_DestroyContext(m_context);
    }
    JSContext* Get()
    {
        // After a failed attempt this returns null at once, so a thread tries to create its
        // context only one time.
        if (m_context || m_failed)
            return m_context;
        // Set in advance so that every early return below leaves the failure recorded; only the
        // full success at the end clears it.
        m_failed = true;
        JSContext* context = JS_NewContext(kScriptHeapBytes);
        if (!context)
            return nullptr;
        JS_SetNativeStackQuota(context, kScriptStackBytes);
        // Scripts run in the interpreter only.
        JS::ContextOptionsRef(context).setAsmJS(false).setWasm(false);
        JS_SetGlobalJitCompilerOption(context, JSJITCOMPILER_BASELINE_INTERPRETER_ENABLE, 0);
        JS_SetGlobalJitCompilerOption(context, JSJITCOMPILER_BASELINE_ENABLE, 0);
        JS_SetGlobalJitCompilerOption(context, JSJITCOMPILER_ION_ENABLE, 0);
        // The engine's built-in code must be set up before any global object is made in the
        // context. The interrupt callback is registered once here for all later runs and finds the
        // current one through the context's private pointer.
        if (!JS::InitSelfHostedCode(context) || !JS_AddInterruptCallback(context, InterruptScript)) {
            JS_DestroyContext(context);
            return nullptr;
        }
        m_failed = false;
        m_context = context;
        return m_context;
    }

private:
    JSContext* m_context = nullptr;
    bool m_failed = false;
};

thread_local CZemThreadContext t_scriptContext;

// The context's running host for the time of one run.
class CZemRunningHost {
public:
    // While this object lives, CZemScriptHost::Of finds the host from the bare context, which is
    // all that the property hooks and the interrupt callback receive.
    explicit CZemRunningHost(CZemScriptHost& host) : m_context(host.context)
    {
        JS_SetContextPrivate(m_context, &host);
    }
    ~CZemRunningHost() { JS_SetContextPrivate(m_context, nullptr); }
    // A copy's destructor would clear the context's host while the run is still going on.
    CZemRunningHost(const CZemRunningHost&) = delete;
    CZemRunningHost& operator=(const CZemRunningHost&) = delete;

private:
    JSContext* m_context;
};

// Returning false ends the script with an error it cannot catch. The engine may also call this for
// reasons of its own, so the flag decides, not the call itself. Without a running host nothing may
// continue.
bool InterruptScript(JSContext* context)
{
    CZemScriptHost* host = CZemScriptHost::Of(context);
    return !host || !host->expired.load();
}

// Requests the interrupt when the budget runs out before the run ends.
class CZemScriptWatchdog {
public:
    CZemScriptWatchdog(CZemScriptHost& host, int32_t budgetMs)
    {
        // Started in the constructor's body, when the mutex, the condition and the flag already
        // exist. The thread uses `this` and the host by reference, which holds because the
        // destructor joins it.
        m_thread = std::thread([this, &host, budgetMs] {
            std::unique_lock<std::mutex> lock(m_mutex);
            // The predicate covers wake-ups without cause and a run that finished before the
            // waiting began. The result is false only when time ran out unfinished: with a budget
            // of 100 ms, a script done after 30 ms gives true and no interrupt.
            if (!m_done.wait_for(lock, std::chrono::milliseconds(budgetMs), [this] { return m_finished; })) {
                // The flag has to be set before the request. In the other order the callback could
                // still read false and let the script go on, with no second request to follow.
                host.expired.store(true);
                JS_RequestInterruptCallback(host.context);
            }
        });
    }
    ~CZemScriptWatchdog()
    {
        {
            // Changing the flag under the lock keeps the thread from testing it, missing the
            // notification and then sleeping out the whole budget.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_finished = true;
        }
        m_done.notify_all();
        // After the join no other thread touches the host or the context, so the run can go on to
        // save its changes.
        m_thread.join();
    }
    CZemScriptWatchdog(const CZemScriptWatchdog&) = delete;
    CZemScriptWatchdog& operator=(const CZemScriptWatchdog&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done;
    bool m_finished = false;
    std::thread m_thread;
};

}  // namespace

bool GetScriptRuntime()
{
    std::call_once(g_runtimeOnce, [] {
        g_runtimeReady = JS_Init();
        // Registered only after a successful start, so the exit handler never has a failed runtime
        // to shut down.
        if (g_runtimeReady)
            std::atexit(ShutDownScriptRuntime);
    });
    return g_runtimeReady;
}

void DestroyScriptRuntime()
{
    // Makes a second call harmless, such as the exit handler after an explicit shutdown.
    if (!g_runtimeReady)
        return;
    g_runtimeReady = false;
    JS_ShutDown();
}

CZemScriptHost::~CZemScriptHost()
{
    // The run's global object goes with the host; the thread's context stays.
    if (global) {
        // Script objects hold raw pointers to the records. The global is unrooted and collected
        // first, so that they are gone before m_targets is cleared. The editor works on the forms
        // object and therefore goes before it, and the pages come last.
        global.reset();
        JS_GC(context);
    }
    m_targets.clear();
    m_formEditor.reset();
    m_forms.reset();
    // Releases only the pages that Placements opened itself; pages that were already loaded stay
    // with the document.
    if (document)
        for (CQuirPage* page : m_loadedPages)
            document->ReleasePageObject(page);
}

CZemScriptHost* CZemScriptHost::Of(JSContext* context)
{
    return context ? static_cast<CZemScriptHost*>(JS_GetContextPrivate(context)) : nullptr;
}

// The host owns the record until its own destruction, not the script object that carries it. Each
// record is allocated separately, so the returned pointer stays valid when the vector grows.
ZemScriptTarget* CZemScriptHost::NewTarget(CQuirPageObject* object, CQuirGraphic* unit, CQuirPage* page)
{
    std::unique_ptr<ZemScriptTarget> target(new (std::nothrow) ZemScriptTarget{object, unit, page});
    if (!target)
        return nullptr;
    try {
        // If the vector cannot grow, the local pointer still owns the record and frees it on
        // return.
        m_targets.push_back(std::move(target));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    return m_targets.back().get();
}

// Lists the objects of all readable pages in page order. The first success is kept for later
// calls, so objects added to a page afterwards do not appear.
bool CZemScriptHost::Placements(const std::vector<ZemScriptPlacement>*& out)
{
    out = &m_placements;
    if (m_placed)
        return true;
    if (!document)
        return false;
    try {
        const int32_t count = document->PageCount();
        for (int32_t number = 1; number <= count; ++number) {
            // Asked before GetPage, so that pages brought in by this walk can be told from those
            // already open.
            const bool loaded = document->IsPageLoaded(number);
            // A page that cannot be read holds nothing a script can find.
            auto* page = dynamic_cast<CQuirPage*>(document->GetPage(number));
            if (!page)
                continue;
            // Recorded before the content is read, so a page that is skipped below is released as
            // well.
            if (!loaded)
                m_loadedPages.push_back(page);
            if (page->EnsureLoaded(2) != 0 || !page->GetPart() || !page->GetPart()->Content)
                continue;
            CQuirTreeEnumerator walk(&page->GetPart()->Content->Layer, 0);
            while (walk.MoveNext())
                if (CQuirPageObject* object = walk.Current())
                    m_placements.push_back(ZemScriptPlacement{object, page});
        }
    } catch (const std::bad_alloc&) {
        // Drops the partial list. As m_placed stays false, a later call walks again from page 1
        // without listing objects twice.
        m_placements.clear();
        return false;
    }
    m_placed = true;
    return true;
}

// Loads the form data on first use. The attempt is marked before anything can fail, so after a
// failure each later call returns null without trying again.
CQuirForms* CZemScriptHost::Forms()
{
    if (m_formsTried)
        return m_forms.get();
    m_formsTried = true;
    if (!document || document->GetFormsPath().IsEmpty())
        return nullptr;
    std::unique_ptr<CQuirForms> forms(new (std::nothrow) CQuirForms(document->GetFileContext()));
    if (!forms)
        return nullptr;
    forms->SetPartPath(document->GetFormsPath());
    if (forms->Load() != 0)
        return nullptr;
    // The editor gets the raw pointer while `forms` still owns the object; moving the unique_ptr
    // later does not change that address. m_forms is set only once the editor exists, so a
    // non-null result of Forms means there is an editor too.
    m_formEditor.reset(new (std::nothrow) CQuirFormDataEditor(document->GetFileContext(), forms.get()));
    if (!m_formEditor)
        return nullptr;
    m_forms = std::move(forms);
    return m_forms.get();
}

// Goes through Forms so that the first request loads the data; asking for the editor alone would
// find it null.
CQuirFormDataEditor* CZemScriptHost::FormEditor() { return Forms() ? m_formEditor.get() : nullptr; }

void CZemScriptHost::NotePageChanged(CQuirPage* page)
{
    if (!page)
        return;
    try {
        // Kept as a set, so a page whose objects are moved ten times is saved once.
        m_changedPages.insert(page);
    } catch (const std::bad_alloc&) {
    }
}

// Saves the changed pages, then the form data, and returns the first error while still trying the
// rest: codes 0, 5 and 7 from three pages give 5, with all three attempted.
int32_t CZemScriptHost::StoreChanges()
{
    int32_t result = ZEM_OK;
    if (!m_changedPages.empty() && document && document->GetFile()) {
        int32_t version = 0, subset = 0;
        // Leaves before the list is cleared, so the pages stay queued for the next run's attempt.
        if (document->GetFile()->GetVersionAndSubset(&version, &subset) != 0)
            return ZEM_E_FAIL;
        for (CQuirPage* page : m_changedPages)
            if (int32_t code = page->Save(subset, version, nullptr); code != 0 && result == ZEM_OK)
                result = code;
    }
    m_changedPages.clear();
    // Uses the member and not FormEditor(), which would load the form data of a document whose
    // scripts never touched it.
    if (m_formEditor && m_formEditor->IsModified())
        if (int32_t code = m_formEditor->CommitFormData(); code != 0 && result == ZEM_OK)
            result = code;
    return result;
}

CZemScriptEngine::CZemScriptEngine()
{
    // A constructor cannot return a code, so on failure m_host stays null and Init reports it.
    if (!GetScriptRuntime())
        return;
    if (JSContext* context = t_scriptContext.Get())
        m_host.reset(new (std::nothrow) CZemScriptHost(context));
}

CZemScriptEngine::~CZemScriptEngine() { ReleaseContext(); }

// Destroys the host with its global object, records and opened pages. The thread's context stays
// for other engines.
void CZemScriptEngine::ReleaseContext() { m_host.reset(); }

// Builds the global object that every run of this engine shares, so what one script defines is
// there for the next. Any failure releases the host, after which the engine cannot be used.
int32_t CZemScriptEngine::Init(CQuirDocument* document)
{
    if (!document) {
        ReleaseContext();
        return ZEM_E_INVALID_ARG;
    }
    if (!m_host) {
        ReleaseContext();
        return ZEM_E_NO_MEMORY;
    }
    JSContext* context = m_host->context;
    JS::RealmOptions options;
    JS::RootedObject global(context, JS_NewGlobalObject(context, &kZemScriptGlobalClass, nullptr,
                                                        JS::FireOnNewGlobalHook, options));
    if (!global) {
        ReleaseContext();
        return ZEM_E_NO_MEMORY;
    }
    {
        // The standard classes and the global functions are created in the realm that is entered,
        // so it has to be the new global's own.
        JSAutoRealm realm(context, global);
        if (!JS::InitRealmStandardClasses(context) || !DefineScriptGlobalFunctions(context, global)) {
            ReleaseContext();
            return ZEM_E_FAIL;
        }
        // A raw pointer that is not owned: the document must outlive this engine.
        JS::SetReservedSlot(global, 0, JS::PrivateValue(document));  // the first of its application slots
    }
    // The local root ends with this function; the persistent one keeps the global alive between
    // runs until the host resets it.
    m_host->global.reset(new (std::nothrow) JS::PersistentRootedObject(context, global));
    if (!m_host->global) {
        ReleaseContext();
        return ZEM_E_NO_MEMORY;
    }
    m_host->document = document;
    return ZEM_OK;
}

// Compiles and runs one text within the budget. A syntax error, an uncaught exception and a
// timeout all give ZEM_E_FAIL. `ok` is written only on success, so the caller has to set it to
// false beforehand.
int32_t CZemScriptEngine::RunScript(const CWideString& script, bool* ok)
{
    if (script.GetLength() == 0)
        return ZEM_E_INVALID_ARG;
    if (!m_host || !m_host->global)
        return ZEM_E_NO_MEMORY;
    JSContext* context = m_host->context;
    CZemRunningHost running(*m_host);
    JSAutoRealm realm(context, *m_host->global);
    bool ran = false;
    // Clears what an earlier timeout left, which would otherwise stop this run at its first
    // interrupt. It must happen before the watchdog starts, or it could wipe out a new expiry.
    m_host->expired.store(false);
    {
        // The inner scope ends the watchdog right after the script, so saving the changes does not
        // count against the budget.
        CZemScriptWatchdog watchdog(*m_host, m_budgetMs);
        JS::SourceText<char16_t> source;
        // Borrowed means the engine does not take over the buffer; `script` holds it for the whole
        // call.
        if (source.init(context, script.GetText(), static_cast<size_t>(script.GetLength()),
                        JS::SourceOwnership::Borrowed)) {
            JS::CompileOptions options(context);
            options.setFileAndLine("", 0);
            JS::RootedScript compiled(context, JS::Compile(context, options, source));
            JS::RootedValue result(context);
            ran = compiled && JS_ExecuteScript(context, compiled, &result);
        }
    }
    // Script errors are not turned into messages.
    JS_ClearPendingException(context);
    // Runs whether or not the script finished, so changes made before an error or a timeout are
    // stored too.
    m_host->StoreChanges();
    if (!ran)
        return ZEM_E_FAIL;
    if (ok)
        *ok = true;
    return ZEM_OK;
}

CZemScriptEngine* CreateScriptEngine(int32_t languageType, CQuirDocument* document)
{
    // Only language type 0 has an engine; other types give null, as does a failed Init, for
    // example with a null document. The caller owns the engine returned.
    if (languageType != 0)
        return nullptr;
    std::unique_ptr<CZemScriptEngine> engine(new (std::nothrow) CZemScriptEngine());
    if (!engine || engine->Init(document) != ZEM_OK)
        return nullptr;
    return engine.release();
}

double ScriptValueToNumber(uint64_t value)
{
    // Reads the number without any conversion, so no script code can run here. Strings, booleans
    // and objects all give 0.
    const JS::Value v = JS::Value::fromRawBits(value);
    return v.isInt32() ? v.toInt32() : v.isDouble() ? v.toDouble() : 0.0;
}

JSString* NewScriptString(JSContext* context, const char16_t* text)
{
    // Null and empty text both become the engine's shared empty string, which needs no allocation.
    // Other text is copied, so the caller may free its buffer.
    if (!text || !*text)
        return JS_GetEmptyString(context);
    size_t length = 0;
    while (text[length])
        ++length;
    return JS_NewUCStringCopyN(context, text, length);
}

// On failure `result` keeps its earlier value, and false tells the calling hook to fail as well.
bool SetScriptText(JSContext* context, JS::MutableHandleValue result, const char16_t* text)
{
    JSString* string = NewScriptString(context, text);
    if (!string)
        return false;
    result.setString(string);
    return true;
}

bool ScriptValueToText(JSContext* context, JS::HandleValue value, CWideString& text)
{
    // Conversion can call the object's own toString, so it may run script code or throw; the
    // exception is then left pending for the caller to pass on. The result is rooted because the
    // later calls use it again.
    JS::RootedString string(context, JS::ToString(context, value));
    if (!string)
        return false;
    const size_t length = JS_GetStringLength(string);
    if (length > 0x3FFFFFFF)
        return false;
    // One more character than the string has, because JS_CopyStringChars writes no terminator and
    // AssignText needs one.
    std::unique_ptr<char16_t[]> buffer(new (std::nothrow) char16_t[length + 1]);
    if (!buffer)
        return false;
    if (!JS_CopyStringChars(context, mozilla::Range<char16_t>(buffer.get(), length), string))
        return false;
    buffer[length] = 0;
    // AssignText receives no length, so a null character inside the string ends the text there.
    text.AssignText(buffer.get());
    return true;
}
