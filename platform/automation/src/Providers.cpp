// The choice of the automation provider.
#include <string>

#include "FakeHost.h"
#include "platform/CodePage.h"
#include "platform/Registry.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/LibreOfficeHost.h"

namespace platform::automation {

namespace {
constexpr char kAutomationKey[] = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\Automation";

std::string& HostOverride()
{
    static std::string setting;
    return setting;
}
}  // namespace

void SetAutomationHostOverride(std::string setting)
{
    HostOverride() = std::move(setting);
}

std::shared_ptr<IAutomationHost> OpenAutomationHost(const std::string& setting)
{
    if (setting.rfind("fake:", 0) == 0)
        return CFakeHost::Provider(CFakeHost::FromFile(setting.substr(5)));
    if (setting == "none")
        throw AutomationError(kHostFailed, "CreateObject", "no office host is configured (Automation Host=none)");
    if (setting.empty() || setting == "libreoffice")
        return std::make_shared<LibreOfficeHost>();
    throw AutomationError(kHostFailed, "CreateObject", "unknown automation host \"" + setting + "\"");
}

DispatchLite CreateAutomationObject(const std::u16string& progId)
{
    const std::string setting = !HostOverride().empty()
                                    ? HostOverride()
                                    : platform::RegistryReadString(kAutomationKey, "Host").value_or("libreoffice");
    std::shared_ptr<IAutomationHost> host = OpenAutomationHost(setting);
    const ObjectHandle root = host->Create(progId);
    return DispatchLite(std::move(host), root);
}

}  // namespace platform::automation
