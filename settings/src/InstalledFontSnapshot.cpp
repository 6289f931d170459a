/*
 * Stores a list of installed fonts as a binary snapshot and decides whether a stored one still
 * holds. Serialize and Parse mirror each other over Writer and Reader: fixed-width little-endian
 * numbers and length-prefixed byte blocks, in the same field order on both sides. A snapshot also
 * carries a key for the fontconfig version and environment and a list of observed paths; IsCurrent
 * compares both with the present state. Reading and writing the file and collecting the fonts are
 * left to the caller.
 */
#include "settings/InstalledFontSnapshot.h"

#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>

#include "platform/CodePage.h"
#include "platform/Folders.h"

namespace fontsnapshot {
namespace {

constexpr char kMagic[8] = {'D', 'R', 'V', 'F', 'O', 'N', 'T', 'S'};
// Parse accepts this number alone, so a change to the layout written by Serialize needs a new one;
// otherwise old files would be read with the wrong fields.
constexpr std::uint32_t kVersion = 1;
constexpr std::uint32_t kMaxString = 1u << 20;  // a name table's cap as well
constexpr std::uint32_t kMaxItems = 1u << 20;

// The variables fontconfig reads for its configuration, its folders and the
// language that orders the names of a face.
constexpr const char* kEnvironment[] = {"FONTCONFIG_FILE", "FONTCONFIG_PATH", "FONTCONFIG_SYSROOT", "HOME",
                                        "XDG_CONFIG_HOME", "XDG_DATA_HOME",   "XDG_CACHE_HOME",     "FC_LANG",
                                        "LC_ALL",          "LC_CTYPE",        "LANG",               "LANGUAGE"};

class Writer
{
public:
    void U32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_out.push_back(static_cast<char>(v >> (8 * i)));
    }
    void I64(std::int64_t v)
    {
        auto u = static_cast<std::uint64_t>(v);
        for (int i = 0; i < 8; ++i)
            m_out.push_back(static_cast<char>(u >> (8 * i)));
    }
    // The length goes first in four bytes, so "abc" becomes 03 00 00 00 61 62 63.
    void Bytes(const void* data, std::size_t size)
    {
        U32(static_cast<std::uint32_t>(size));
        m_out.append(static_cast<const char*>(data), size);
    }
    void Text(const std::string& s) { Bytes(s.data(), s.size()); }
    std::string Take() { return std::move(m_out); }

private:
    std::string m_out;
};

// Reads with a sticky failure: once m_ok is false, numbers come back as 0 and blocks as empty, so
// Parse can read several fields before it checks Ok. m_at never passes the end of m_in, which
// keeps the subtraction m_in.size() - m_at from wrapping.
class Reader
{
public:
    explicit Reader(std::string_view in) : m_in(in) {}
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_at == m_in.size(); }
    std::uint32_t U32()
    {
        std::uint64_t v = Little(4);
        return static_cast<std::uint32_t>(v);
    }
    std::int64_t I64() { return static_cast<std::int64_t>(Little(8)); }
    // A corrupt count would otherwise drive a long loop; with 40 bytes left after the count, 10
    // passes and 11 fails.
    std::uint32_t Count()
    {
        std::uint32_t n = U32();
        // Every item takes at least four bytes, so a count cannot pass what is left.
        if (n > kMaxItems || n > (m_in.size() - m_at) / 4)
            m_ok = false;
        return m_ok ? n : 0;
    }
    // The view points into the input and is not a copy; Text and the assign in Parse copy it, so a
    // Snapshot does not depend on the bytes it came from.
    std::string_view Bytes()
    {
        std::uint32_t n = U32();
        if (!m_ok || n > kMaxString || n > m_in.size() - m_at) {
            m_ok = false;
            return {};
        }
        std::string_view s = m_in.substr(m_at, n);
        m_at += n;
        return s;
    }
    std::string Text() { return std::string(Bytes()); }
    bool Magic()
    {
        if (m_in.size() < sizeof kMagic || std::memcmp(m_in.data(), kMagic, sizeof kMagic) != 0)
            return m_ok = false;
        m_at = sizeof kMagic;
        return true;
    }

private:
    std::uint64_t Little(int bytes)
    {
        if (!m_ok || m_in.size() - m_at < static_cast<std::size_t>(bytes)) {
            m_ok = false;
            return 0;
        }
        std::uint64_t v = 0;
        // Going through unsigned char keeps bytes of 0x80 and above from being sign-extended over
        // the higher bits.
        for (int i = 0; i < bytes; ++i)
            v |= std::uint64_t{static_cast<unsigned char>(m_in[m_at + i])} << (8 * i);
        m_at += bytes;
        return v;
    }

    std::string_view m_in;
    std::size_t m_at = 0;
    bool m_ok = true;
};

std::string Utf8(const std::u16string& s) { return platform::Utf16ToUtf8(s).value_or(std::string()); }

}  // namespace

