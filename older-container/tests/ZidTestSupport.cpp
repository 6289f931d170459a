/*
 * Lets tests check the library against two python3 scripts: WriteZid turns a JSON layout into a
 * file, ReaderDump has the reader script print that file as text lines, and LibraryDump prints it
 * through the library's exports. Tests compare the two lists as they stand, after Comparable has
 * taken out some reader lines, so the texts built here have to match the reader's in order,
 * spacing and digits. Folder supplies the directory for the files and has to outlive their use.
 * Script runs go through RunCommand, and a bad exit status becomes a test failure.
 */
#include "ZidTestSupport.h"

#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

#include "razuz/RazuzAzav.h"

namespace zidtest {

namespace {

std::string Script(const char* name)
{
    return std::string(DRAVO_TEST_DATA) + "/" + name;
}

// A newline at the very end adds no empty entry: "a\nb\n" gives two lines, and empty text gives
// none.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// Stops at the first zero byte or at the end of the field, so a field filled without a terminator
// is not overrun. Empty text becomes "-" to keep the column present; "m5" becomes "6d35".
std::string TextHex(const char* field, size_t size)
{
    size_t n = strnlen(field, size);
    return n == 0 ? "-" : Hex(reinterpret_cast<const uint8_t*>(field), n);
}

// Padded to eight lower-case digits. Zero bytes give "00000000", even when an empty vector hands
// over a null pointer.
std::string Crc(const void* data, size_t size)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lx",
                  crc32(0L, static_cast<const Bytef*>(data), static_cast<uInt>(size)));
    return text;
}

std::string HeadLine(const __tagLINKHEAD& h)
{
    char text[128];
    // The third-last group of columns aside, the "%s" shows the four bytes from offset 7 of the
    // record raw, so this line depends on the record's byte layout. The temporary string lives
    // until snprintf returns.
    std::snprintf(text, sizeof text, "%u %u %d %s %u %d %d %d %d ", h.version, h.kind, h.ownerPage,
                  Hex(reinterpret_cast<const uint8_t*>(&h) + 7, 4).c_str(), h.value11, h.left, h.top, h.right,
                  h.bottom);
    // The name is appended outside the buffer, because its hex form takes two digits a byte and
    // could outgrow the 128 characters.
    return text + TextHex(h.mediaName, sizeof h.mediaName);
}

}  // namespace

// mkdtemp overwrites the X characters in place, so it needs a writable, zero-terminated copy of
// the pattern.
Folder::Folder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/zid-test-XXXXXX";
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back(0);
    m_path = ::mkdtemp(buffer.data()) ? buffer.data() : "";
}

Folder::~Folder()
{
    // With an error code, a failed removal is not thrown out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

// Widens byte by byte without decoding, so test paths, TMPDIR included, are expected to be plain
// ASCII.
std::u16string Wide(const std::string& path)
{
    return std::u16string(path.begin(), path.end());
}

// A file that cannot be opened yields an empty vector, not a test failure.
std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// High half of the byte first: 0x4f becomes "4f".
std::string Hex(const uint8_t* bytes, size_t size)
{
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (size_t k = 0; k < size; ++k) {
        out.push_back(kDigits[bytes[k] >> 4]);
        out.push_back(kDigits[bytes[k] & 15]);
    }
    return out;
}

// Reads to the end of the output before pclose, so a command with much to print does not stall on
// a full pipe. Standard error is captured just when the command itself redirects it.
std::string RunCommand(const std::string& command, int* status)
{
    std::string out;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) {
        if (status)
            *status = -1;
        return out;
    }
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, n);
    int rc = ::pclose(pipe);
    // The exit code proper is passed on, while a shell ended by a signal gives -1, the same value
    // as a failed popen.
    if (status)
        *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return out;
}

void WriteZid(const std::string& json, const std::string& path)
{
    const std::string layout = path + ".json";
    {
        // The inner scope closes the stream, so the whole layout is on disk before python3 opens
        // it.
        std::ofstream out(layout);
        out << json;
    }
    int status = 0;
    RunCommand("python3 '" + Script("zid_writer.py") + "' '" + layout + "' '" + path + "' 2>&1", &status);
    // Removed before the assertion, which returns from this function on failure and would leave
    // the layout behind. That return does not end the calling test.
    std::remove(layout.c_str());
    ASSERT_EQ(0, status) << json;
}

