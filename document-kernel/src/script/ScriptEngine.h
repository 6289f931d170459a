#pragma once
// The script host: JavaScript of a document's Script resources run with
// SpiderMonkey. One engine per run, with its own context, a global object
// bound to the document, five global functions and five classes over the
// document's graphic objects (ScriptClasses.cpp, ScriptGlobals.cpp).
// Scripts reach nothing but those: no file, process or network access, and
// each run stops at its time budget.
#include <cstdint>
#include <memory>

#include "base/WideString.h"

class CQuirDocument;
struct JSContext;
class CZemScriptHost;

// The engine interface the document uses.
class IZemScriptEngine {
public:
    virtual int32_t RunScript(const CWideString& script, bool* ok) = 0;
    virtual ~IZemScriptEngine() = default;
    virtual int32_t Init(CQuirDocument* document) = 0;
    virtual void ReleaseContext() = 0;
};

class CZemScriptEngine final : public IZemScriptEngine {
public:
    // The time a run may take before it is stopped (result 1).
    static constexpr int32_t kDefaultTimeBudgetMs = 2000;

    CZemScriptEngine();
    ~CZemScriptEngine() override;
    CZemScriptEngine(const CZemScriptEngine&) = delete;
    CZemScriptEngine& operator=(const CZemScriptEngine&) = delete;

    // 0; 5 for an empty script; 8 without a context or global object; 1 when
    // the script does not compile, throws, runs out of memory or is stopped
    // at its time budget. ok is set on success only.
    int32_t RunScript(const CWideString& script, bool* ok) override;
    // 0; 5 for a null document; 8 without a context; 1 when the global
    // object's classes or functions cannot be defined.
    int32_t Init(CQuirDocument* document) override;
    void ReleaseContext() override;

    void SetTimeBudget(int32_t milliseconds) { m_budgetMs = milliseconds > 0 ? milliseconds : 1; }
    bool HasContext() const { return m_host != nullptr; }

private:
    std::unique_ptr<CZemScriptHost> m_host;
    int32_t m_budgetMs = kDefaultTimeBudgetMs;
};

// The process-wide engine start (once, before the first context; shut down
// at process exit): false when the engine cannot start.
bool GetScriptRuntime();
void DestroyScriptRuntime();