Dependency Observe(const std::string& path)
{
    // A path that stat cannot reach still gives a record, so a snapshot can note an absence and
    // goes out of date when the file appears.
    Dependency d;
    d.path = path;
    struct stat st;
    if (::stat(path.c_str(), &st) != 0)
        return d;
    d.exists = true;
    d.folder = S_ISDIR(st.st_mode);
    d.size = static_cast<std::int64_t>(st.st_size);
    d.modifiedNs = static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
    d.changedNs = static_cast<std::int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    d.inode = static_cast<std::uint64_t>(st.st_ino);
    return d;
}

std::string CurrentKey()
{
    std::string key = "fontconfig " + std::to_string(FcGetVersion());
    for (const char* name : kEnvironment) {
        const char* value = std::getenv(name);
        key += '\n';
        key += name;
        // An unset variable adds its name alone and an empty one adds the name and '=', so the two
        // cases give different keys.
        if (value) {
            key += '=';
            key += value;
        }
    }
    return key;
}

bool IsCurrent(const Snapshot& snapshot, const std::string& key)
{
    if (snapshot.key != key)
        return false;
    for (const Dependency& d : snapshot.dependencies)
        if (!(Observe(d.path) == d))
            return false;
    return true;
}

std::string Serialize(const Snapshot& snapshot)
{
    Writer w;
    std::string out(kMagic, sizeof kMagic);
    w.U32(kVersion);
    w.Text(snapshot.key);
    w.U32(static_cast<std::uint32_t>(snapshot.dependencies.size()));
    for (const Dependency& d : snapshot.dependencies) {
        w.Text(d.path);
        // Bit 0 is `exists` and bit 1 is `folder`, so an existing folder is 3, the largest value
        // Parse accepts.
        w.U32((d.exists ? 1u : 0u) | (d.folder ? 2u : 0u));
        w.I64(d.size);
        w.I64(d.modifiedNs);
        w.I64(d.changedNs);
        w.I64(static_cast<std::int64_t>(d.inode));
    }
    w.U32(static_cast<std::uint32_t>(snapshot.faces.size()));
    for (const Face& f : snapshot.faces) {
        w.U32(static_cast<std::uint32_t>(f.families.size()));
        for (const std::string& family : f.families)
            w.Text(family);
        w.Text(f.style);
        w.Text(Utf8(f.font.faceName));
        w.Text(Utf8(f.font.fullName));
        w.U32(static_cast<std::uint32_t>(f.font.charSet));
        w.U32(f.font.trueType ? 1u : 0u);
        w.Bytes(f.font.nameTable.data(), f.font.nameTable.size());
    }
    return out + w.Take();
}

std::optional<Snapshot> Parse(std::string_view bytes)
{
    Reader r(bytes);
    if (!r.Magic() || r.U32() != kVersion)
        return std::nullopt;
    Snapshot s;
    s.key = r.Text();
    std::uint32_t dependencies = r.Count();
    for (std::uint32_t i = 0; r.Ok() && i < dependencies; ++i) {
        Dependency d;
        d.path = r.Text();
        std::uint32_t flags = r.U32();
        d.exists = flags & 1u;
        d.folder = flags & 2u;
        d.size = r.I64();
        d.modifiedNs = r.I64();
        d.changedNs = r.I64();
        d.inode = static_cast<std::uint64_t>(r.I64());
        // A relative path would name different files depending on the working directory, so only
        // absolute ones are accepted.
        if (d.path.empty() || d.path[0] != '/' || flags > 3u)
            return std::nullopt;
        s.dependencies.push_back(std::move(d));
    }
    std::uint32_t faces = r.Count();
    for (std::uint32_t i = 0; r.Ok() && i < faces; ++i) {
        Face f;
        std::uint32_t families = r.Count();
        for (std::uint32_t k = 0; r.Ok() && k < families; ++k)
            f.families.push_back(r.Text());
        f.style = r.Text();
        auto face = platform::Utf8ToUtf16(r.Bytes());
        auto full = platform::Utf8ToUtf16(r.Bytes());
        f.font.charSet = static_cast<int>(r.U32());
        std::uint32_t trueType = r.U32();
        std::string_view table = r.Bytes();
        if (!r.Ok() || !face || !full || trueType > 1u || f.families.empty())
            return std::nullopt;
        f.font.faceName = std::move(*face);
        f.font.fullName = std::move(*full);
        f.font.trueType = trueType == 1u;
        f.font.nameTable.assign(table.begin(), table.end());
        s.faces.push_back(std::move(f));
    }
    // The loops above may stop quietly when a read fails, so this check turns a cut-off file into
    // a failure; bytes left over at the end are refused too.
    if (!r.Ok() || !r.AtEnd())
        return std::nullopt;
    return s;
}

std::string SnapshotPath()
{
    // The result is empty when there is no cache folder, so callers must test for that before
    // using the path.
    std::string folder = platform::UserCacheFolder();
    return folder.empty() ? folder : folder + "/InstalledFonts.cache";
}

}  // namespace fontsnapshot
