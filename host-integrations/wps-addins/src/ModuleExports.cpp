// One WPS add-in library: the factory of its add-in object and its
// registration in the host's key. DRAVO_WPS_HOST (0 spreadsheet, 1
// presentation, 2 writer) chooses which of the three it is.
#include <atomic>

#include "platform/Export.h"
#include "wps-addins/WpsAddin.h"
#include "wps-addins/WpsRegistration.h"

namespace {

std::atomic<int> g_liveObjects{0};

constexpr wpsaddin::WpsHost kHost = static_cast<wpsaddin::WpsHost>(DRAVO_WPS_HOST);

}  // namespace

DRAVO_EXPORT platform::automation::addins::IAddInObject* CreateAddInObject()
{
    ++g_liveObjects;
    return new wpsaddin::WpsConnect(kHost);
}

DRAVO_EXPORT void ReleaseAddInObject(platform::automation::addins::IAddInObject* object)
{
    if (object == nullptr)
        return;
    delete object;
    --g_liveObjects;
}

DRAVO_EXPORT int32_t DllCanUnloadNow()
{
    return g_liveObjects.load() == 0 ? 0 : 1;
}

DRAVO_EXPORT int32_t DllRegisterServer()
{
    return wpsaddin::RegisterWpsAddin(kHost);
}

DRAVO_EXPORT int32_t DllUnregisterServer()
{
    return wpsaddin::UnregisterWpsAddin(kHost);
}
