// libZulOfficeAddin.so: the factory of the add-in object and the
// registration exports.
#include <atomic>

#include "office-addin/AddinLibrary.h"
#include "office-addin/Connect.h"
#include "office-addin/Registration.h"
#include "platform/Export.h"

namespace {

// Counts the add-in objects handed out, so that the module can tell whether it may be unloaded;
// creation raises the count, release lowers it.
std::atomic<int> g_liveObjects{0};

}  // namespace

DRAVO_EXPORT platform::automation::addins::IAddInObject* CreateAddInObject()
{
    ++g_liveObjects;
    return new officeaddin::CConnect();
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
    // 0 permits unloading and 1 refuses it: with two objects created and one released the count is
    // 1, so the answer is 1.
    return g_liveObjects.load() == 0 ? 0 : 1;
}

DRAVO_EXPORT int32_t DllRegisterServer()
{
    return officeaddin::RegisterAddin(officeaddin::OwnPath());
}

DRAVO_EXPORT int32_t DllUnregisterServer()
{
    return officeaddin::UnregisterAddin();
}
