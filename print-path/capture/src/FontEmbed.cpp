// Fonts of a print job for embedding.
#include "FontEmbed.h"

#include <unistd.h>

#include <algorithm>
#include <system_error>

#include "PrintEnv.h"
#include "TrueTypeSubsetter.h"
#include "platform/CodePage.h"
#include "platform/Folders.h"
#include "platform/SystemFonts.h"
#include "platform/TempNames.h"
#include "qob/objects/Font.h"
#include "settings/NameOrder.h"
#include "settings/ParaTPLX.h"

#ifndef DRAVO_PRINT_SHIPPED_FACES
#define DRAVO_PRINT_SHIPPED_FACES ""
#endif

namespace printcap {

namespace {

// New glyph ids of a subset start after the three the subset writer keeps.
constexpr uint32_t kFirstKeptGlyph = 3;

// Text that cannot be converted comes out as an empty string, not as an error, so
// LoadPostScriptNameTable tests its names for empty before it stores them.
std::u16string Wide(const std::string& text)
{
    return platform::Utf8ToUtf16(text).value_or(u"");
}

// Folds only a to z; accented, Greek or CJK characters pass through unchanged, so two faces that
// differ in the case of such a letter stay different.
char16_t UpperAscii(char16_t c)
{
    return c >= u'a' && c <= u'z' ? char16_t(c - u'a' + u'A') : c;
}

// Lookups in `installed` and `faceIndexes` both depend on this form, so any change here has to
// match how those keys are made: "Times New Roman" becomes "TIMESNEWROMAN".
std::u16string UpperFaceKey(std::u16string_view face)
{
    std::u16string key;
    for (char16_t c : face)
        if (c != u' ')
            key.push_back(UpperAscii(c));
    return key;
}

// Spaces count here, unlike in UpperFaceKey: "ms mincho" equals "MS Mincho", but "MSMincho" does
// not.
bool SameFaceNoCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t k = 0; k < a.size(); ++k)
        if (UpperAscii(a[k]) != UpperAscii(b[k]))
            return false;
    return true;
}

// One row of the fallback by character set.
struct CharsetFallback {
    int32_t charset;
    const char16_t* file;
    const char16_t* family;
    int32_t uiString;         // the real face's text, 0: `family`
};

constexpr CharsetFallback kCharsetFallbacks[] = {
    {134, u"SimSun.ttc", u"SimSun", 57646},
    {136, u"mingliu.ttc", u"MingLiU", 57647},
    {128, u"msmincho.ttc", u"MS Mincho", 0},
    {130, u"batang.ttc", u"Batang", 0},
};
// Kept outside the table, so its charset is never compared. FindFontFile starts from this row and
// later recognises it by its address, so it must stay one single object.
constexpr CharsetFallback kOtherFallback = {0, u"times.ttf", u"Times New Roman", 0};

}  // namespace

std::u16string WithoutSpaces(std::u16string_view face)
{
    std::u16string out;
    for (char16_t c : face)
        if (c != u' ')
            out.push_back(c);
    return out;
}

