// The small INI reader and writer over hostile texts: every lookup of the
// readers, and the writer's rule applied to the text, whose result must keep
// the new value readable.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "MainIni.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text(reinterpret_cast<const char*>(data), size);
    const char* keys[][2] = {{"FileHistory", "Directory"}, {"Option", "IgnoreSkip"}, {"S", "K"},
                             {"PrintMessage", "MessageType"}, {"", ""}};
    char value[64];
    for (auto& k : keys) {
        IniGetString(k[0], k[1], value, sizeof value, "d", text.c_str());
        IniGetInt(k[0], k[1], 1, text.c_str());
        IniGetBool(k[0], k[1], false, text.c_str());
        IniGetReal(k[0], k[1], 0, text.c_str());
    }
    char* updated = nullptr;
    size_t length = 0;
    std::string plain(text.c_str());
    IniSetInText(plain.data(), plain.size(), "S", "K", "fuzz", &updated, &length);
    if (updated != nullptr) {
        char back[16] = {};
        if (IniGetString("S", "K", back, sizeof back, nullptr, updated) != 1)
            std::abort();
        std::free(updated);
    }
    return 0;
}
