#pragma once
// Font sizes stored by index in the templates: 37 sizes in points, entries
// 0-15 the Chinese size steps, 16-36 plain point sizes. The file key FONTLAYER
// tells the half: 1 for entries 0-15, 2 for 16-36.
#include <array>

inline constexpr std::array<float, 37> FontSizeTable = {
    42.0f, 36.0f, 26.0f, 24.0f, 22.0f, 18.0f, 16.0f, 15.0f, 14.0f, 12.0f, 10.5f, 9.0f, 7.5f,
    6.5f,  5.5f,  5.0f,  5.0f,  5.5f,  6.5f,  7.5f,  8.0f,  9.0f,  10.0f, 10.5f, 11.0f, 12.0f,
    14.0f, 16.0f, 18.0f, 20.0f, 22.0f, 24.0f, 26.0f, 28.0f, 36.0f, 48.0f, 72.0f};

inline constexpr int kFontSizeFirstPoint = 16;  // first entry of the point-size half
inline constexpr int kFontSizeCustom = -1;      // index meaning "custom size"

// The four text font codes of the older template kind, by font code index.
inline constexpr std::array<const char16_t*, 4> FontCodeTable = {u"SSJ", u"SSF", u"KTJ", u"KTF"};

// The first entry from `start` within 0.00001 of `points`; -1 when none.
int FindFontSizeIndex(double points, int start);
