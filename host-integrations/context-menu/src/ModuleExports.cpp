// The exports of libZulContextMenu.so: registration in the registry stand-in.
// No shell loads classes from it here (dravo-request runs the menu's
// commands), so no class object is handed out.
#include <dlfcn.h>

#include <string>

#include "context-menu/Registration.h"
#include "platform/Export.h"

namespace {

constexpr ctxmenu::HResult kClassNotAvailable = static_cast<ctxmenu::HResult>(0x80040111u);

std::string ModulePath()
{
    Dl_info info{};
    if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || info.dli_fname == nullptr)
        return {};
    return info.dli_fname;
}

}  // namespace

DRAVO_EXPORT ctxmenu::HResult DllCanUnloadNow()
{
    return ctxmenu::kOk;
}

DRAVO_EXPORT ctxmenu::HResult DllGetClassObject(const void*, const void*, void** object)
{
    if (object != nullptr)
        *object = nullptr;
    return kClassNotAvailable;
}

DRAVO_EXPORT ctxmenu::HResult DllRegisterServer()
{
    return ctxmenu::RegisterExtension(ModulePath());
}

DRAVO_EXPORT ctxmenu::HResult DllUnregisterServer()
{
    return ctxmenu::UnregisterExtension();
}
