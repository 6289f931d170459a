// The WPS add-ins' keys in the registry stand-in.
#include "wps-addins/WpsRegistration.h"

#include "platform/Registry.h"

namespace wpsaddin {

namespace {

// Adds or deletes one registry key per WPS add-in. RegistrationOf picks the host's row, AddinKey
// builds the path from it, and both operations run inside RegistryUpdate, whose result becomes 0
// or this code, the usual E_FAIL.
constexpr int32_t kWpsRegistrationFailed = int32_t(0x80004005u);

// Rows stand in the order of WpsHost, whose value is the index.
constexpr WpsRegistration kRegistrations[] = {
    {"QVETAddIn", "HKEY_CURRENT_USER\\Software\\Kingsoft\\Office\\ET", "ZID Dravo ET AddIn"},
    {"QVWppAddIn", "HKEY_CURRENT_USER\\Software\\Kingsoft\\Office\\WPP", "ZID Dravo WPP AddIn"},
    {"QVWpsAddIn", "HKEY_CURRENT_USER\\Software\\Kingsoft\\Office\\WPS", "ZID Dravo WPS Word AddIn"},
};

}  // namespace

const WpsRegistration& RegistrationOf(WpsHost host)
{
    return kRegistrations[static_cast<int>(host)];
}

std::string AddinKey(WpsHost host)
{
    const WpsRegistration& r = RegistrationOf(host);
    // The spreadsheet gives ...\Office\ET\AddIns\QVETAddIn.Connect.
    return std::string(r.hostKey) + "\\AddIns\\" + r.deliverable + ".Connect";
}

int32_t RegisterWpsAddin(WpsHost host)
{
    const WpsRegistration& r = RegistrationOf(host);
    const std::string key = AddinKey(host);
    const bool written = platform::RegistryUpdate([&](platform::RegistryFile& file) {
        // Deleting first leaves no old values behind when registering again.
        file.DeleteKeyTree(key);
        file.SetString(key, "FriendlyName", r.friendlyName);
        file.SetString(key, "Description", "Add-In Project Template");
        // The dword: prefix makes this text read back as the number 3.
        file.SetString(key, "LoadBehavior", "dword:00000003");
    });
    return written ? 0 : kWpsRegistrationFailed;
}

int32_t UnregisterWpsAddin(WpsHost host)
{
    const std::string key = AddinKey(host);
    const bool written = platform::RegistryUpdate([&](platform::RegistryFile& file) { file.DeleteKeyTree(key); });
    return written ? 0 : kWpsRegistrationFailed;
}

}  // namespace wpsaddin
