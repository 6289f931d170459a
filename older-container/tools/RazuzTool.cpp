// razuz-tool: the exports of the ZID container library from the command line.
//
//   razuz-tool version FILE
//   razuz-tool get catalog|links|media|ffn|cover|bookinfo|pageseg FILE [OUT]
//   razuz-tool get media|ffn FILE ID OUT        the data of one media or FFN entry
//   razuz-tool set catalog FILE NODES           298-byte nodes
//   razuz-tool set links FILE GOTO ADDRESS      324-byte and 1311-byte records
//   razuz-tool set media FILE ID TYPE NAME DATA
//   razuz-tool set ffn FILE ID DATA
//   razuz-tool set cover FILE DATA
//   razuz-tool set bookinfo|pageseg FILE DATA   the whole item (types 7 and 9)
//   razuz-tool item FILE TYPE IDHEX|- DATA      replace or append an item
//   razuz-tool convert FILE                     2.x layout to 4.0
//
// Listings go to stdout (texts as UTF-8); OUT receives raw records or bytes.
// The exit status is 0 when the call returned 1.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "platform/CodePage.h"
#include "razuz/RazuzAzav.h"

namespace {

// Command-line text is taken as UTF-8. Text that does not convert becomes an empty string, so a
// malformed path goes on to the library as an empty name and is not rejected here.
std::u16string Wide(const char* text)
{
    std::optional<std::u16string> wide = platform::Utf8ToUtf16(text);
    return wide ? *wide : std::u16string();
}

// The record fields are fixed-size ANSI arrays that may be filled to the last byte without a
// terminator, so strnlen stops at the field's size. The text then goes through UTF-16 to reach
// UTF-8, and a failure at either step prints as an empty string.
std::string Text(const char* ansi, size_t field)
{
    std::optional<std::u16string> wide = platform::AnsiToUtf16(std::string(ansi, strnlen(ansi, field)));
    std::optional<std::string> utf8 = wide ? platform::Utf16ToUtf8(*wide) : std::nullopt;
    return utf8 ? *utf8 : std::string();
}

// False means the file did not open. An empty file is a success that leaves out empty, and earlier
// contents of out are replaced.
bool ReadBytes(const char* path, std::vector<uint8_t>& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A failed open leaves the stream in a failed state, so the one test at the end also covers a path
// that cannot be created. An existing file is truncated first.
bool WriteBytes(const char* path, const void* data, size_t size)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
    return static_cast<bool>(out);
}

// Status 2 keeps a command that was not understood apart from a failed library call, which gives
// 1. Callers also return it when an input file named on the command line cannot be read.
int Usage()
{
    std::fputs("usage: razuz-tool version|get|set|item|convert ... (see the source's head)\n", stderr);
    return 2;
}

// Turns the library's convention, nonzero for success, into the shell's, where 0 is success.
int Result(int ok)
{
    if (!ok)
        std::fputs("razuz-tool: the call failed\n", stderr);
    return ok ? 0 : 1;
}

// Cuts raw bytes into records by copying, since a byte buffer need not be aligned for T. T must be
// plain data with the same layout as the file's records. The division drops an incomplete record
// at the end: 700 bytes of 298-byte nodes give 2 nodes, and the last 104 bytes are ignored.
template <class T>
std::vector<T> Records(const std::vector<uint8_t>& bytes)
{
    std::vector<T> out(bytes.size() / sizeof(T));
    // With no whole record both data pointers may be null, which memcpy does not accept even for a
    // length of 0.
    if (!out.empty())
        std::memcpy(static_cast<void*>(out.data()), bytes.data(), out.size() * sizeof(T));
    return out;
}

// Fetches an item in two calls: the first passes a null buffer to learn the size, the second fills
// a buffer of that size. It suits exports that count in bytes; those that count in records have
// their own branches in Get.
int GetBytes(ZidGetBytesFunction get, const std::u16string& file, const char* out)
{
    int size = 0;
    if (!get(file.c_str(), nullptr, &size))
        return Result(0);
    std::vector<uint8_t> bytes(static_cast<size_t>(size));
    // An empty item counts as success without a second call, because the empty vector has no
    // buffer to offer. With OUT given, an empty file is still written.
    int ok = size == 0 ? 1 : get(file.c_str(), bytes.data(), &size);
    if (ok && out)
        ok = WriteBytes(out, bytes.data(), static_cast<size_t>(size));
    std::printf("length %d\n", size);
    return Result(ok);
}

// Here argv[0] is the first argument after FILE, and argc counts only from there. Each branch asks
// for the counts with null buffers, allocates, then calls again for the records.
int Get(const std::string& what, const std::u16string& file, int argc, char** argv)
{
    // OUT is the last argument when there is one, so in "get media FILE ID OUT" it is argv[1]. A
    // lone argument after media or ffn still gives the listing, which does not write a file.
    const char* out = argc > 0 ? argv[argc - 1] : nullptr;
    if (what == "catalog") {
        char16_t text[kZidVersionTextUnits];
        // The version decides the record type. The numbers start at 0, so if the call leaves them
        // alone the 2.x branch is taken.
        uint8_t major = 0, minor = 0;
        GetZIDVersion(file.c_str(), text, &major, &minor);
        int count = 0;
        if (major >= 3) {
            if (!GetCatalog(file.c_str(), nullptr, &count))
                return Result(0);
            std::vector<__tagCATALOGNODE> nodes(static_cast<size_t>(count));
            int ok = GetCatalog(file.c_str(), nodes.data(), &count);
            for (int k = 0; k < count; ++k)
                std::printf("%u %u %u %d %u %s\n", nodes[k].number, nodes[k].parent, nodes[k].hasChildren,
                            nodes[k].page, nodes[k].destKind, Text(nodes[k].title, 256).c_str());
            // The listing is printed whatever ok says, but the records are saved only after a
            // successful second call. They are the same structures that "set catalog" reads back.
            if (ok && out)
                ok = WriteBytes(out, nodes.data(), static_cast<size_t>(count) * sizeof(__tagCATALOGNODE));
            return Result(ok);
        }
        if (!GetCatalogZID2X(file.c_str(), nullptr, &count))
            return Result(0);
        // The 2.x node is a type of its own, so the file written below does not have the layout
        // that "set catalog" expects.
        std::vector<__tagCATALOGNODE_ZID2X> nodes(static_cast<size_t>(count));
        int ok = GetCatalogZID2X(file.c_str(), nodes.data(), &count);
        for (int k = 0; k < count; ++k)
            std::printf("%u %u %u %d %s\n", nodes[k].number, nodes[k].parent, nodes[k].hasChildren, nodes[k].page,
                        Text(nodes[k].title, 256).c_str());
        if (ok && out)
            ok = WriteBytes(out, nodes.data(), static_cast<size_t>(count) * sizeof(__tagCATALOGNODE_ZID2X));
        return Result(ok);
    }
    if (what == "links") {
        // The counts stand in the order of the lists: goto, address, sound, movie, a second list
        // of sound records, and FFN. The second call gets the same six variables, now holding the
        // capacities of the vectors.
        int n[6] = {};
        if (!GetHyperLink(file.c_str(), nullptr, &n[0], nullptr, &n[1], nullptr, &n[2], nullptr, &n[3], nullptr,
                          &n[4], nullptr, &n[5]))
            return Result(0);
        std::vector<__tagGOTOPAGELINK> go(static_cast<size_t>(n[0]));
        std::vector<__tagADDRESSLINK> address(static_cast<size_t>(n[1]));
        std::vector<__tagSOUNDLINK> sound(static_cast<size_t>(n[2]));
        std::vector<__tagMOVIELINK> movie(static_cast<size_t>(n[3]));
        // The fifth and FFN lists are fetched because one call delivers all six; below they appear
        // only in the counts line.
        std::vector<__tagSOUNDLINK> fifth(static_cast<size_t>(n[4]));
        std::vector<__tagFFNLINK> ffn(static_cast<size_t>(n[5]));
        int ok = GetHyperLink(file.c_str(), go.data(), &n[0], address.data(), &n[1], sound.data(), &n[2],
                              movie.data(), &n[3], fifth.data(), &n[4], ffn.data(), &n[5]);
        std::printf("counts %d %d %d %d %d %d\n", n[0], n[1], n[2], n[3], n[4], n[5]);
        for (int k = 0; k < n[0]; ++k)
            std::printf("goto %d -> %d\n", go[k].head.ownerPage, go[k].destPage);
        for (int k = 0; k < n[1]; ++k)
            std::printf("address %d %s\n", address[k].head.ownerPage, Text(address[k].address, 1024).c_str());
        for (int k = 0; k < n[2]; ++k)
            std::printf("sound %d media %u %s\n", sound[k].head.ownerPage, sound[k].mediaId,
                        Text(sound[k].head.mediaName, 256).c_str());
        for (int k = 0; k < n[3]; ++k)
            std::printf("movie %d media %u %s\n", movie[k].head.ownerPage, movie[k].mediaId,
                        Text(movie[k].head.mediaName, 256).c_str());
        return Result(ok);
    }
    if (what == "media" || what == "ffn") {
        const bool ffn = what == "ffn";
        int count = 0;
        if (!(ffn ? GetFFNMediaInfoList(file.c_str(), nullptr, &count) : GetMediaInfoList(file.c_str(), nullptr, &count)))
            return Result(0);
        // Only the vector of the chosen kind gets a size; the other stays empty and must not be
        // indexed. That is why each access below tests ffn first.
        std::vector<__tagMEDIAINFO> infos(ffn ? 0 : static_cast<size_t>(count));
        std::vector<__tagFFNMEDIAINFO> entries(ffn ? static_cast<size_t>(count) : 0);
        int ok = ffn ? GetFFNMediaInfoList(file.c_str(), entries.data(), &count)
                     : GetMediaInfoList(file.c_str(), infos.data(), &count);
        // An ID and OUT ask for the data of one entry. The list has to be read first, because the
        // entry's length sizes the buffer. If an identifier occurs twice, the first entry in the
        // list is taken.
        if (argc >= 2) {
            const long id = std::strtol(argv[0], nullptr, 10);
            for (int k = 0; k < count; ++k) {
                const uint32_t identifier = ffn ? entries[k].identifier : infos[k].identifier;
                if (identifier != static_cast<uint32_t>(id))
                    continue;
                const uint32_t length = ffn ? entries[k].length : infos[k].length;
                std::vector<uint8_t> data(length);
                // The FFN export takes the whole list entry, while the media export takes the
                // identifier and the length.
                ok = ffn ? GetFFNMediaData(file.c_str(), entries[k], data.data())
                         : GetMediaData(file.c_str(), static_cast<int>(id), static_cast<int>(length), data.data());
                // The && keeps OUT from being created or truncated when the fetch failed. OUT
                // cannot be null here, since argc is at least 2.
                return Result(ok && WriteBytes(out, data.data(), data.size()));
            }
            // An unknown ID is reported as a failed call with status 1, not as wrong usage.
            return Result(0);
        }
        for (int k = 0; k < count; ++k) {
            if (ffn)
                std::printf("%u %u %u\n", entries[k].identifier, entries[k].offset, entries[k].length);
            else
                std::printf("%u %u %u %s\n", infos[k].identifier, infos[k].type, infos[k].length,
                            Text(infos[k].name, 256).c_str());
        }
        return Result(ok);
    }
    if (what == "cover")
        return GetBytes(GetCoverData, file, out);
    if (what == "bookinfo")
        return GetBytes(GetBookInfoData, file, out);
    // This export counts records, not bytes, so GetBytes cannot serve it: the buffer has to be
    // count times the record size.
    if (what == "pageseg") {
        int count = 0;
        if (!GetPageSegInfoData(file.c_str(), nullptr, &count))
            return Result(0);
        std::vector<__tagPAGESEGINFO> records(static_cast<size_t>(count));
        int ok = GetPageSegInfoData(file.c_str(), records.data(), &count);
        std::printf("records %d\n", count);
        if (ok && out)
            ok = WriteBytes(out, records.data(), static_cast<size_t>(count) * sizeof(__tagPAGESEGINFO));
        return Result(ok);
    }
    return Usage();
}

// Each branch checks its argument count, and most read the data file in the same condition. A
// wrong count, an unknown name or an unreadable file therefore falls through to the usage message
// before the container is touched.
int Set(const std::string& what, const std::u16string& file, int argc, char** argv)
{
    std::vector<uint8_t> bytes;
    if (what == "catalog" && argc == 1 && ReadBytes(argv[0], bytes)) {
        auto nodes = Records<__tagCATALOGNODE>(bytes);
        return Result(SetCatalog(file.c_str(), nodes.data(), static_cast<int>(nodes.size())));
    }
    // Only the goto and address lists can be given; the other four are passed as null with a count
    // of 0.
    if (what == "links" && argc == 2) {
        std::vector<uint8_t> second;
        if (!ReadBytes(argv[0], bytes) || !ReadBytes(argv[1], second))
            return Usage();
        auto go = Records<__tagGOTOPAGELINK>(bytes);
        auto address = Records<__tagADDRESSLINK>(second);
        return Result(SetHyperLink(file.c_str(), go.data(), static_cast<int>(go.size()), address.data(),
                                   static_cast<int>(address.size()), nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0));
    }
    if (what == "media" && argc == 4 && ReadBytes(argv[3], bytes)) {
        __tagMEDIAINFO info{};
        // Empty braces need not clear padding bytes; the memset does, so the whole record has a
        // known content before the fields are filled.
        std::memset(static_cast<void*>(&info), 0, sizeof info);
        info.version = 1;
        info.identifier = static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 10));
        // The type keeps only its low 8 bits: 260 becomes 4.
        info.type = static_cast<uint8_t>(std::strtoul(argv[1], nullptr, 10));
        std::optional<std::string> name = platform::Utf16ToAnsi(Wide(argv[2]));
        // Copying one byte less than the field leaves the last zero of the cleared record as
        // terminator, so longer names are cut. A name without an ANSI form stays empty.
        if (name)
            std::strncpy(info.name, name->c_str(), sizeof info.name - 1);
        info.length = static_cast<uint32_t>(bytes.size());
        return Result(AddOneMediaData(file.c_str(), info, bytes.data()));
    }
    if (what == "ffn" && argc == 2 && ReadBytes(argv[1], bytes)) {
        // Only the identifier and the byte count come from the command line; the field between
        // them is passed as 0.
        __tagFFNMEDIAINFO entry{static_cast<uint32_t>(std::strtoul(argv[0], nullptr, 10)), 0,
                                static_cast<uint32_t>(bytes.size())};
        return Result(AddOneFFNMediaData(file.c_str(), entry, bytes.data()));
    }
    if (what == "cover" && argc == 1 && ReadBytes(argv[0], bytes))
        return Result(SetCoverData(file.c_str(), bytes.data(), static_cast<int>(bytes.size())));
    // Both go in as plain bytes under their item type with a null id, without the cutting into
    // whole records that catalog and links get.
    if ((what == "bookinfo" || what == "pageseg") && argc == 1 && ReadBytes(argv[0], bytes))
        return Result(SetZIDItemData(file.c_str(), what == "bookinfo" ? kZidItemBookInfo : kZidItemPageSegments,
                                     nullptr, bytes.data(), static_cast<int>(bytes.size())));
    return Usage();
}

}  // namespace

