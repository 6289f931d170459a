// The choice of the automation provider.
#include <string>

#include "FakeHost.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/LibreOfficeHost.h"

namespace platform::automation {

namespace {
// HostSetting looks this up again on each call, so a changed value applies to the next object
// created.
constexpr char kAutomationKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation";

// One string for the whole process, whichever thread asks, unlike the host in t_prestarted. Empty
// means no override.
std::string& HostOverride()
{
    static std::string setting;
    return setting;
}

std::string HostSetting()
{
    return !HostOverride().empty() ? HostOverride()
                                   : platform::RegistryReadString(kAutomationKey, "Host").value_or("libreoffice");
}

bool IsLibreOffice(const std::string& setting)
{
    // A registry value that is present but empty passes value_or unchanged, so it is taken as the
    // default here.
    return setting.empty() || setting == "libreoffice";
}

// This thread's host started ahead (see PrestartedOfficeHost).
thread_local std::shared_ptr<LibreOfficeHost> t_prestarted;
}  // namespace

void SetAutomationHostOverride(std::string setting)
{
    HostOverride() = std::move(setting);
}

std::shared_ptr<IAutomationHost> OpenAutomationHost(const std::string& setting)
{
    // Searching from position 0 makes rfind a prefix test. "fake:/a/word.json" gives the path
    // "/a/word.json".
    if (setting.rfind("fake:", 0) == 0)
        return CFakeHost::Provider(CFakeHost::FromFile(setting.substr(5)));
    if (setting == "none")
        throw AutomationError(kHostFailed, "CreateObject", "no office host is configured (Automation Host=none)");
    if (IsLibreOffice(setting)) {
        // The move empties t_prestarted, so one waiting host serves one object and the next one
        // starts its own.
        if (t_prestarted)
            return std::move(t_prestarted);
        return std::make_shared<LibreOfficeHost>();
    }
    throw AutomationError(kHostFailed, "CreateObject", "unknown automation host \"" + setting + "\"");
}

DispatchLite CreateAutomationObject(const std::u16string& progId)
{
    std::shared_ptr<IAutomationHost> host = OpenAutomationHost(HostSetting());
    const ObjectHandle root = host->Create(progId);
    return DispatchLite(std::move(host), root);
}

PrestartedOfficeHost::PrestartedOfficeHost()
{
    if (t_prestarted || !IsLibreOffice(HostSetting()))
        return;
    // A failed start is swallowed here: with nothing waiting, OpenAutomationHost tries again and
    // its caller gets the error.
    try {
        t_prestarted = std::make_shared<LibreOfficeHost>();
        m_started = true;
    } catch (const AutomationError&) {
    }
}

PrestartedOfficeHost::~PrestartedOfficeHost()
{
    // Only the instance that started the host drops it. If it was taken already, the pointer is
    // null and this does nothing.
    if (m_started)
        t_prestarted.reset();
}

bool PrestartedOfficeHost::Waiting() const
{
    return m_started && t_prestarted != nullptr;
}

}  // namespace platform::automation
