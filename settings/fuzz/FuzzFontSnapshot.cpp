// Fuzzes the reader of the installed-font snapshot kept in the cache folder.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "settings/InstalledFontSnapshot.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto snapshot = fontsnapshot::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
    if (snapshot)
        fontsnapshot::Serialize(*snapshot);
    return 0;
}