int main(int argc, char** argv)
{
    // Every command needs at least its name and a file.
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "version") {
        // The text starts zeroed because its first unit is the success test below; the call's own
        // result is not looked at.
        char16_t text[kZidVersionTextUnits] = {};
        uint8_t major = 0, minor = 0;
        GetZIDVersion(Wide(argv[2]).c_str(), text, &major, &minor);
        std::optional<std::string> signature = platform::Utf16ToUtf8(text);
        std::printf("%s %u.%u\n", signature ? signature->c_str() : "", major, minor);
        return text[0] != 0 ? 0 : 1;
    }
    if (command == "convert")
        return Result(Convert2XTo40(Wide(argv[2]).c_str()));
    if (command == "item" && argc == 6) {
        std::vector<uint8_t> data;
        if (!ReadBytes(argv[5], data))
            return Usage();
        // Each pair of hex digits gives one byte, up to 8. Missing digits leave zeros at the end
        // and a single last digit is dropped: 0A1B2 gives 0A 1B and six zero bytes. A dash passes
        // a null id instead.
        uint8_t id[8] = {};
        const std::string hex = argv[4];
        for (size_t k = 0; hex != "-" && k < 8 && 2 * k + 1 < hex.size(); ++k)
            id[k] = static_cast<uint8_t>(std::strtoul(hex.substr(2 * k, 2).c_str(), nullptr, 16));
        return Result(SetZIDItemData(Wide(argv[2]).c_str(), std::atoi(argv[3]), hex == "-" ? nullptr : id,
                                     data.data(), static_cast<int>(data.size())));
    }
    if ((command == "get" || command == "set") && argc >= 4) {
        const std::u16string file = Wide(argv[3]);
        // Skipping four arguments (program, command, item name, FILE) makes the first optional
        // argument argv[0] in Get and Set.
        return command == "get" ? Get(argv[2], file, argc - 4, argv + 4) : Set(argv[2], file, argc - 4, argv + 4);
    }
    return Usage();
}
