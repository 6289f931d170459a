#pragma once
// Late-bound automation: objects of an office host reached by dispatch id,
// the member's name travelling along for logs and for the bridge to hosts
// that bind by name. Providers (the scripted fake host, the LibreOffice
// host) implement IAutomationHost; callers hold DispatchLite values.
// Every failure is an AutomationError.
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/automation/AutoVariant.h"

namespace platform::automation {

class AutomationError : public std::runtime_error {
public:
    AutomationError(int32_t code, std::string member, const std::string& text)
        : std::runtime_error(member + ": " + text), m_code(code), m_member(std::move(member))
    {
    }
    int32_t Code() const { return m_code; }
    const std::string& Member() const { return m_member; }

private:
    int32_t m_code;
    std::string m_member;
};

enum class InvokeKind { Get, Put, Call };

// A provider: the objects of one host, by handle.
class IAutomationHost {
public:
    virtual ~IAutomationHost() = default;
    // The root object of a program id ("Word.Application", ...); throws.
    virtual ObjectHandle Create(const std::u16string& progId) = 0;
    // Get, put (the value is the last argument) or call; byRef arguments
    // are written back. Throws AutomationError.
    virtual AutoVariant Invoke(ObjectHandle object, InvokeKind kind, int32_t dispId, const std::string& member,
                               std::vector<AutoArg>& args) = 0;
    // The caller holds the object no longer.
    virtual void Release(ObjectHandle object) = 0;
};

// One object of a host, released when the last copy goes.
class DispatchLite {
public:
    DispatchLite() = default;
    DispatchLite(std::shared_ptr<IAutomationHost> host, ObjectHandle object);

    bool IsNull() const { return !m_object || m_object->id == 0; }
    ObjectHandle Handle() const { return m_object ? ObjectHandle{m_object->id, m_object} : ObjectHandle{}; }

    AutoVariant Get(int32_t dispId, const std::string& member, std::vector<AutoArg> args = {}) const;
    void Put(int32_t dispId, const std::string& member, AutoVariant value) const;
    AutoVariant Call(int32_t dispId, const std::string& member, std::vector<AutoArg>& args) const;
    AutoVariant Call(int32_t dispId, const std::string& member, std::initializer_list<AutoVariant> args = {}) const;
    // A get or call whose result must be an object.
    DispatchLite GetObject(int32_t dispId, const std::string& member, std::vector<AutoArg> args = {}) const;
    DispatchLite CallObject(int32_t dispId, const std::string& member, std::initializer_list<AutoVariant> args = {}) const;
    // Wraps an object handle a result carried.
    DispatchLite Wrap(const AutoVariant& result, const std::string& member) const;

private:
    struct Held {
        std::shared_ptr<IAutomationHost> host;
        uint64_t id;
        ~Held();
    };
    explicit DispatchLite(std::shared_ptr<Held> held) : m_object(std::move(held)) {}
    IAutomationHost& Host(const std::string& member) const;
    // An object in a result is owned from here on: released with its last copy.
    AutoVariant Own(AutoVariant result) const;
    std::shared_ptr<Held> m_object;
};

// The provider named by the machine setting
// [HKLM\SOFTWARE\Korrind\Vemra Dravo\5.0\Automation] Host: "libreoffice"
// (the default), "fake:<model file>" or "none"; then the root object of
// the program id. Throws AutomationError when no host can serve it.
DispatchLite CreateAutomationObject(const std::u16string& progId);

// A setting that takes the place of the machine setting in this process
// (tools naming a fake model); empty gives the machine setting back.
void SetAutomationHostOverride(std::string setting);

// The provider part of CreateAutomationObject, for a setting given.
std::shared_ptr<IAutomationHost> OpenAutomationHost(const std::string& setting);

// A host of the provider "libreoffice" started before its first object is
// asked for: its helper launches the office at once, so that the office
// starts while the caller still prepares its job. The next host that
// CreateAutomationObject or OpenAutomationHost opens for that provider on
// this thread is this one; when the hold goes, a host not taken by then
// is ended (its processes and folder with it). Nothing is started for
// another provider setting or when the start fails (the first object then
// starts a host as before).
class PrestartedOfficeHost {
public:
    PrestartedOfficeHost();
    ~PrestartedOfficeHost();
    PrestartedOfficeHost(const PrestartedOfficeHost&) = delete;
    PrestartedOfficeHost& operator=(const PrestartedOfficeHost&) = delete;

    // A host was started and is not taken yet.
    bool Waiting() const;

private:
    // This hold started the thread's waiting host (an inner hold while one
    // waits starts none).
    bool m_started = false;
};

}  // namespace platform::automation
