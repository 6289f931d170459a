/*
 * Copies text between encodings into new[] buffers, scales lengths between pixels and other units,
 * and sorts a text into low, high or mixed code units.
 */
#include "text/TextHelpers.h"

#include <cstring>
#include <string>

#include "platform/CodePage.h"

namespace ostral {

char* WideToAnsi(const char16_t* text) {
    if (!text)
        return nullptr;
    auto ansi = platform::Utf16ToAnsi(text, platform::OnInvalid::Fail);
    if (!ansi)
        return nullptr;
    // The extra element holds the terminator that c_str() supplies, so the caller gets a
    // zero-terminated string.
    char* out = new char[ansi->size() + 1];
    std::memcpy(out, ansi->c_str(), ansi->size() + 1);
    return out;
}

char16_t* Utf8ToWide(const char* text) {
    if (!text)
        return nullptr;
    auto wide = platform::Utf8ToUtf16(text, platform::OnInvalid::Fail);
    if (!wide)
        return nullptr;
    char16_t* out = new char16_t[wide->size() + 1];
    std::memcpy(out, wide->c_str(), (wide->size() + 1) * sizeof(char16_t));
    return out;
}

double PixelsToUnit(int unit, int dpi, double pixels) {
    switch (unit) {
    case kUnitPixels: return pixels;
    // At 96 dpi, 96 pixels give 96 * 72 / 96 = 72 points.
    case kUnitPoints: return pixels * 72.0 / dpi;
    case kUnitCentimetres: return pixels * 2.54 / dpi;
    case kUnitMillimetres: return pixels * 25.4 / dpi;
    case kUnitInches: return pixels / dpi;
    default: return 0.0;
    }
}

double UnitToPixels(int unit, int dpi, double length) {
    // Pixels have no case here: they fall to the default, which returns the length unchanged.
    switch (unit) {
    case kUnitPoints: return length * dpi / 72.0;
    case kUnitCentimetres: return length * dpi / 2.54;
    case kUnitMillimetres: return length * dpi / 25.4;
    case kUnitInches: return length * dpi;
    default: return length;
    }
}

int ScriptHint(const char16_t* text) {
    if (!text || !*text)
        return 2;
    bool low = false, high = false;
    // Each code unit sets one of the two flags; "中a" sets both and gives 3.
    for (const char16_t* p = text; *p; ++p)
        (*p < 0x80 ? low : high) = true;
    return low && high ? 3 : high ? 2 : 1;
}

} // namespace ostral
