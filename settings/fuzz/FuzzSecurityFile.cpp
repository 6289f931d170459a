// Fuzzes the security settings reader over hostile texts, with a key and
// without, and a sealed value's opening over the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "settings/SecurityFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    SecurityKey key{};
    for (std::size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<std::uint8_t>(i * 7);
    SecuritySettings settings;
    ParseSecurityText(text, &key, settings);
    if (settings.userPassword.size() > 260 || settings.adminPassword.size() > 260)
        std::abort();
    ParseSecurityText(text, nullptr, settings);
    std::string plain;
    OpenSecurityValue(text, "QUIRUserPassword", key, plain);
    return 0;
}
