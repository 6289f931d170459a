#pragma once
// The installed fonts, found through fontconfig: where the suite names a
// font file of the system's fonts folder ("SimSun.ttc", "arial.ttf") it
// takes the installed file of that name, or else the font that fontconfig
// matches for the face.
#include <string>
#include <string_view>

// The path of an installed font file whose name equals fileName without
// regard to case; an absolute fileName that exists is taken as it is.
// Empty when none.
std::u16string FindSystemFontFile(std::u16string_view fileName);
// The file of the font fontconfig matches for the family; empty when none.
std::u16string MatchSystemFont(std::u16string_view family);
// FindSystemFontFile, else MatchSystemFont(family).
std::u16string SystemFontFile(std::u16string_view fileName, std::u16string_view family);
