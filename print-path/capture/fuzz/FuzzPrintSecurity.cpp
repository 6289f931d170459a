// Hostile security settings files through the parser and the permission table.
#include <cstdint>
#include <string>

#include "PrintSecurity.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const printcap::SecuritySettings settings = printcap::ParseSecuritySettings(text);
    // A refused settings file must not leave a password behind in the result.
    if (settings.refused && (!settings.userPassword.empty() || !settings.adminPassword.empty()))
        __builtin_trap();
    // The permission table must give a nonempty order for each of these versions, even when the
    // settings were refused.
    for (int32_t version : {0, 1, 2})
        if (printcap::PermissionOrder(settings, version).empty())
            __builtin_trap();
    return 0;
}
