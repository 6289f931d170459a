/*
 * Gathers the installed fonts of a font source into parallel lists that pair PostScript names with
 * full names and with face names, then turns them into two process-wide maps keyed by PostScript
 * name. Build has the source call OnFont for each listed face, and OnFont asks the same source for
 * the styles of each new family, so the source must accept an Enumerate call from inside its own
 * callback. The map getters fill both maps on first use and keep them until they are rebuilt or
 * reset. The maps are plain globals without a lock.
 */
#include "settings/FontNameTable.h"

#include <algorithm>
#include <cstring>

#include "platform/CodePage.h"

#include "AsciiFold.h"

namespace {

constexpr int kMacCharSet = 77;
constexpr std::size_t kMaxFamilyUnits = 32;

std::uint16_t BigEndian16(const std::uint8_t* p) { return static_cast<std::uint16_t>((p[0] << 8) | p[1]); }

bool SameNoCase(std::u16string_view a, std::u16string_view b)
{
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return FoldAscii(x) == FoldAscii(y); });
}

bool IsDoubleByteSystem()
{
    // The ANSI code pages of simplified Chinese, traditional Chinese, Japanese and Korean.
    unsigned page = platform::GetAnsiCodePage();
    return page == 936 || page == 950 || page == 932 || page == 949;
}

std::u16string TrimLeadingSpace(std::u16string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t' || text[i] == u'\r' || text[i] == u'\n'))
        ++i;
    return std::u16string(text.substr(i));
}

// The family a full name belongs to: the text before the first style word.
std::u16string FamilyOf(const std::u16string& fullName)
{
    std::size_t first = std::u16string::npos;
    for (const char16_t* word : {u"Bold", u"Italic", u"Demibold", u"Oblique", u"Regular"})
        first = std::min(first, fullName.find(word));
    if (first == std::u16string::npos)
        return fullName;
    // Drops the blank before the style word too: in "Arial Bold Italic" the earliest word starts
    // at 6, so the first 5 units, "Arial", remain.
    return fullName.substr(0, first > 0 ? first - 1 : 0);
}

FontNameMapU16 g_psToFull;
FontNameMapU16 g_psToFace;
bool g_mapsBuilt = false;

}  // namespace

std::u16string ParsePostScriptName(const std::uint8_t* table, std::size_t size)
{
    if (!table || size < 6)
        return {};
    std::size_t count = BigEndian16(table + 2);
    std::size_t storage = BigEndian16(table + 4);
    for (std::size_t i = 0; i < count; ++i) {
        std::size_t record = 6 + i * 12;
        // Records of 12 bytes follow the 6-byte header; one cut off by the end of the table ends
        // the search.
        if (record + 12 > size)
            break;
        const std::uint8_t* r = table + record;
        // Name ID 6 is the PostScript name in the sfnt 'name' table.
        if (BigEndian16(r + 6) != 6)
            continue;
        std::size_t platformId = BigEndian16(r), encodingId = BigEndian16(r + 2);
        std::size_t length = BigEndian16(r + 8), offset = storage + BigEndian16(r + 10);
        // Testing offset first keeps size - offset from wrapping: with size 100, offset 90 and
        // length 20, 20 > 10 skips the record.
        if (offset > size || length > size - offset)
            continue;
        const std::uint8_t* text = table + offset;
        std::u16string name;
        if (platformId == 1 && encodingId == 0) {
            std::string bytes(reinterpret_cast<const char*>(text), length);
            bytes.resize(strnlen(bytes.c_str(), bytes.size()));
            name = platform::AnsiToUtf16(bytes).value_or(std::u16string());
        } else if (platformId == 3 && encodingId == 1) {
            // The text is big-endian UTF-16; leaving out the zero bytes turns 00 41 00 72 into
            // "Ar", which is enough for ASCII names.
            for (std::size_t b = 0; b < length; ++b)
                if (text[b] != 0)
                    name += static_cast<char16_t>(text[b]);
        }
        // An empty result lets a later record supply the name.
        if (!name.empty())
            return name;
    }
    return {};
}

CPSAndTTFontName::~CPSAndTTFontName() = default;

void CPSAndTTFontName::Build() { Build(GetInstalledFontSource()); }

void CPSAndTTFontName::Build(IFontSource& source)
{
    // OnFont needs the source for its nested listings, so the pointer is set only while the
    // listing runs. The seen sets also serve one run, whereas the result lists are not cleared
    // here: a second Build on the same object adds to them.
    m_source = &source;
    source.Enumerate(u"", [this](const EnumeratedFont& font) { OnFont(font); });
    m_seenFullNames.clear();
    m_seenFamilies.clear();
    m_source = nullptr;
}