std::vector<std::u16string> ShippedFontFaces()
{
    std::vector<std::u16string> faces;
    const std::u16string list = Wide(DRAVO_PRINT_SHIPPED_FACES);
    size_t start = 0;
    while (start <= list.size()) {
        // Without a further comma find gives npos, which min turns into the end of the list; start
        // then becomes size + 1 and ends the loop. Empty entries are passed over: "A,,B" gives "A"
        // and "B".
        const size_t end = std::min(list.find(u',', start), list.size());
        if (end > start)
            faces.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return faces;
}

void ReadTemplateFontLists(const CParaTPLX* tpl, PrintFontTables& tables)
{
    // Cleared before the null test, so a job without a template ends with empty lists even when
    // the tables were filled before.
    tables.embedded.clear();
    tables.substitutes.clear();
    tables.embedAll = false;
    if (!tpl)
        return;
    auto* fonts = const_cast<CParaTPLX*>(tpl)->GetFontOptions();
    tables.embedAll = fonts->EmbeddedAllTruetype != 0;
    for (const std::u16string& face : fonts->EmbeddedFonts) {
        std::u16string name = WithoutSpaces(face);
        if (name.empty())
            continue;
        // Descending order; an equal entry is kept once.
        auto at = std::lower_bound(tables.embedded.begin(), tables.embedded.end(), name,
                                   [](const std::u16string& a, const std::u16string& b) { return CompareNames(a, b) > 0; });
        // The search stops at the first entry that does not sort above the name, so an equal entry
        // can only stand at this place. Inserting here keeps the descending order that the binary
        // search in IsEmbeddedFont relies on.
        if (at == tables.embedded.end() || CompareNames(*at, name) != 0)
            tables.embedded.insert(at, std::move(name));
    }
    tables.substitutes.insert(fonts->SubstituteFonts.begin(), fonts->SubstituteFonts.end());
}

void LoadPostScriptNameTable(PrintFontTables& tables)
{
    tables.postScriptNames.clear();
    for (const platform::SystemFaceEntry& face : platform::ListSystemFaces()) {
        const std::u16string file = Wide(face.file);
        // A face with several full names gets one row for each, all leading to the same PostScript
        // name when it has one. emplace never overwrites, so when two faces share a full name the
        // one listed first keeps it.
        for (const std::string& name : face.fullNames) {
            const std::u16string full = Wide(name);
            std::u16string postScript = Wide(face.postscriptName);
            // A face that gives no PostScript name gets one made from the full name, with hyphens
            // for spaces: "Sample Sans Bold" is stored under "SampleSansBold" as
            // "Sample-Sans-Bold".
            if (postScript.empty()) {
                postScript = full;
                std::replace(postScript.begin(), postScript.end(), u' ', u'-');
            }
            if (!full.empty() && !postScript.empty())
                tables.postScriptNames.emplace(WithoutSpaces(full), postScript);
        }
        if (!face.families.empty())
            tables.faceFamilies.emplace(std::make_pair(file, face.index), Wide(face.families.front()));
        // Which face of a collection a table key names.
        for (const auto* names : {&face.fullNames, &face.families})
            for (const std::string& name : *names)
                tables.faceIndexes.emplace(std::make_pair(file, UpperFaceKey(Wide(name))), face.index);
    }
}

// `uiString` is left unset; a caller that wants the language library's names sets it before
// FindFontFile runs, otherwise the family names of the fallback table are used.
std::unique_ptr<PrintFontTables> MakeFontTables(const CParaTPLX* tpl)
{
    auto tables = std::make_unique<PrintFontTables>();
    platform::ScanInstalledFonts(tables->installed);
    LoadPostScriptNameTable(*tables);
    ReadTemplateFontLists(tpl, *tables);
    tables->shippedFaces = ShippedFontFaces();
    tables->shippedFolder = Wide(platform::InstallFolder() + "/Resource/Font/");
    return tables;
}

// The return value tells only whether the installed table knew the face, not whether `out` has a
// path: a shipped or fallback face can have one and still return -1. Pass a fresh `out`, as
// OpenFontForFace does, because `substituted` is set here but never reset.
int32_t FindFontFile(const PrintFontTables& tables, std::u16string_view face, int32_t charset, FontFileChoice& out)
{
    int32_t result = -1;
    std::u16string key = UpperFaceKey(face);
    auto found = tables.installed.find(key);
    if (found == tables.installed.end()) {
        const auto postScript = tables.postScriptNames.find(std::u16string(face));
        if (postScript != tables.postScriptNames.end()) {
            key = UpperFaceKey(postScript->second);
            found = tables.installed.find(key);
        }
    }
    if (found != tables.installed.end())
        result = 0;

    // Tested before the installed file is used, so a shipped face wins over an installed one of
    // the same name; the installed lookup then affects only the result.
    for (const std::u16string& shipped : tables.shippedFaces) {
        if (SameFaceNoCase(face, shipped)) {
            out.path = tables.shippedFolder + std::u16string(face) + u".ttf";
            out.faceIndex = 0;
            out.realFace = std::u16string(face);
            return result;
        }
    }
    if (found != tables.installed.end()) {
        out.realFace = std::u16string(face);
        const std::u16string& file = found->second;
        // An entry that starts with a slash is already a full path; anything else is a bare file
        // name that has to be searched for.
        out.path = !file.empty() && file.front() == u'/' ? file : platform::FindSystemFontFile(file);
        // `faceIndexes` is keyed by full path, so the lookup must use the resolved path and not
        // the table's entry. A pair that is not listed means the first face of the file.
        const auto index = tables.faceIndexes.find({out.path, key});
        out.faceIndex = index != tables.faceIndexes.end() ? index->second : 0;
        return result;
    }

    // The fallback by character set.
    const CharsetFallback* row = &kOtherFallback;
    for (const CharsetFallback& candidate : kCharsetFallbacks)
        if (candidate.charset == charset)
            row = &candidate;
    out.substituted = true;
    out.path = platform::FindSystemFontFile(row->file);
    out.faceIndex = 0;
    std::u16string family;
    // The row's own file is missing, so the system is asked for a face matching the row's family.
    // The match may have another family name and may sit at an index other than 0 in a collection.
    if (out.path.empty()) {
        const std::string wanted = platform::Utf16ToUtf8(row->family).value_or("");
        if (auto match = platform::MatchSystemFace(wanted, false, false, false)) {
            out.path = Wide(match->file);
            out.faceIndex = match->index;
            family = Wide(match->family);
        }
    }
    // Reached when the row's own file was found, or when the match gave no usable name; the name
    // then comes from the scanned faces, if the file is among them.
    if (family.empty()) {
        const auto known = tables.faceFamilies.find({out.path, out.faceIndex});
        if (known != tables.faceFamilies.end())
            family = known->second;
    }
    // Only the last fallback reports the face really found. If times.ttf is missing and a face of
    // family "Sample Serif" is matched, realFace is "Sample Serif"; a replaced batang.ttc is still
    // reported as "Batang".
    if (row->uiString != 0) {
        if (tables.uiString)
            out.realFace = tables.uiString(row->uiString);
        if (out.realFace.empty())
            out.realFace = row->family;
    } else if (row == &kOtherFallback) {
        // The last fallback names the face its file holds.
        out.realFace = family.empty() ? std::u16string(row->family) : family;
    } else {
        out.realFace = row->family;
    }
    return result;
}

bool IsEmbeddedFont(const PrintFontTables& tables, std::u16string_view face)
{
    if (tables.embedAll)
        return true;
    const std::u16string name = WithoutSpaces(face);
    size_t low = 0, high = tables.embedded.size();
    while (low < high) {
        const size_t middle = low + (high - low) / 2;
        const int c = CompareNames(name, tables.embedded[middle]);
        if (c == 0)
            return true;
        // The list is descending, so a name that sorts above the middle entry lies before it. With
        // C, B, A and the name A, B is tried first, low moves to 2 and A is found.
        if (c > 0)
            high = middle;
        else
            low = middle + 1;
    }
    return false;
}

// Works in two steps: the face without spaces gives the PostScript name, and that name is the key
// of the template's list. A face with no row in `postScriptNames` therefore gets no substitute,
// even if the template lists it by its face name.
bool FindSubstituteFont(const PrintFontTables& tables, std::u16string_view face, std::u16string& substitute)
{
    const auto postScript = tables.postScriptNames.find(WithoutSpaces(face));
    if (postScript == tables.postScriptNames.end())
        return false;
    const auto sub = tables.substitutes.find(postScript->second);
    if (sub == tables.substitutes.end())
        return false;
    substitute = sub->second;
    return true;
}

bool ApplyFontSubstitution(char16_t* buffer, size_t units, const PrintFontTables& tables)
{
    if (!buffer || units == 0)
        return false;
    const std::u16string face = FieldText(buffer, units);
    std::u16string substitute;
    if (!FindSubstituteFont(tables, face, substitute) || substitute.empty())
        return false;
    // A substitute that does not fit the field is refused, never cut.
    if (substitute.size() >= units)
        return false;
    std::copy(substitute.begin(), substitute.end(), buffer);
    // Clears the tail of a longer old name. As the substitute is shorter than the field, at least
    // one terminator follows it: a field of 32 units takes up to 31.
    std::fill(buffer + substitute.size(), buffer + units, u'\0');
    return true;
}

// Constructor and destructor are defined here because the header only declares TrueTypeSubsetter,
// and unique_ptr needs the complete type to delete it.
FontEmbedCollector::FontEmbedCollector() = default;

FontEmbedCollector::~FontEmbedCollector()
{
    if (m_subsetter)
        m_subsetter->Close();
}

// A file that cannot be opened does not show in the return value, which reports only the charset
// fallback; ask IsOpen before relying on the font.
int32_t FontEmbedCollector::OpenFontForFace(std::u16string_view face, const PrintFontTables& tables, int32_t vertical,
                                            std::u16string& realFace, int32_t charset)
{
    FontFileChoice choice;
    FindFontFile(tables, face, charset, choice);
    realFace = choice.realFace;
    CreateSubsetter(choice.path, vertical, choice.faceIndex);
    return choice.substituted ? 1 : 0;
}

// Replaces an earlier subsetter but keeps the codes collected so far. m_path and m_faceIndex are
// stored even when nothing is opened.
int32_t FontEmbedCollector::CreateSubsetter(const std::u16string& path, int32_t vertical, int faceIndex)
{
    if (m_subsetter)
        m_subsetter->Close();
    m_subsetter = std::make_unique<ttf::TrueTypeSubsetter>(vertical);
    m_opened = false;
    m_path = path;
    m_faceIndex = faceIndex;
    // A negative index would turn into a huge unsigned one, so it is taken as the first face.
    m_subsetter->SetFaceIndex(uint32_t(std::max(faceIndex, 0)));
    if (!path.empty() && path.size() <= kFontPathUnits)
        m_opened = m_subsetter->Open(path.c_str()) == 0;
    return 1;
}

void FontEmbedCollector::AddCode(uint32_t key, bool isUnicode)
{
    m_codes.emplace(key, isUnicode);
}

int32_t FontEmbedCollector::EmbedSubset(const std::u16string& tempFolder, IQOBFontPackage* package, IQOBFont* font)
{
    // A font drawn with no code has nothing to embed and gets no map.
    if (tempFolder.empty() || !package || !font || !m_subsetter || !m_opened || m_codes.empty())
        return 0;
    std::vector<FontMapEntry> entries;
    entries.reserve(m_codes.size());
    // The map runs in ascending key order and the codes are handed over one at a time, so
    // characters and glyph indexes mix without losing that order. Keys 5, 65 and 70 get the new
    // glyphs 3, 4 and 5.
    for (const auto& [key, isUnicode] : m_codes) {
        if (isUnicode)
            m_subsetter->AddChars(&key, 1);
        else
            m_subsetter->AddGlyphs(&key, 1);
        entries.push_back(FontMapEntry{int32_t(key), int32_t(kFirstKeptGlyph + entries.size())});
    }
    std::error_code ec;
    const std::string temp = platform::CreateTempFile(NarrowPath(tempFolder), "", ec);
    if (temp.empty())
        return 0;
    m_subsetter->SetOutputPath(Wide(temp).c_str());
    std::vector<uint8_t> bytes;
    // The first call asks only for the size, the second fills the buffer. A size of zero or a
    // differing second answer counts as failure, and the temporary file is removed in either case.
    if (m_subsetter->Write() == 0) {
        const uint32_t size = m_subsetter->GetOutputData(nullptr);
        bytes.resize(size);
        uint8_t* into = bytes.data();
        if (size == 0 || m_subsetter->GetOutputData(&into) != size)
            bytes.clear();
    }
    ::unlink(temp.c_str());
    if (bytes.empty())
        return 0;

    FontMapTableRecord table{int32_t(entries.size()), 0, 4, entries.data()};
    // The start values are ones the checks below refuse, so a call that reports success without
    // setting its index still ends the embedding. AddFont needs both indexes, so the map table and
    // the data are added before it.
    int32_t tableIndex = -1, dataIndex = -1, entry = 0;
    if (package->AddMapTable(&table, &tableIndex) != 0 || tableIndex < 0)
        return 0;
    QOBNamedBuffer data{};
    constexpr std::u16string_view kind = u"efs";
    kind.copy(data.name, kind.size());
    data.count = uint32_t(bytes.size());
    data.data = bytes.data();
    if (package->AddFontData(&data, &dataIndex) != 0 || dataIndex < 0)
        return 0;
    if (package->AddFont(dataIndex, tableIndex, &entry) != 0 || entry <= 0)
        return 0;
    IQOBFontFile* file = font->AddFontFile();
    if (!file)
        return 0;
    file->SetClusterFont(package, entry);
    return 1;
}

}  // namespace printcap
