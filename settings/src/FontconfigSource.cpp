// The installed fonts as an IFontSource: fontconfig lists them; the 'name'
// table of a plain sfnt file (or collection) is read straight from the file,
// FreeType reads it from any other kind.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "settings/InstalledFontSnapshot.h"
#include "platform/CodePage.h"
#include "platform/RegularFile.h"
#include "platform/ReplaceFile.h"
#include "settings/FontNameTable.h"

namespace {

// Both ways of reading a 'name' table refuse one above this size (1 MiB), so a damaged length
// field cannot cause a huge allocation.
constexpr FT_ULong kMaxNameTable = 1u << 20;

std::string PatternString(FcPattern* pattern, const char* object)
{
    // Takes the first value of a property that may have several; a missing one reads as empty
    // text.
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) != FcResultMatch || !value)
        return {};
    return reinterpret_cast<const char*>(value);
}

std::u16string ToU16(const std::string& utf8) { return platform::Utf8ToUtf16(utf8).value_or(std::u16string()); }

std::uint32_t Be32(const std::uint8_t* p)
{
    return std::uint32_t{p[0]} << 24 | std::uint32_t{p[1]} << 16 | std::uint32_t{p[2]} << 8 | p[3];
}

// The 'name' table of face `index` of a TrueType/OpenType file or collection,
// read with a few small reads. nullopt when the file is not such a file or is
// cut short (FreeType then reads it); empty when it has no usable table.
std::optional<std::vector<std::uint8_t>> ReadSfntNameTable(const std::string& path, int index)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Closes the descriptor on every return path below.
    std::unique_ptr<int, void (*)(int*)> closer(&fd, [](int* f) { ::close(*f); });
    auto readAt = [fd](long offset, std::uint8_t* out, std::size_t size) {
        std::size_t done = 0;
        while (offset >= 0 && done < size) {
            // pread may deliver less than asked, so the loop goes on from what is done; end of
            // file and errors both count as failure.
            ssize_t n = ::pread(fd, out + done, size - done, static_cast<off_t>(offset) + static_cast<off_t>(done));
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        return done == size;
    };
    std::uint8_t header[12];
    if (!readAt(0, header, sizeof header))
        return std::nullopt;
    long start = 0;
    if (Be32(header) == 0x74746366) {  // 'ttcf'
        std::uint32_t fonts = Be32(header + 8);
        std::uint8_t at[4];
        // The low 16 bits hold the face number; fontconfig and FreeType put the named instance of
        // a variable font in the bits above. The face offsets follow the 12-byte collection
        // header, so face 2 has its offset at byte 20.
        int face = index & 0xFFFF;
        if (face < 0 || static_cast<std::uint32_t>(face) >= fonts || !readAt(12 + 4L * face, at, 4))
            return std::nullopt;
        start = static_cast<long>(Be32(at));
        if (!readAt(start, header, sizeof header))
            return std::nullopt;
    }
    std::uint32_t version = Be32(header);
    if (version != 0x00010000 && version != 0x4F54544F && version != 0x74727565)  // 1.0, 'OTTO', 'true'
        return std::nullopt;
    // A 16-bit count, so the records take at most 65535 * 16 bytes, just under 1 MiB.
    std::size_t tables = std::size_t{header[4]} << 8 | header[5];
    std::vector<std::uint8_t> records(tables * 16);
    if (!readAt(start + 12, records.data(), records.size()))
        return std::nullopt;
    for (std::size_t i = 0; i < tables; ++i) {
        const std::uint8_t* r = records.data() + i * 16;
        if (Be32(r) != 0x6E616D65)  // 'name'
            continue;
        std::uint32_t offset = Be32(r + 8), length = Be32(r + 12);
        std::vector<std::uint8_t> table;
        // An empty table, unlike nullopt, tells Describe not to try FreeType.
        if (length == 0 || length > kMaxNameTable)
            return table;
        table.resize(length);
        // Table offsets count from the start of the file, in a collection too, so start is not
        // added.
        if (!readAt(static_cast<long>(offset), table.data(), length))
            return std::nullopt;
        return table;
    }
    return std::vector<std::uint8_t>();
}

