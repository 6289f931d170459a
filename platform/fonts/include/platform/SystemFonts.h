#pragma once
// The installed fonts, found through fontconfig. Where the suite names a font
// file of the system's fonts folder ("SimSun.ttc", "arial.ttf") it takes the
// installed file of that name; where it names a face ("Arial", "宋体") it takes
// the font fontconfig matches, East Asian faces among the fonts of their
// language. Every function is thread-safe (fontconfig's own locking).
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One face of an installed font file.
struct SystemFace {
    std::string file;    // UTF-8 path
    int index = 0;       // the face within a collection file (.ttc)
    std::string family;  // the first family name the font gives
    bool bold = false;
    bool italic = false;
};

// One installed outline face with its names, as a font list shows it.
struct SystemFaceEntry {
    std::string file;                 // UTF-8 path
    int index = 0;                    // the face within a collection file
    std::vector<std::string> families;  // the family names, the first the primary one
    std::vector<std::string> fullNames;
    std::string postscriptName;
    int weight = 400;                 // 100 .. 900 as a font's OS/2 table gives it
    bool italic = false;
    bool simplifiedChinese = false;   // covers zh-cn
    bool traditionalChinese = false;  // covers zh-tw
    bool latin = false;               // covers en
};

// Every installed TrueType or OpenType face, ordered by file and index.
std::vector<SystemFaceEntry> ListSystemFaces();

// The fontconfig language of an East Asian face name: the system's default
// faces of China, Taiwan, Japan and Korea ("SimSun", "MingLiU", "MS Mincho",
// "Batang", ...; ASCII case ignored) and any name with Han characters; null
// for other names.
const char* EastAsianFaceLanguage(std::string_view family);

// The face fontconfig matches for a UTF-8 family name and style. An East
// Asian face name is matched among the fonts of its language. With `exact`,
// only a face that carries the family, one that fontconfig binds to it as an
// alias (the metric-compatible faces: "Arial" -> "Liberation Sans"), or for
// an East Asian name a face of its language answers; otherwise the best
// match does. nullopt when fontconfig finds no font file.
std::optional<SystemFace> MatchSystemFace(std::string_view family, bool bold, bool italic, bool exact);

// The path of an installed font file whose name equals fileName without
// regard to case; an absolute fileName that exists is taken as it is.
// Empty when none.
std::u16string FindSystemFontFile(std::u16string_view fileName);
// The file of the font fontconfig matches for the family; empty when none.
std::u16string MatchSystemFont(std::u16string_view family);
// FindSystemFontFile, else MatchSystemFont(family).
std::u16string SystemFontFile(std::u16string_view fileName, std::u16string_view family);

}  // namespace platform
