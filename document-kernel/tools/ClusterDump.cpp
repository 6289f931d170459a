// zemtool cluster-dump FILE OUTDIR [REWRITTEN]
//
// "!EFC": one "FONT <n> <length>" and one "MAP <n> <kind> <width> <code>=<glyph>,..."
// line per directory record (from 0; "BAD <n>" for a record that does not
// read), each font program written to OUTDIR/font<n>.bin; with REWRITTEN the
// cluster read and written again goes there. "!IFC": "IMAGE <number> <width>
// <height>" per image, its pixels written to OUTDIR/image<number>.raw.
#include "ClusterDump.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/EosStream.h"
#include "package/ResCluster.h"
#include "platform/CodePage.h"

namespace {

// Appends in chunks until a read returns nothing, so the size need not be known beforehand. The
// caller passes an empty vector.
bool ReadFile(const char* path, std::vector<uint8_t>& bytes)
{
    std::FILE* file = std::fopen(path, "rb");
    if (!file)
        return false;
    uint8_t chunk[65536];
    size_t got;
    while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0)
        bytes.insert(bytes.end(), chunk, chunk + got);
    std::fclose(file);
    return true;
}

bool WriteFile(const std::string& path, const void* data, size_t length)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return false;
    bool ok = std::fwrite(data, 1, length, file) == length;
    // Buffered data may reach the disk only at closing, so a failed close counts as a failed
    // write. The close stands first in the condition so that it also runs after a short write.
    return std::fclose(file) == 0 && ok;
}

int DumpFonts(std::vector<uint8_t>& bytes, const std::string& folder, const char* rewritten)
{
    IEosStream* stream = nullptr;
    EosMemoryStreamParams params{bytes.data(), int64_t(bytes.size()), int64_t(bytes.size())};
    if (CreateEosStream(EOS_KIND_MEMORY, &params, EOS_MODE_CLOSE, &stream) != EOS_OK)
        return 1;
    std::unique_ptr<IEosStream> owner(stream);
    CFontClusterStore store;
    int32_t code = store.Read(stream);
    if (code != 0) {
        std::fprintf(stderr, "zemtool: the font cluster does not read: %d\n", code);
        return 1;
    }
    // The store numbers its entries from 1 and the output from 0, so FONT 0 is entry 1.
    for (size_t n = 0; n < store.GetDirCount(); ++n) {
        CFontClusterStore::EntryView entry{};
        if (store.GetEntry(int32_t(n) + 1, entry) != 0) {
            // A record that does not read is reported and passed over; it does not change the exit
            // code.
            std::printf("BAD %zu\n", n);
            continue;
        }
        std::printf("FONT %zu %d\n", n, entry.fontLength);
        std::printf("MAP %zu %d %d ", n, entry.keyKind, entry.valueWidth);
        // The comma goes before every pair but the first: the pairs (65, 3) and (66, 4) print as
        // "65=3,66=4".
        for (int32_t i = 0; i < entry.pairCount; ++i)
            std::printf("%s%u=%u", i ? "," : "", uint32_t(entry.pairs[i].first), uint32_t(entry.pairs[i].second));
        std::printf("\n");
        if (!WriteFile(folder + "/font" + std::to_string(n) + ".bin", entry.fontData, size_t(entry.fontLength)))
            return 1;
    }
    if (!rewritten)
        return 0;
    // The size of the rewritten cluster is not known beforehand, so it goes to a memory stream
    // that grows and to the file afterwards.
    IEosStream* out = nullptr;
    if (CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &out) != EOS_OK)
        return 1;
    std::unique_ptr<IEosStream> outOwner(out);
    if (store.Write(out) != 0)
        return 1;
    uint8_t* written = nullptr;
    int64_t size = 0;
    // The stream was just written, so it is opened again for reading before its content is taken
    // out. The buffer that comes back belongs to this function, and the unique_ptr below releases
    // it as an array.
    if (out->Open(EOS_MODE_READ) != EOS_OK || ReadEosStreamAll(out, &written, &size) != EOS_OK)
        return 1;
    std::unique_ptr<uint8_t[]> writtenOwner(written);
    return WriteFile(rewritten, written, size_t(size)) ? 0 : 1;
}

int DumpImages(std::vector<uint8_t>& bytes, const std::string& folder)
{
    CImageClusterWriter cluster;
    int32_t code = cluster.Open(bytes.data(), int64_t(bytes.size()));
    if (code != 0) {
        std::fprintf(stderr, "zemtool: the image cluster does not open: %d\n", code);
        return 1;
    }
    // Images are numbered from 1 across all groups, so groups times group size is the highest
    // possible number: 2 groups of 10 give 1 to 20. Numbers without an image are skipped, which
    // leaves gaps in the listing.
    int32_t last = cluster.GetGroupCount() * cluster.GetGroupSize();
    for (int32_t number = 1; number <= last; ++number) {
        const IfcImage* image = cluster.GetImage(number);
        if (!image)
            continue;
        std::printf("IMAGE %d %d %d\n", number, image->width, image->height);
        // The file holds the image bytes alone, without a header, so the printed width and height
        // are needed to make sense of it.
        if (!WriteFile(folder + "/image" + std::to_string(number) + ".raw", image->data, size_t(image->length)))
            return 1;
    }
    return 0;
}

}  // namespace

// The arguments start at FILE, with the program and command names already removed. Returns 2 for
// wrong usage and 1 for a failure.
int RunClusterDump(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: zemtool cluster-dump FILE OUTDIR [REWRITTEN]\n");
        return 2;
    }
    std::vector<uint8_t> bytes;
    if (!ReadFile(argv[0], bytes)) {
        std::fprintf(stderr, "zemtool: cannot read %s\n", argv[0]);
        return 1;
    }
    // The first four bytes decide the kind, not the file name. The size is checked first so that a
    // shorter file is not compared past its end.
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "!EFC", 4) == 0)
        return DumpFonts(bytes, argv[1], argc >= 3 ? argv[2] : nullptr);
    if (bytes.size() >= 4 && std::memcmp(bytes.data(), "!IFC", 4) == 0)
        return DumpImages(bytes, argv[1]);
    std::fprintf(stderr, "zemtool: %s is not a cluster\n", argv[0]);
    return 1;
}