bool IsRegularStyle(const std::string& style)
{
    return style == "Regular" || style == "Book" || style == "Normal" || style == "Roman";
}

using PatternPtr = std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)>;
using SetPtr = std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)>;
using ListPtr = std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)>;
using StrListPtr = std::unique_ptr<FcStrList, decltype(&FcStrListDone)>;

void AddPaths(FcStrList* list, std::vector<std::string>& paths)
{
    // Takes over the list, which the caller must not free; a null list adds nothing.
    StrListPtr hold(list, FcStrListDone);
    if (!list)
        return;
    while (FcChar8* path = FcStrListNext(list))
        paths.emplace_back(reinterpret_cast<const char*>(path));
}

std::string Parent(const std::string& path)
{
    std::size_t slash = path.rfind('/');
    // "/a/b" gives "/a"; "/a" and a name without a slash give "/".
    return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
}

// The places where a user's configuration or fonts would appear, present or not.
std::vector<std::string> UserFontconfigPlaces()
{
    std::vector<std::string> places;
    const char* home = std::getenv("HOME");
    std::string h = home && home[0] == '/' ? home : "";
    const char* config = std::getenv("XDG_CONFIG_HOME");
    const char* data = std::getenv("XDG_DATA_HOME");
    // A variable that is unset or not an absolute path falls back to the default below HOME;
    // without a usable HOME either, the text stays empty and its places are left out below.
    std::string c = config && config[0] == '/' ? config : h.empty() ? "" : h + "/.config";
    std::string d = data && data[0] == '/' ? data : h.empty() ? "" : h + "/.local/share";
    if (!c.empty()) {
        places.push_back(c + "/fontconfig");
        places.push_back(c + "/fontconfig/conf.d");
        places.push_back(c + "/fontconfig/fonts.conf");
    }
    if (!d.empty())
        places.push_back(d + "/fonts");
    if (!h.empty()) {
        places.push_back(h + "/.fonts.conf");
        places.push_back(h + "/.fonts.conf.d");
        places.push_back(h + "/.fonts");
    }
    return places;
}

// Family names compare as fontconfig's listing compares them: blanks left
// out, case ignored.
bool SameFamily(std::string a, std::string b)
{
    std::erase(a, ' ');
    std::erase(b, ' ');
    return FcStrCmpIgnoreCase(reinterpret_cast<const FcChar8*>(a.c_str()), reinterpret_cast<const FcChar8*>(b.c_str())) ==
           0;
}

// Keeps the listing in memory between calls and backs it with a snapshot file, since asking
// fontconfig and opening every font file is the costly part. FreeType is started only when a font
// needs it.
class FontconfigSource : public IFontSource
{
public:
    FontconfigSource() = default;
    ~FontconfigSource() override
    {
        if (m_library)
            FT_Done_FreeType(m_library);
    }

