#pragma once
// The installed TrueType/OpenType fonts with the PostScript names their own
// name tables give: one entry per style (full name -> PostScript name) and
// per face (face text -> PostScript name). Built on demand, used, dropped.
//
// Fonts come from an IFontSource: the default one lists the installed fonts
// with fontconfig and reads their name tables with FreeType. A table belongs
// to one thread; the process-wide maps below take no lock either.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// One enumerated font: a face (family) in one character set with the full
// name of one of its styles, and the raw bytes of its 'name' table.
struct EnumeratedFont
{
    std::u16string faceName;
    std::u16string fullName;
    int charSet = 1;          // 1 default; 77 the Macintosh set
    bool trueType = true;     // a scalable sfnt font
    std::vector<std::uint8_t> nameTable;  // empty when it could not be read
};

class IFontSource
{
public:
    virtual ~IFontSource() = default;
    // Calls `onFont` once per face (family), or, with a non-empty family, once
    // per style of that family.
    virtual void Enumerate(std::u16string_view family,
                           const std::function<void(const EnumeratedFont&)>& onFont) = 0;
};

// The installed fonts through fontconfig and FreeType.
IFontSource& GetInstalledFontSource();

// The PostScript name (name id 6) in a raw 'name' table: a Macintosh Roman
// record as ANSI text, or a Windows Unicode BMP record taking each non-zero
// byte as a character; the first record giving a non-empty text wins. Empty
// for a table that is short, malformed or without such a record.
std::u16string ParsePostScriptName(const std::uint8_t* table, std::size_t size);

class CPSAndTTFontName
{
public:
    CPSAndTTFontName() = default;
    virtual ~CPSAndTTFontName();

    // Fills the table (expected empty) from the installed fonts or a source.
    void Build();
    void Build(IFontSource& source);

    // The PostScript name of a font: its name table's, else its face name;
    // blanks become '-'. Never empty when the face name is not empty.
    static std::u16string GetPSName(const EnumeratedFont& font);
    // Index of the first face entry equal to `face` without case, with its
    // PostScript name in `psName`; -1 and `psName` unchanged when none.
    int FindFacePSName(std::u16string_view face, std::u16string& psName) const;

    // One enumerated font (the enumeration callback's step).
    void OnFont(const EnumeratedFont& font);

    const std::vector<std::u16string>& FullNames() const { return m_fullNames; }
    const std::vector<std::u16string>& FullNamePSNames() const { return m_fullNamePSNames; }
    const std::vector<std::u16string>& FaceNames() const { return m_faceNames; }
    const std::vector<std::u16string>& FacePSNames() const { return m_facePSNames; }

private:
    std::vector<std::u16string> m_fullNames;
    std::vector<std::u16string> m_fullNamePSNames;
    std::vector<std::u16string> m_faceNames;
    std::vector<std::u16string> m_facePSNames;
    std::set<std::u16string> m_seenFullNames;
    std::set<std::u16string> m_seenFamilies;
    IFontSource* m_source = nullptr;
};

using FontNameMapU16 = std::map<std::u16string, std::u16string>;

// Process-wide PostScript-name maps for the font dialogs: PostScript name ->
// full name (the shortest, a name holding "Bold" or "Italic" giving way to any
// later one) and PostScript name -> face name (faces beginning with '@' left
// out). Built by the first getter after start or after a reset.
const FontNameMapU16& GetPSToFullNameMap();
const FontNameMapU16& GetPSToFaceNameMap();
void RebuildFontNameMaps();
void ResetFontNameMaps();
// Fills the two maps from a table built on `source` (used by RebuildFontNameMaps).
void FillFontNameMaps(IFontSource& source, FontNameMapU16& psToFull, FontNameMapU16& psToFace);
