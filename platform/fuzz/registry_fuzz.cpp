// Reads arbitrary bytes as a settings file and as a stored path.
#include "platform/PathMap.h"
#include "platform/Registry.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    platform::RegistryFile file = platform::RegistryFile::Parse(text);
    const char* key = "HKLM\\SOFTWARE\\Korrind\\Vemra Dravo\\5.0\\InstallInfo";
    (void)file.GetString(key, "InstallPath");
    (void)file.GetDword(key, "Build");
    (void)file.GetDword("k", "v");
    (void)platform::MapStoredPath(text);
    return 0;
}