    // The whole listing is read when a listing of every face begins (from the
    // snapshot while it is current); the styles of a family come from it.
    void Enumerate(std::u16string_view family, const std::function<void(const EnumeratedFont&)>& onFont) override
    {
        // Held through the callbacks, which may ask for a family's styles.
        std::lock_guard<std::recursive_mutex> hold(m_lock);
        // Each full listing goes through Load again and so notices changed fonts, while a request
        // for one family uses the list at hand. That matters for nested calls: chosen points into
        // m_faces, and a callback asking for a named family does not replace that list.
        if (family.empty() || !m_loaded)
            Load();
        std::vector<const fontsnapshot::Face*> chosen;
        if (family.empty()) {
            // One entry per face: its regular style when it has one.
            std::vector<const std::string*> families;
            for (const fontsnapshot::Face& face : m_faces) {
                const std::string& name = face.families.front();
                // families and chosen grow together, so a position in one is the position in the
                // other.
                auto at = std::find_if(families.begin(), families.end(), [&](const std::string* f) { return *f == name; });
                if (at == families.end()) {
                    families.push_back(&name);
                    chosen.push_back(&face);
                } else if (IsRegularStyle(face.style) && !IsRegularStyle(chosen[at - families.begin()]->style)) {
                    chosen[at - families.begin()] = &face;
                }
            }
        } else {
            // The styles of a family, the regular one first.
            std::string name = platform::Utf16ToUtf8(family).value_or("");
            for (const fontsnapshot::Face& face : m_faces)
                if (std::any_of(face.families.begin(), face.families.end(),
                                [&](const std::string& f) { return SameFamily(f, name); }))
                    chosen.push_back(&face);
            // The sort is stable, so the styles within each group keep the order of the listing.
            std::stable_sort(chosen.begin(), chosen.end(), [](const fontsnapshot::Face* a, const fontsnapshot::Face* b) {
                return IsRegularStyle(a->style) > IsRegularStyle(b->style);
            });
        }
        for (const fontsnapshot::Face* face : chosen)
            onFont(face->font);
    }

private:
    void Load()
    {
        // Set before anything can fail: after a failed listing, requests for a family find an
        // empty list instead of listing again, and the next full listing makes a new attempt.
        m_loaded = true;
        std::string path = fontsnapshot::SnapshotPath();
        std::string key = fontsnapshot::CurrentKey();
        if (!path.empty()) {
            std::string bytes;
            // A snapshot that is missing, too large, unparsable or out of date just leads to a new
            // listing.
            if (platform::ReadRegularFile(path, bytes, kMaxSnapshot) == platform::RegularFileStatus::Ok) {
                if (auto snapshot = fontsnapshot::Parse(bytes); snapshot && fontsnapshot::IsCurrent(*snapshot, key)) {
                    m_faces = std::move(snapshot->faces);
                    return;
                }
            }
        }
        fontsnapshot::Snapshot snapshot;
        snapshot.key = key;
        m_faces.clear();
        // On failure the list stays empty and the snapshot file is not touched.
        if (!ListFaces(snapshot))
            return;
        m_faces = snapshot.faces;
        if (path.empty())
            return;
        std::error_code ec;
        // The results of making the folder and writing the file are not checked, because the faces
        // are already in memory; without a snapshot the next load lists them anew.
        std::filesystem::create_directories(Parent(path), ec);
        platform::ReplaceFileContents(path, fontsnapshot::Serialize(snapshot));
    }

    // Every face fontconfig lists, and what the listing was made from.
    bool ListFaces(fontsnapshot::Snapshot& snapshot)
    {
        // Along with the faces, this collects the paths the result depends on: configuration files
        // and their folders, configuration and font folders, the user's places and every font
        // file. Their observed state goes into the snapshot, from which Load later judges whether
        // it is current.
        if (!FcInit())
            return false;
        std::vector<std::string> places;
        FcConfig* config = FcConfigGetCurrent();
        AddPaths(FcConfigGetConfigFiles(config), places);
        // The count is fixed before the loop, because the loop appends to the list it walks.
        for (std::size_t i = 0, files = places.size(); i < files; ++i)
            places.push_back(Parent(places[i]));
        AddPaths(FcConfigGetConfigDirs(config), places);
        AddPaths(FcConfigGetFontDirs(config), places);
        for (std::string& place : UserFontconfigPlaces())
            places.push_back(std::move(place));

        PatternPtr pattern(FcPatternCreate(), FcPatternDestroy);
        SetPtr objects(FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_STYLE, FC_FILE, FC_INDEX, FC_FONTFORMAT, nullptr),
                       FcObjectSetDestroy);
        if (!pattern || !objects)
            return false;
        // The empty pattern matches every font; the object set names the properties to be
        // returned.
        ListPtr fonts(FcFontList(nullptr, pattern.get(), objects.get()), FcFontSetDestroy);
        if (!fonts)
            return false;
        for (int i = 0; i < fonts->nfont; ++i) {
            FcPattern* font = fonts->fonts[i];
            fontsnapshot::Face face;
            FcChar8* value = nullptr;
            for (int k = 0; FcPatternGetString(font, FC_FAMILY, k, &value) == FcResultMatch && value; ++k)
                face.families.emplace_back(reinterpret_cast<const char*>(value));
            // Enumerate takes the first family name of each face, so the list must not be empty.
            if (face.families.empty())
                face.families.emplace_back();
            face.style = PatternString(font, FC_STYLE);
            std::string file = PatternString(font, FC_FILE);
            if (!file.empty())
                places.push_back(file);
            Describe(font, face.font);
            snapshot.faces.push_back(std::move(face));
        }
        // Paths turn up repeatedly, for instance the file of a collection once per face; sorting
        // and removing duplicates has each one observed once.
        std::sort(places.begin(), places.end());
        places.erase(std::unique(places.begin(), places.end()), places.end());
        for (const std::string& place : places)
            if (!place.empty() && place[0] == '/')
                snapshot.dependencies.push_back(fontsnapshot::Observe(place));
        return true;
    }

