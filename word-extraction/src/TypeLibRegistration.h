#pragma once
// The type library's entry in the registry stand-in (platform/Registry.h):
// [HKCR\TypeLib\{id}\1.0] with the library's name and the file that holds it.
#include <cstdint>
#include <string>

namespace docinfo {

inline constexpr char kTypeLibKey[] = "HKCR\\TypeLib\\{98EAD177-8C28-40B9-A3BC-20623363ACD8}\\1.0";

// Self-registration results: S_OK, SELFREG_E_TYPELIB.
inline constexpr int32_t kRegisterOk = 0;
inline constexpr int32_t kRegisterTypeLibFailed = static_cast<int32_t>(0x80040200);

// Writes (replacing an earlier one) or removes the entry; the file is replaced
// atomically and keeps every other section as it stood.
int32_t RegisterTypeLibrary(const std::string& libraryFile);
int32_t UnregisterTypeLibrary();

// The registry text without the entry's section, then with the new one.
std::string WithoutTypeLibSection(const std::string& text);

}  // namespace docinfo
