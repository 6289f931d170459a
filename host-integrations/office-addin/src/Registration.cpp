// The registry script of the add-in, written into the registry stand-in.
#include "office-addin/Registration.h"

#include <cstdint>

#include "platform/Registry.h"

namespace officeaddin {

namespace {

// Writes and removes the registry entries through which Office hosts find the add-in and its
// class. Registration links the program ids to the class id, the class to the module, and each
// host's add-in key to the version-independent program id. Removal rebuilds the same key names
// from the shared constants and helpers, so a key root added to one function needs its counterpart
// in the other. Both make their changes in a single registry update and turn its outcome into 0 or
// the failure code.
constexpr int32_t kRegistrationFailed = int32_t(0x80004005u);
constexpr char kProgId[] = "QVOfficeAddin.Connect.1";
constexpr char kIndependentProgId[] = "QVOfficeAddin.Connect";
constexpr char kClassName[] = "Connect Class";
constexpr const char* kHosts[] = {"Word", "PowerPoint", "Excel"};

std::string ClassKey()
{
    return std::string("HKCR\\CLSID\\") + kAddinClassId;
}

// For "HKCU" and "Word" this gives
// HKCU\Software\Microsoft\Office\Word\Addins\QVOfficeAddin.Connect. The key ends in the
// version-independent id, so it keeps its name when kProgId gets a new number.
std::string AddinKey(const char* root, const char* host)
{
    return std::string(root) + "\\Software\\Microsoft\\Office\\" + host + "\\Addins\\" + kIndependentProgId;
}

}  // namespace

int32_t RegisterAddin(const std::string& modulePath)
{
    const bool written = platform::RegistryUpdate([&](platform::RegistryFile& file) {
        const std::string progId = std::string("HKCR\\") + kProgId;
        const std::string independent = std::string("HKCR\\") + kIndependentProgId;
        file.SetString(progId, "@", kClassName);
        file.SetString(progId + "\\CLSID", "@", kAddinClassId);
        file.SetString(independent, "@", kClassName);
        file.SetString(independent + "\\CLSID", "@", kAddinClassId);
        // Leads from the version-independent id to the numbered one; it has to follow any change
        // of kProgId.
        file.SetString(independent + "\\CurVer", "@", kProgId);
        // The class key is replaced whole.
        const std::string classKey = ClassKey();
        // The deletion must come before the values below, or it would take them away again. The
        // program id keys above are only written over, so other values in them stay.
        file.DeleteKeyTree(classKey);
        file.SetString(classKey, "@", kClassName);
        file.SetString(classKey + "\\ProgID", "@", kProgId);
        file.SetString(classKey + "\\VersionIndependentProgID", "@", kIndependentProgId);
        file.SetString(classKey + "\\Programmable", "@", "");
        file.SetString(classKey + "\\InprocServer32", "@", modulePath);
        file.SetString(classKey + "\\InprocServer32", "ThreadingModel", "Apartment");
        file.SetString(classKey + "\\TypeLib", "@", kAddinTypeLibId);
        // The type library: its name, the module that holds it, the interface.
        const std::string typeLib = std::string("HKCR\\TypeLib\\") + kAddinTypeLibId;
        file.DeleteKeyTree(typeLib);
        file.SetString(typeLib + "\\1.0", "@", "QVOfficeAddin 1.0 Type Library");
        // The same path as under InprocServer32: the module is both the server and the holder of
        // its type library.
        file.SetString(typeLib + "\\1.0\\0\\linux64", "@", modulePath);
        file.SetString(typeLib + "\\1.0\\FLAGS", "@", "0");
        const std::string callback = std::string("HKCR\\Interface\\") + kCallbackInterfaceId;
        file.DeleteKeyTree(callback);
        file.SetString(callback, "@", "ICallbackInterface");
        file.SetString(callback + "\\TypeLib", "@", kAddinTypeLibId);
        // Two roots and three hosts make six keys, each with the same four values.
        for (const char* root : {"HKCU", "HKLM"})
            for (const char* host : kHosts) {
                const std::string key = AddinKey(root, host);
                file.SetString(key, "FriendlyName", "Vemra Dravo Office Addin");
                file.SetString(key, "Description", "Vemra Dravo Office Addin");
                file.SetString(key, "LoadBehavior", "dword:00000003");
                file.SetString(key, "CommandLineSafe", "dword:00000000");
            }
        // Only the machine-wide Word key gets this value. Removing that key's tree in
        // UnregisterAddin takes it along.
        file.SetString(AddinKey("HKLM", "Word"), "WordOption", "dword:00000007");
    });
    return written ? 0 : kRegistrationFailed;
}

int32_t UnregisterAddin()
{
    const bool written = platform::RegistryUpdate([](platform::RegistryFile& file) {
        file.DeleteKeyTree(std::string("HKCR\\") + kProgId);
        file.DeleteKeyTree(std::string("HKCR\\") + kIndependentProgId);
        file.DeleteKeyTree(ClassKey());
        file.DeleteKeyTree(std::string("HKCR\\TypeLib\\") + kAddinTypeLibId);
        file.DeleteKeyTree(std::string("HKCR\\Interface\\") + kCallbackInterfaceId);
        for (const char* root : {"HKCU", "HKLM"})
            for (const char* host : kHosts)
                file.DeleteKeyTree(AddinKey(root, host));
    });
    return written ? 0 : kRegistrationFailed;
}

}  // namespace officeaddin