private:
    bool Describe(FcPattern* font, EnumeratedFont& entry)
    {
        std::string family = PatternString(font, FC_FAMILY);
        std::string full = PatternString(font, FC_FULLNAME);
        // Without a full name, family and style stand in, as in "Arial Bold".
        if (full.empty())
            full = family + " " + PatternString(font, FC_STYLE);
        std::string format = PatternString(font, FC_FONTFORMAT);
        entry.faceName = ToU16(family);
        entry.fullName = ToU16(full);
        // The same value for every face, so the Mac character set test in OnFont drops none of
        // them.
        entry.charSet = 1;
        // OpenType fonts with CFF outlines count as well, since they carry a 'name' table; a bare
        // CFF font is sorted out below by FT_IS_SFNT. OnFont ignores a font without this flag.
        entry.trueType = format == "TrueType" || format == "CFF";
        std::string file = PatternString(font, FC_FILE);
        int index = 0;
        FcPatternGetInteger(font, FC_INDEX, 0, &index);
        if (file.empty() || !entry.trueType)
            return true;  // no name table: the face name stands in (or the font is not used)
        // An empty table is accepted here too; GetPSName then uses the face name.
        if (auto table = ReadSfntNameTable(file, index)) {
            entry.nameTable = std::move(*table);
            return true;
        }
        FT_Face face = nullptr;
        // Started for the first font that needs it and kept for later ones until the destructor.
        if (!m_library && FT_Init_FreeType(&m_library) != 0)
            m_library = nullptr;
        if (!m_library || FT_New_Face(m_library, file.c_str(), index, &face) != 0)
            return true;  // no name table: the face name stands in
        if (!FT_IS_SFNT(face))
            entry.trueType = false;
        FT_ULong length = 0;
        // The call without a buffer only asks for the length; the second one reads the table.
        if (FT_Load_Sfnt_Table(face, TTAG_name, 0, nullptr, &length) == 0 && length > 0 && length <= kMaxNameTable) {
            entry.nameTable.resize(length);
            // Drops a partly filled buffer, so that it is not parsed as a table.
            if (FT_Load_Sfnt_Table(face, TTAG_name, 0, entry.nameTable.data(), &length) != 0)
                entry.nameTable.clear();
        }
        FT_Done_Face(face);
        return true;
    }

    static constexpr std::size_t kMaxSnapshot = std::size_t{256} << 20;
    FT_Library m_library = nullptr;
    // Recursive, because a callback may call Enumerate again on the same thread; an ordinary mutex
    // would deadlock there.
    std::recursive_mutex m_lock;
    bool m_loaded = false;
    std::vector<fontsnapshot::Face> m_faces;
};

}  // namespace

IFontSource& GetInstalledFontSource()
{
    // Made on the first call, so the fonts are not touched before someone asks; all callers share
    // this one object and its list.
    static FontconfigSource source;
    return source;
}