std::u16string CPSAndTTFontName::GetPSName(const EnumeratedFont& font)
{
    std::u16string name = ParsePostScriptName(font.nameTable.data(), font.nameTable.size());
    if (name.empty())
        name = font.faceName;
    // A face name standing in for a missing PostScript name gets the same form: "Times New Roman"
    // becomes "Times-New-Roman".
    std::replace(name.begin(), name.end(), u' ', u'-');
    return name;
}

int CPSAndTTFontName::FindFacePSName(std::u16string_view face, std::u16string& psName) const
{
    // The first entry of a face wins; without a match psName keeps its old value.
    for (std::size_t i = 0; i < m_faceNames.size(); ++i) {
        if (SameNoCase(m_faceNames[i], face)) {
            psName = m_facePSNames[i];
            return static_cast<int>(i);
        }
    }
    return -1;
}

void CPSAndTTFontName::OnFont(const EnumeratedFont& font)
{
    if (!font.trueType)
        return;
    // A full name is recorded once, but the face part below still runs for a repeated one.
    if (m_seenFullNames.insert(font.fullName).second) {
        std::u16string psName = GetPSName(font);
        if (!font.fullName.empty() && !psName.empty()) {
            m_fullNames.push_back(font.fullName);
            m_fullNamePSNames.push_back(psName);
        }
        std::u16string family = FamilyOf(font.fullName);
        // The family is marked as seen before its styles are listed, so the nested OnFont calls
        // for the same family do not list it again.
        if (m_seenFamilies.insert(family).second && family.size() < kMaxFamilyUnits && m_source)
            m_source->Enumerate(family, [this](const EnumeratedFont& style) { OnFont(style); });
    }
    // On Windows a leading '@' marks the vertical-writing variant of an East Asian font.
    if (font.charSet == kMacCharSet || (IsDoubleByteSystem() && !font.faceName.empty() && font.faceName[0] == u'@'))
        return;
    std::u16string face = TrimLeadingSpace(font.faceName);
    std::u16string psName = GetPSName(font);
    if (face.empty() || psName.empty())
        return;
    std::u16string found;
    bool known = FindFacePSName(face, found) >= 0;
    if (known && SameNoCase(found, psName))
        return;
    // A face already listed under another PostScript name gets a distinguishing label: after
    // "Arial" with "ArialMT", the pair "Arial" and "Arial-BoldMT" is stored as
    // "Arial(Arial-BoldMT)".
    m_faceNames.push_back(known ? face + u"(" + psName + u")" : face);
    m_facePSNames.push_back(psName);
}

// ---- process-wide maps ----

void FillFontNameMaps(IFontSource& source, FontNameMapU16& psToFull, FontNameMapU16& psToFace)
{
    CPSAndTTFontName table;
    table.Build(source);
    for (std::size_t i = 0; i < table.FullNames().size(); ++i) {
        const std::u16string& full = table.FullNames()[i];
        auto [it, inserted] = psToFull.emplace(table.FullNamePSNames()[i], full);
        if (inserted)
            continue;
        const std::u16string& stored = it->second;
        bool styled = stored.find(u"Bold") != std::u16string::npos || stored.find(u"Italic") != std::u16string::npos;
        // When several full names share a PostScript name, the plain or shorter one is preferred:
        // "Arial" replaces "Arial Bold", while "Arial Bold" does not replace "Arial".
        if (stored.size() >= full.size() || styled)
            it->second = full;
    }
    for (std::size_t i = 0; i < table.FaceNames().size(); ++i) {
        const std::u16string& face = table.FaceNames()[i];
        if (!face.empty() && face[0] == u'@')
            continue;
        // Here the last face with a given PostScript name wins, unlike the full names above.
        psToFace[table.FacePSNames()[i]] = face;
    }
}

void RebuildFontNameMaps()
{
    g_psToFull.clear();
    g_psToFace.clear();
    FillFontNameMaps(GetInstalledFontSource(), g_psToFull, g_psToFace);
    g_mapsBuilt = true;
}

void ResetFontNameMaps()
{
    g_psToFull.clear();
    g_psToFace.clear();
    g_mapsBuilt = false;
}

const FontNameMapU16& GetPSToFullNameMap()
{
    // Building fills both maps, so the other getter then finds its map ready. The reference stays
    // valid, but a rebuild or reset changes the contents behind it.
    if (!g_mapsBuilt)
        RebuildFontNameMaps();
    return g_psToFull;
}

const FontNameMapU16& GetPSToFaceNameMap()
{
    if (!g_mapsBuilt)
        RebuildFontNameMaps();
    return g_psToFace;
}