// A failing reader marks the test as failed, but whatever it printed is still returned.
std::vector<std::string> ReaderDump(const std::string& path)
{
    int status = 0;
    std::string out = RunCommand("python3 '" + Script("zid_reader.py") + "' '" + path + "'", &status);
    EXPECT_EQ(0, status);
    return Lines(out);
}

std::vector<std::string> ReaderItems(const std::string& path)
{
    std::vector<std::string> items;
    for (const std::string& line : ReaderDump(path))
        if (line.rfind("item ", 0) == 0)
            items.push_back(line);
    return items;
}

// Drops the index lines and the reader's verdicts on the file's state, as LibraryDump prints none
// of these.
std::vector<std::string> Comparable(const std::vector<std::string>& lines)
{
    std::vector<std::string> out;
    for (const std::string& line : lines)
        if (line.rfind("item ", 0) != 0 && line != "unsound" && line != "index short" && line.rfind("bad ", 0) != 0)
            out.push_back(line);
    return out;
}

// Most lists are read in two calls: a null buffer asks for the count, then a buffer of that size
// is filled. The sections come in a fixed order, since the result is compared line by line.
std::vector<std::string> LibraryDump(const std::string& utf8)
{
    std::vector<std::string> out;
    const std::u16string path = Wide(utf8);
    const char16_t* p = path.c_str();
    char16_t text[kZidVersionTextUnits] = {};
    uint8_t major = 0, minor = 0;
    GetZIDVersion(p, text, &major, &minor);
    // An empty version text is taken to mean the file was not recognised, and nothing else is
    // asked of it.
    if (text[0] == 0) {
        out.push_back("version - 0 0");
        return out;
    }
    out.push_back("version " + std::string(text, text + 11) + " " + std::to_string(major) + " " +
                  std::to_string(minor));
    char line[512];
    int count = 0;
    // The major version picks the record type: 3 and up have a destination, lower ones have two
    // extra numbers in its place.
    if (major >= 3) {
        if (GetCatalog(p, nullptr, &count)) {
            std::vector<__tagCATALOGNODE> nodes(static_cast<size_t>(count));
            EXPECT_EQ(1, GetCatalog(p, nodes.data(), &count));
            for (const auto& n : nodes) {
                std::snprintf(line, sizeof line, "catalog %u %u %u %d %u %s ", n.number, n.parent, n.hasChildren,
                              n.page, n.destKind, Hex(reinterpret_cast<const uint8_t*>(n.dest), 32).c_str());
                // A title of 256 bytes makes 512 hex digits, which would not fit in the line
                // buffer with its terminator.
                out.push_back(line + TextHex(n.title, 256));
            }
        }
    } else if (GetCatalogZID2X(p, nullptr, &count)) {
        std::vector<__tagCATALOGNODE_ZID2X> nodes(static_cast<size_t>(count));
        EXPECT_EQ(1, GetCatalogZID2X(p, nodes.data(), &count));
        for (const auto& n : nodes) {
            std::snprintf(line, sizeof line, "catalog2x %u %u %u %d %u %u ", n.number, n.parent, n.hasChildren,
                          n.page, n.extra1, n.extra2);
            out.push_back(line + TextHex(n.title, 256));
        }
    }
    // The -1 marks a count as not written. If c[0] is still -1 after the counting call, no link
    // lines are printed; a count of 0 still prints the "links" line.
    int c[6] = {-1, -1, -1, -1, -1, -1};
    GetHyperLink(p, nullptr, &c[0], nullptr, &c[1], nullptr, &c[2], nullptr, &c[3], nullptr, &c[4], nullptr, &c[5]);
    if (c[0] >= 0) {
        std::vector<__tagGOTOPAGELINK> go(static_cast<size_t>(c[0]));
        std::vector<__tagADDRESSLINK> address(static_cast<size_t>(c[1]));
        std::vector<__tagSOUNDLINK> sound(static_cast<size_t>(c[2]));
        std::vector<__tagMOVIELINK> movie(static_cast<size_t>(c[3]));
        std::vector<__tagSOUNDLINK> fifth(static_cast<size_t>(c[4]));
        std::vector<__tagFFNLINK> ffn(static_cast<size_t>(c[5]));
        GetHyperLink(p, go.data(), &c[0], address.data(), &c[1], sound.data(), &c[2], movie.data(), &c[3],
                     fifth.data(), &c[4], ffn.data(), &c[5]);
        std::snprintf(line, sizeof line, "links %d %d %d %d %d %d", c[0], c[1], c[2], c[3], c[4], c[5]);
        out.push_back(line);
        for (const auto& r : go) {
            std::snprintf(line, sizeof line, " %d %u ", r.destPage, r.flag);
            // The 32 destination bytes are compared raw, so no rounding of printed numbers can
            // hide a difference.
            out.push_back("goto " + HeadLine(r.head) + line + Hex(reinterpret_cast<const uint8_t*>(r.dest), 32));
        }
        for (const auto& r : address)
            out.push_back("address " + HeadLine(r.head) + " " + TextHex(r.address, sizeof r.address));
        for (const auto& r : sound)
            out.push_back("sound " + HeadLine(r.head) + " " + std::to_string(r.mediaId));
        for (const auto& r : movie)
            out.push_back("movie " + HeadLine(r.head) + " " + std::to_string(r.mediaId) + " " +
                          std::to_string(r.extra));
        for (const auto& r : fifth)
            out.push_back("fifth " + HeadLine(r.head) + " " + std::to_string(r.mediaId));
        for (const auto& r : ffn)
            out.push_back("ffnlink " + HeadLine(r.head) + " " + std::to_string(r.value1) + " " +
                          std::to_string(r.value2));
    }
    count = 0;
    if (GetMediaInfoList(p, nullptr, &count)) {
        std::vector<__tagMEDIAINFO> infos(static_cast<size_t>(count));
        EXPECT_EQ(1, GetMediaInfoList(p, infos.data(), &count));
        for (const auto& m : infos) {
            std::vector<uint8_t> data(m.length);
            // The identifier and length come from the list just read, so this also checks that the
            // list leads to the data.
            EXPECT_EQ(1, GetMediaData(p, static_cast<int>(m.identifier), static_cast<int>(m.length), data.data()));
            std::snprintf(line, sizeof line, "media %u %u %u %u ", m.identifier, m.type, m.version, m.length);
            out.push_back(line + TextHex(m.name, 256) + " " + Crc(data.data(), data.size()) + " " +
                          Hex(reinterpret_cast<const uint8_t*>(&m) + kZidMediaHeadBytes, kZidMediaTailBytes));
        }
    }
    count = 0;
    if (GetFFNMediaInfoList(p, nullptr, &count)) {
        std::vector<__tagFFNMEDIAINFO> entries(static_cast<size_t>(count));
        EXPECT_EQ(1, GetFFNMediaInfoList(p, entries.data(), &count));
        for (const auto& e : entries) {
            std::vector<uint8_t> data(e.length);
            EXPECT_EQ(1, GetFFNMediaData(p, e, data.data()));
            std::snprintf(line, sizeof line, "ffn %u %u %u ", e.identifier, e.offset, e.length);
            out.push_back(line + Crc(data.data(), data.size()));
        }
    }
    const struct {
        ZidGetBytesFunction get;
        const char* name;
    } simple[] = {{GetCoverData, "cover"}, {GetBookInfoData, "bookinfo"}};
    for (const auto& s : simple) {
        int size = 0;
        if (!s.get(p, nullptr, &size))
            continue;
        std::vector<uint8_t> data(static_cast<size_t>(size));
        // An empty vector may have a null data pointer, which would turn the second call into
        // another size query.
        if (size > 0) {
            EXPECT_EQ(1, s.get(p, data.data(), &size));
        }
        out.push_back(std::string(s.name) + " " + std::to_string(size) + " " + Crc(data.data(), data.size()));
    }
    count = 0;
    if (GetPageSegInfoData(p, nullptr, &count)) {
        std::vector<__tagPAGESEGINFO> records(static_cast<size_t>(count));
        EXPECT_EQ(1, GetPageSegInfoData(p, records.data(), &count));
        // The checksum takes 53 bytes a record, so two records cover 106 bytes. A change to the
        // record's size has to be carried over here.
        out.push_back("pageseg " + std::to_string(count) + " " + Crc(records.data(), records.size() * 53));
    }
    return out;
}

}  // namespace zidtest
