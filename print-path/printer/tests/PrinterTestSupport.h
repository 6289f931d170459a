#pragma once
// What the document printer's tests share: a host scripted in C++ (objects by
// name, every call recorded), a clock whose pauses pass at once, an estimator
// that records its calls, and books made by the printer side without a server.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/automation/Dispatch.h"
#include "printquir/PrintCoordination.h"
#include "quircore/EstimateSink.h"

namespace printer_test {

using platform::automation::AutoArg;
using platform::automation::AutomationError;
using platform::automation::AutoVariant;
using platform::automation::DispatchLite;
using platform::automation::InvokeKind;

class ScriptedHost final : public platform::automation::IAutomationHost {
public:
    struct Call {
        std::string object;
        InvokeKind kind;
        int32_t dispId;
        std::string member;
        std::vector<AutoVariant> args;
    };
    // Answers a member of a named object; throws AutomationError to fail it.
    using Handler = std::function<AutoVariant(ScriptedHost& host, const Call& call, std::vector<AutoArg>& args)>;

    platform::automation::ObjectHandle Create(const std::u16string& progId) override;
    AutoVariant Invoke(platform::automation::ObjectHandle object, InvokeKind kind, int32_t dispId,
                       const std::string& member, std::vector<AutoArg>& args) override;
    void Release(platform::automation::ObjectHandle object) override;

    // A fresh handle of the named object, as a result.
    AutoVariant Obj(const std::string& name);
    // The calls of one object and dispatch id (kind Call unless given).
    size_t Count(const std::string& object, int32_t dispId, InvokeKind kind = InvokeKind::Call) const;
    const std::vector<Call>& Calls() const { return m_calls; }
    // The objects handed out and not released, by name.
    std::string LiveNames() const
    {
        std::string names;
        for (const auto& [id, name] : m_objects)
            names += name + " ";
        return names;
    }

    Handler handler;
    // Program ids whose creation fails, and how many creations were tried.
    std::vector<std::u16string> failingProgIds;
    int creations = 0;
    size_t live = 0;

private:
    std::map<uint64_t, std::string> m_objects;
    uint64_t m_next = 1;
    std::vector<Call> m_calls;
};

// Installs a host for the document printer (and removes it again).
class HostScope {
public:
    explicit HostScope(std::shared_ptr<ScriptedHost> host);
    ~HostScope();
    HostScope(const HostScope&) = delete;
    HostScope& operator=(const HostScope&) = delete;
};

class FakeClock final : public printquir::PrintClock {
public:
    FakeClock() { printquir::SetPrintClock(this); }
    ~FakeClock() override { printquir::SetPrintClock(nullptr); }
    uint32_t TickMs() override { return now; }
    void SleepMs(int ms) override
    {
        now += static_cast<uint32_t>(ms);
        slept += static_cast<uint64_t>(ms);
        if (onSleep)
            onSleep(now);
    }
    uint32_t now = 5000000;
    uint64_t slept = 0;
    std::function<void(uint32_t now)> onSleep;
};

class RecordingEstimator final : public CZulEstimateEngine {
public:
    void EndStep(int32_t) override { calls.push_back("end"); }
    void SetPhases(int32_t, const float*) override { calls.push_back("phases"); }
    void Start() override { calls.push_back("start"); }
    void AddSubPhases(int32_t count, const float* weights) override;
    void BeginStep(int32_t value) override { calls.push_back("begin " + std::to_string(value)); }
    void SetFraction(float) override {}
    void Report(int32_t, int32_t) override {}
    void Reserved7() override { calls.push_back("reset"); }
    void Reserved8() override {}
    void Reserved9(intptr_t) override {}
    void Reserved10(intptr_t) override {}
    void SetDisplayCallback(void*) override {}
    void Notify(bool) override {}
    void Reserved13() override {}
    void Reserved14(intptr_t, intptr_t) override {}
    void SetJobId(int32_t) override {}
    // "reset | steps 3,2,2 | begin 1 | end | end | end"
    std::string Joined() const;
    std::vector<std::string> calls;
};

// Message.ini's [PrintMessage] keys as the main window writes them.
void WriteMessage(int32_t type, uint32_t tickMs);
std::string ReadFileText(const std::string& path);
bool Exists(const std::string& path);
std::u16string U16(const std::string& text);
std::string U8(const std::u16string& text);

// A folder of the test, removed with what the prints left in the private
// temporary folder.
class Sandbox {
public:
    Sandbox();
    ~Sandbox();
    std::string Path(const std::string& name) const { return m_folder + "/" + name; }

private:
    std::string m_folder;
};

// A PDF of `pages` pages cut from a TeX manual (qpdf).
std::string MakePdf(const Sandbox& sandbox, const std::string& name, int pages, const std::string& manual = "clsguide");
// A book printed from a PDF by the printer side without a server.
std::string MakeBook(const Sandbox& sandbox, const std::string& name, int pages, const std::string& manual = "clsguide");
// The text of one page (PLAIN) of a book.
std::string PageText(const std::string& book, int page);
// PAGES and the PLAIN lines of print_book.py for a book.
std::string ReadBook(const std::string& book);
int BookPages(const std::string& book);

}  // namespace printer_test
