#pragma once
#include <string>

namespace ostral {

// One of the simple processor's two fonts: 1 for wide characters, 0 for the others.
struct FontSetting {
    int source = 0;        // 0 by face name, 1 by font file
    std::u16string name;   // face name or path
    double size = 0.0;
    int param1 = 1;
    int param2 = 1;
    bool set = false;
};

} // namespace ostral
