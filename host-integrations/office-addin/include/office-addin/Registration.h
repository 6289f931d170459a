#pragma once
// The add-in's registration in the machine settings (the registry stand-in):
// the class and its program ids, the type library, and the add-in keys of
// Word, Excel and PowerPoint for the user and the machine.
#include <string>

namespace officeaddin {

inline constexpr char kAddinClassId[] = "{F9FB4D07-DBED-4E21-B164-0F6B87F8233C}";
inline constexpr char kAddinTypeLibId[] = "{BF9BAC5F-1227-4C69-98BB-415BCFCF2D28}";
inline constexpr char kCallbackInterfaceId[] = "{3D4FB582-4B3A-4586-B571-0DEAFD1DDCC1}";

// 0, or E_FAIL (0x80004005) when the settings cannot be written. The class
// key is replaced whole, so registering twice leaves one.
int32_t RegisterAddin(const std::string& modulePath);
int32_t UnregisterAddin();

}  // namespace officeaddin
