// The registration of the context-menu extension.
#include "context-menu/Registration.h"

#include "platform/Registry.h"

namespace ctxmenu {

namespace {

// Writes and removes the registry entries through which a Windows shell finds the extension: two
// program names, the class with its module path, the context-menu handler and the
// approved-extensions value. Both directions use the same key constants and ClassKey, so a key
// added to RegisterExtension needs its counterpart in UnregisterExtension. The value name "@"
// stands for a key's default value.
constexpr char kClassName[] = "ZulContextMenuExt Class";
constexpr char kProgId[] = "HKCR\\ZulContextMenu.ZulContextMenuExt.1";
constexpr char kIndependentProgId[] = "HKCR\\ZulContextMenu.ZulContextMenuExt";
// Under "*" a handler applies to files of every type, so the choice by extension is left to the
// extension itself.
constexpr char kHandlerKey[] = "HKCR\\*\\ShellEx\\ContextMenuHandlers\\VemraDravo";

std::string ClassKey()
{
    return std::string("HKCR\\CLSID\\") + kClassId;
}

}  // namespace

// The approval is written in an update of its own; if that fails, the class and handler keys are
// not touched.
HResult RegisterExtension(const std::string& modulePath)
{
    if (!platform::RegistryUpdate(
            [](platform::RegistryFile& file) { file.SetString(kApprovedKey, kClassId, "VemraDravo extension"); }))
        return kAccessDenied;
    const bool written = platform::RegistryUpdate([&](platform::RegistryFile& file) {
        file.SetString(kProgId, "@", kClassName);
        file.SetString(std::string(kProgId) + "\\CLSID", "@", kClassId);
        file.SetString(kIndependentProgId, "@", kClassName);
        file.SetString(std::string(kIndependentProgId) + "\\CLSID", "@", kClassId);
        file.SetString(std::string(kIndependentProgId) + "\\CurVer", "@", "ZulContextMenu.ZulContextMenuExt.1");
        // The class key and the handler key are replaced whole.
        const std::string cls = ClassKey();
        // Must come before the SetString calls for this key, or it would remove what they wrote.
        // It clears subkeys left by an earlier registration.
        file.DeleteKeyTree(cls);
        file.SetString(cls, "@", kClassName);
        file.SetString(cls + "\\ProgID", "@", "ZulContextMenu.ZulContextMenuExt.1");
        file.SetString(cls + "\\VersionIndependentProgID", "@", "ZulContextMenu.ZulContextMenuExt");
        file.SetString(cls + "\\InprocServer32", "@", modulePath);
        file.SetString(cls + "\\InprocServer32", "ThreadingModel", "Apartment");
        file.SetString(cls + "\\TypeLib", "@", kTypeLibId);
        file.DeleteKeyTree(kHandlerKey);
        file.SetString(kHandlerKey, "@", kClassId);
    });
    return written ? kOk : kAccessDenied;
}

// The outcome of the first update is ignored; the result reports only whether the key trees could
// be removed. From the approved key just this class's value goes, not the key.
HResult UnregisterExtension()
{
    platform::RegistryUpdate([](platform::RegistryFile& file) { file.DeleteValue(kApprovedKey, kClassId); });
    const bool written = platform::RegistryUpdate([](platform::RegistryFile& file) {
        file.DeleteKeyTree(kProgId);
        file.DeleteKeyTree(kIndependentProgId);
        file.DeleteKeyTree(ClassKey());
        file.DeleteKeyTree(kHandlerKey);
    });
    return written ? kOk : kAccessDenied;
}

}  // namespace ctxmenu
