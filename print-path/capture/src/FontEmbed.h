#pragma once
// Fonts of a print job for embedding: the font file of a printed face (the
// installed-font table, the PostScript names, the faces the installation
// ships, a fallback by character set), whether a face is embedded, the
// template's substitutions, and FontEmbedCollector, which subsets the codes a
// font was drawn with into the document's embedded font cluster.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/InstalledFontTable.h"

class CParaTPLX;
class IQOBFont;
class IQOBFontPackage;

namespace ttf {
class TrueTypeSubsetter;
}

namespace printcap {

// The longest font path a font is embedded from (units, without terminator).
inline constexpr size_t kFontPathUnits = 259;

// The font tables of one job, made from its template once it is loaded.
struct PrintFontTables {
    // Face name upper-cased without spaces -> font file (full path).
    platform::InstalledFontTable installed;
    // Full face name without spaces (case kept) -> PostScript name.
    std::map<std::u16string, std::u16string> postScriptNames;
    // (font file, face key as in `installed`) -> face index in the file.
    std::map<std::pair<std::u16string, std::u16string>, int> faceIndexes;
    // (font file, face index) -> the face's first family name.
    std::map<std::pair<std::u16string, int>, std::u16string> faceFamilies;
    // Template's embedded faces without spaces, descending, no duplicates.
    std::vector<std::u16string> embedded;
    bool embedAll = false;
    // The template's substitution list: font name -> substitute face.
    std::map<std::u16string, std::u16string> substitutes;
    // The faces shipped in the installation's Font folder and that folder.
    std::vector<std::u16string> shippedFaces;
    std::u16string shippedFolder;
    // Texts of the language library (57646, 57647); empty without one.
    std::function<std::u16string(int32_t)> uiString;
};

// The tables of a loaded template (null: empty lists) over the installed
// fonts of fontconfig.
std::unique_ptr<PrintFontTables> MakeFontTables(const CParaTPLX* tpl);
// The template's lists alone, for tables whose font scan is given.
void ReadTemplateFontLists(const CParaTPLX* tpl, PrintFontTables& tables);
// Every face's full names (spaces removed) with its PostScript name.
void LoadPostScriptNameTable(PrintFontTables& tables);
// The shipped faces of the build and their folder (Resource/Font/ beside the library).
std::vector<std::u16string> ShippedFontFaces();

// A face's name without spaces.
std::u16string WithoutSpaces(std::u16string_view face);

struct FontFileChoice {
    std::u16string path;
    int faceIndex = 0;
    std::u16string realFace;
    bool substituted = false;
};
// The file of a face. 0 when the installed-font table (directly or through
// the PostScript names) named a file, -1 otherwise; a face the installation
// ships is taken from its Font folder; a face without a file falls back by
// charset (substituted set).
int32_t FindFontFile(const PrintFontTables& tables, std::u16string_view face, int32_t charset, FontFileChoice& out);
// True when every TrueType face is embedded or the face, spaces removed,
// is in the embedded list (case-sensitive).
bool IsEmbeddedFont(const PrintFontTables& tables, std::u16string_view face);
// The template's substitute of a face through its PostScript name.
bool FindSubstituteFont(const PrintFontTables& tables, std::u16string_view face, std::u16string& substitute);
// Copies the substitute of the face held in `buffer` (of `units` units) over
// it. False, and the buffer unchanged, when there is none or it does not fit.
bool ApplyFontSubstitution(char16_t* buffer, size_t units, const PrintFontTables& tables);

// The codes one font was drawn with, subset into the job's font cluster.
class FontEmbedCollector {
public:
    FontEmbedCollector();
    ~FontEmbedCollector();
    FontEmbedCollector(const FontEmbedCollector&) = delete;
    FontEmbedCollector& operator=(const FontEmbedCollector&) = delete;

    // Finds the face's file and opens a subsetter on it. The substituted flag
    // (1: a charset fallback face was taken); realFace gets the face used.
    int32_t OpenFontForFace(std::u16string_view face, const PrintFontTables& tables, int32_t vertical,
                            std::u16string& realFace, int32_t charset);
    // 1 when a subsetter object exists (opened or not), 0 otherwise. A path
    // past kFontPathUnits opens nothing.
    int32_t CreateSubsetter(const std::u16string& path, int32_t vertical, int faceIndex = 0);
    // A character code (isUnicode) or a glyph index; the first entry of a key wins.
    void AddCode(uint32_t key, bool isUnicode);
    size_t CodeCount() const { return m_codes.size(); }
    bool IsOpen() const { return m_opened; }
    // Writes the subset of the codes in ascending key order (key i keeps new
    // glyph 3 + i) and links it to the font through a directory entry of the
    // package: 1 done; 0 for a null argument, no open font, no codes, or a
    // subset or cluster step that failed (the font is then not embedded).
    int32_t EmbedSubset(const std::u16string& tempFolder, IQOBFontPackage* package, IQOBFont* font);
    // The path of the file opened.
    const std::u16string& FontPath() const { return m_path; }
    int FaceIndex() const { return m_faceIndex; }

private:
    std::unique_ptr<ttf::TrueTypeSubsetter> m_subsetter;
    std::map<uint32_t, bool> m_codes;
    std::u16string m_path;
    int m_faceIndex = 0;
    bool m_opened = false;
};

}  // namespace printcap
