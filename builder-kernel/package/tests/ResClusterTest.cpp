// Resource clusters ("!EFC", "!IFC") read back by an independent reader, the
// cluster swap store, and one-shot compression.
#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <filesystem>
#include <sstream>

#include "PackageTestSupport.h"
#include "base/EosStream.h"
#include "package/ResCluster.h"

using namespace pkgtest;

namespace {

// Runs the reader script through the shell and returns what it printed, with stderr merged in so
// that a failed assertion can show the script's error. The file name is put in single quotes, so
// it may hold spaces but no single quote.
std::string RunClusterReader(const std::string& file, int* exitCode)
{
    std::string command = Python() + " " + DRAVO_TEST_DATA + "/cluster_reader.py '" + file + "' 2>&1";
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    std::array<char, 4096> buffer;
    while (pipe && fgets(buffer.data(), buffer.size(), pipe))
        output += buffer.data();
    // pclose waits for the child and yields its status. If popen failed, -1 stands in, which does
    // not count as a normal exit, so *exitCode becomes -1, as it does for a child ended by a
    // signal.
    int status = pipe ? pclose(pipe) : -1;
    *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return output;
}

// Writes the store to a memory stream and reads the stream back as bytes. The result of Write goes
// to *code instead of being asserted here, so tests of refused stores can use the helper too. The
// stream belongs to this function, which deletes it after copying the bytes.
Bytes WriteFontCluster(CFontClusterStore& store, int32_t* code)
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &stream), 0);
    *code = store.Write(stream);
    Bytes bytes;
    if (stream->Open(EOS_MODE_READ) == 0) {
        bytes.resize(static_cast<size_t>(stream->GetSize()));
        int64_t got = 0;
        if (!bytes.empty())
            stream->Read(bytes.data(), static_cast<int64_t>(bytes.size()), got);
    }
    delete stream;
    return bytes;
}

TEST(FontCluster, WritesDirectoryOfFontsAndMapTables)
{
    CFontClusterStore store;
    Bytes font = NoiseBytes(1000, 1);
    int32_t index = -1;
    ASSERT_EQ(store.AddFontData(font.data(), 1000, &index), 0);
    EXPECT_EQ(index, 0);
    std::pair<int32_t, int32_t> pairs[] = {{65, 3}, {66, 4}};
    ASSERT_EQ(store.AddMapTable(pairs, 2, 0, 2, &index), 0);
    int32_t count = 0;
    ASSERT_EQ(store.AddDirEntry(0, 0, &count), 0);
    EXPECT_EQ(count, 1);
    // There is one font and one map table, so 0 is the only valid index for both; 1 and -1 are out
    // of range and give code 5.
    EXPECT_EQ(store.AddDirEntry(1, 0, &count), 5);
    EXPECT_EQ(store.AddDirEntry(0, -1, &count), 5);
    int32_t code = -1;
    Bytes bytes = WriteFontCluster(store, &code);
    ASSERT_EQ(code, 0);
    // The sum follows the file from front to back: 14 bytes of header, the 1000 font bytes, a map
    // table of 6 bytes plus 6 for each of its 2 pairs, then 4 + 12 bytes of directory, 1048 in
    // all.
    ASSERT_EQ(bytes.size(), 14u + 1000 + (6 + 2 * 6) + 4 + 12);
    // The directory's offset is stored low byte first at bytes 10 to 13. Here it is 1032 (0x408),
    // so the bytes are 08 04 00 00. The top byte is widened to unsigned before the shift, so it
    // cannot run into the sign bit of an int.
    uint32_t directory = bytes[10] | (bytes[11] << 8) | (bytes[12] << 16) | (uint32_t{bytes[13]} << 24);
    EXPECT_EQ(directory, 14u + 1000 + 18);
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    ScratchFolder scratch;
    WriteFileBytes(scratch / "fonts.efc", bytes);
    int exitCode = -1;
    std::string output = RunClusterReader(scratch / "fonts.efc", &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find("FONT 0 1000 " + Sha256Hex(font)), std::string::npos) << output;
    EXPECT_NE(output.find("MAP 0 0 2 65=3,66=4"), std::string::npos) << output;
}

TEST(FontCluster, RefusesFormsItCannotWrite)
{
    CFontClusterStore store;
    uint8_t byte = 7;
    std::pair<int32_t, int32_t> pair{1, 2};
    store.AddFontData(&byte, 1, nullptr);
    // The fourth argument is 3 here, where the test above passes 2 and is written successfully.
    // The refusal is expected from Write, as code 3.
    store.AddMapTable(&pair, 1, 0, 3, nullptr);
    store.AddDirEntry(0, 0, nullptr);
    int32_t code = -1;
    WriteFontCluster(store, &code);
    EXPECT_EQ(code, 3);
    CFontClusterStore options;
    options.optionA = options.optionB = 1;
    // This store is empty as well, yet the expected code is 3 and not the 5 of an empty store, so
    // the options are judged before the content. Both calls pass a null stream, so the refusal has
    // to come before the stream is used.
    EXPECT_EQ(options.Write(nullptr), 3);
    CFontClusterStore empty;
    EXPECT_EQ(empty.Write(nullptr), 5);
}

struct Image {
    int32_t width;
    int32_t height;
    Bytes data;
    int32_t groupA;
    int32_t groupB;
};

// Builds the line the reader script prints for an image. The pixel bytes appear as their SHA-256,
// so finding the line in the output proves id, dimensions and content together.
std::string Expected(int32_t id, const Image& image)
{
    std::ostringstream line;
    line << "IMAGE " << id << " " << image.width << " " << image.height << " " << Sha256Hex(image.data);
    return line.str();
}

// Serialises in two calls: a null buffer asks for the size, then a buffer of that size is filled.
// On the second call size is the capacity offered, so it must still hold the value from the first.
Bytes Serialize(CImageClusterWriter& writer, int32_t kind)
{
    int32_t size = 0;
    EXPECT_EQ(writer.Serialize(kind, nullptr, &size), 0);
    Bytes bytes(static_cast<size_t>(size));
    EXPECT_EQ(writer.Serialize(kind, bytes.data(), &size), 0);
    return bytes;
}

TEST(ImageCluster, GroupsImagesAndIsReadBackIndependently)
{
    CImageClusterWriter writer;
    ASSERT_EQ(writer.Init(2), 0);
    std::vector<std::pair<int32_t, Image>> added;
    // 257 images of one group pair fill a group and open a second one; other
    // group bytes get a group of their own even while the first is open.
    for (int i = 0; i < 259; ++i) {
        Image image{8 + i % 5, 4 + i % 3, TextBytes(20 + i % 50, static_cast<uint32_t>(i)), i == 1 ? 2 : 0,
                    i == 2 ? 1 : 0};
        // The item only points into image.data, which dies at the end of this pass, while
        // Serialize runs after the loop. AddImage therefore has to take the bytes before it
        // returns; added keeps a copy of its own for the comparison.
        IfcImageItem item{image.width, image.height, image.data.data(), static_cast<int32_t>(image.data.size()), 0,
                          image.groupA, image.groupB};
        int32_t id = 0;
        ASSERT_EQ(writer.AddImage(&item, &id), 0);
        added.emplace_back(id, image);
    }
    // Ids advance by 256 from one group to the next and by 1 inside a group, starting at 1. Images
    // 1 and 2 open the second and third groups (257 and 513), and image 3 returns to the first
    // group as id 2.
    EXPECT_EQ(added[0].first, 1);
    EXPECT_EQ(added[1].first, 257);  // group bytes (2, 0)
    EXPECT_EQ(added[2].first, 513);  // group bytes (0, 1): a key of its own
    EXPECT_EQ(added[3].first, 2);
    Bytes bytes = Serialize(writer, 2);
    EXPECT_EQ(writer.GetCompressionMode(), 2);
    // A layout 2 writer may write layout 1, not the reverse.
    CImageClusterWriter narrow;
    ASSERT_EQ(narrow.Init(1), 0);
    IfcImageItem one{1, 1, bytes.data(), 1, 0, 0, 0};
    ASSERT_EQ(narrow.AddImage(&one, nullptr), 0);
    int32_t size = 0;
    EXPECT_EQ(narrow.Serialize(2, nullptr, &size), 1);

    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    ScratchFolder scratch;
    WriteFileBytes(scratch / "images.ifc", bytes);
    int exitCode = -1;
    std::string output = RunClusterReader(scratch / "images.ifc", &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    for (const auto& [id, image] : added)
        EXPECT_NE(output.find(Expected(id, image) + "\n"), std::string::npos) << id;
    // The same writer is serialised a second time in the other layout, so the first Serialize must
    // leave its images in place.
    Bytes layout1 = Serialize(writer, 1);
    WriteFileBytes(scratch / "layout1.ifc", layout1);
    output = RunClusterReader(scratch / "layout1.ifc", &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find(Expected(added[3].first, added[3].second)), std::string::npos);
}

TEST(ImageCluster, AnImageThatDoesNotCompressIntoItsFieldIsStoredUncompressed)
{
    CImageClusterWriter writer;
    ASSERT_EQ(writer.Init(1), 0);
    // 65535 is the longest data AddImage accepts, and noise grows slightly when deflated, so its
    // compressed form would exceed that length. The text image would compress well, but the mode
    // is one value for the whole writer, so it has to read back from the uncompressed cluster too.
    Image noise{100, 100, NoiseBytes(65535, 1), 0, 0};
    Image text{10, 10, TextBytes(500, 2), 0, 0};
    for (Image* image : {&noise, &text}) {
        IfcImageItem item{image->width, image->height, image->data.data(), static_cast<int32_t>(image->data.size()),
                          0, 0, 0};
        ASSERT_EQ(writer.AddImage(&item, nullptr), 0);
    }
    Bytes bytes = Serialize(writer, 1);
    // The mode is read after Serialize, since it reports the outcome: 0 here, against 2 in the
    // grouping test. Byte 8 of the file must be 0 as well.
    EXPECT_EQ(writer.GetCompressionMode(), 0);
    EXPECT_EQ(bytes[8], 0);
    if (!HaveTool("python3"))
        GTEST_SKIP() << "python3 missing";
    ScratchFolder scratch;
    WriteFileBytes(scratch / "noise.ifc", bytes);
    int exitCode = -1;
    std::string output = RunClusterReader(scratch / "noise.ifc", &exitCode);
    ASSERT_EQ(exitCode, 0) << output;
    EXPECT_NE(output.find(Expected(1, noise)), std::string::npos) << output;
    EXPECT_NE(output.find(Expected(2, text)), std::string::npos) << output;
}

TEST(ImageCluster, RefusesBadImages)
{
    CImageClusterWriter writer;
    uint8_t data[4] = {1, 2, 3, 4};
    IfcImageItem item{1, 1, data, 4, 0, 0, 0};
    EXPECT_EQ(writer.AddImage(&item, nullptr), 1);  // not initialised
    EXPECT_EQ(writer.Init(3), 1);
    ASSERT_EQ(writer.Init(2), 0);
    EXPECT_EQ(writer.AddImage(nullptr, nullptr), 5);
    // Each case spoils one field of an otherwise valid item: zero width, height over 65535, length
    // over 65535, zero length, null data, a non-zero fifth field, and group bytes outside 0 to
    // 255.
    struct BadCase {
        IfcImageItem item;
    } cases[] = {
        {{0, 1, data, 4, 0, 0, 0}},     {{1, 65536, data, 4, 0, 0, 0}}, {{1, 1, data, 65536, 0, 0, 0}},
        {{1, 1, data, 0, 0, 0, 0}},     {{1, 1, nullptr, 4, 0, 0, 0}},  {{1, 1, data, 4, 1, 0, 0}},
        {{1, 1, data, 4, 0, 256, 0}},   {{1, 1, data, 4, 0, 0, -1}},
    };
    for (const BadCase& c : cases)
        EXPECT_EQ(writer.AddImage(&c.item, nullptr), 1);
    int32_t size = 0;
    Bytes small(4);
    // A valid image is still accepted after all the refusals, so a refused item must not spoil the
    // writer.
    ASSERT_EQ(writer.AddImage(&item, nullptr), 0);
    ASSERT_EQ(writer.Serialize(2, nullptr, &size), 0);
    // One byte less than the size asked for is enough to be refused; the capacity is checked
    // exactly.
    int32_t tooSmall = size - 1;
    Bytes buffer(static_cast<size_t>(size));
    EXPECT_EQ(writer.Serialize(2, buffer.data(), &tooSmall), 1);
    EXPECT_EQ(writer.Serialize(1, buffer.data(), &size), 1);
}

TEST(DeflateBuffer, CompressesIntoAZlibStream)
{
    // Both outputs start with values that empty input must overwrite, so the checks for null and 0
    // cannot pass by accident.
    uint8_t* out = reinterpret_cast<uint8_t*>(1);
    int32_t length = -1;
    EXPECT_EQ(DeflateBuffer(&out, &length, nullptr, 0, 1), 0);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(length, 0);
    Bytes data = TextBytes(300000, 3);
    EXPECT_EQ(DeflateBuffer(&out, &length, data.data(), 300000, 2), 1);
    ASSERT_EQ(DeflateBuffer(&out, &length, data.data(), 300000, 1), 0);
    ASSERT_NE(out, nullptr);
    // The buffer holds a zero byte after the stream which length does not count, so it is at least
    // length + 1 bytes long.
    EXPECT_EQ(out[length], 0);
    Bytes inflated(data.size());
    // On entry this is the room in inflated, on return the number of bytes produced. uncompress
    // expects the zlib header and checksum, so a raw deflate stream would fail here.
    uLongf inflatedLength = inflated.size();
    EXPECT_EQ(uncompress(inflated.data(), &inflatedLength, out, static_cast<uLong>(length)), Z_OK);
    EXPECT_EQ(inflated, data);
    // The buffer passes to the caller, who must release it with delete[].
    delete[] out;
}

class SwapStore : public ::testing::Test
{
protected:
    // The config only borrows the folder text, which lives until this helper returns. ASSERT_EQ
    // leaves just the helper on failure, not the test that called it.
    void Configure(int32_t sizeLimit, int32_t maxOpen)
    {
        std::u16string folder = U16(scratch.path());
        ResClusterConfig config{folder.c_str(), sizeLimit, maxOpen};
        ASSERT_EQ(store.Configure(&config), 0);
    }
    // Writes an item in two pieces, so that joining them is tested as well; for an odd size the
    // second piece is one byte longer. No call ends the item: the tests go straight on to the next
    // BeginItem or OpenItemForRead.
    int32_t Write(const Bytes& bytes)
    {
        int32_t id = 0;
        EXPECT_EQ(store.BeginItem(&id), 0);
        EXPECT_EQ(store.GetAccessState(), CResClusterManager::Writing);
        EXPECT_EQ(store.WriteItemData(bytes.data(), static_cast<int64_t>(bytes.size() / 2)), 0);
        EXPECT_EQ(store.WriteItemData(bytes.data() + bytes.size() / 2,
                                      static_cast<int64_t>(bytes.size() - bytes.size() / 2)),
                  0);
        return id;
    }
    // Reads until a call succeeds with 0 bytes, which marks the end of the item. The chunk size
    // does not divide the test sizes evenly: 5000 is 15 chunks of 333 and a rest of 5, so a short
    // last read is covered.
    Bytes Read(int32_t id)
    {
        EXPECT_EQ(store.OpenItemForRead(id), 0);
        Bytes out;
        uint8_t chunk[333];
        int64_t got = 0;
        do {
            EXPECT_EQ(store.ReadItemData(chunk, sizeof(chunk), &got), 0);
            out.insert(out.end(), chunk, chunk + got);
        } while (got > 0);
        return out;
    }
    size_t FilesOnDisk()
    {
        size_t count = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(scratch.path()))
            ++count;
        return count;
    }

    // Members are destroyed in reverse order, so the store goes first, while its folder object is
    // still alive. Swapping the two would reverse that.
    ScratchFolder scratch;
    CResClusterManager store;
};

TEST_F(SwapStore, ItemsAreWrittenOnceAndReadAnyNumberOfTimes)
{
    // With a size limit of 0 files are not split: both items, 8000 bytes together, end up in one
    // temporary file.
    Configure(0, 15);
    Bytes first = TextBytes(5000, 1);
    Bytes second = NoiseBytes(3000, 2);
    EXPECT_EQ(Write(first), 1);
    EXPECT_EQ(Write(second), 2);
    EXPECT_EQ(store.GetTempFileCount(), 1u);
    EXPECT_EQ(Read(2), second);
    EXPECT_EQ(Read(1), first);
    EXPECT_EQ(Read(2), second);
    // Id 0 can never be an item, as ids start at 1, and gives 5; id 3 is merely not issued yet and
    // gives 1.
    EXPECT_EQ(store.OpenItemForRead(0), 5);
    EXPECT_EQ(store.OpenItemForRead(3), 1);
    EXPECT_EQ(store.WriteItemData(first.data(), 10), 1);  // reading now
    // Writing may resume after reading: BeginItem leaves the reading state and the new item gets
    // the next id.
    EXPECT_EQ(Write(first), 3);
    EXPECT_EQ(Read(3), first);
    store.Reset();
    EXPECT_EQ(FilesOnDisk(), 0u);
}

TEST_F(SwapStore, SizeLimitAndOpenFileMaximum)
{
    // The limit decides where the next item starts and does not cut an item: the first 5000 bytes
    // stay in one file although the limit is 4000, and the second item opens a new one. With one
    // file allowed open, the first must be closed by then.
    Configure(4000, 1);
    Bytes first = TextBytes(5000, 3);
    Bytes second = TextBytes(100, 4);
    EXPECT_EQ(Write(first), 1);
    EXPECT_EQ(Write(second), 2);  // the first file grew beyond the limit
    EXPECT_EQ(store.GetTempFileCount(), 2u);
    EXPECT_EQ(FilesOnDisk(), 2u);
    EXPECT_EQ(store.GetOpenFileCount(), 1);
    EXPECT_EQ(Read(1), first);  // closes the second file, reopens the first
    EXPECT_EQ(store.GetOpenFileCount(), 1);
    EXPECT_EQ(Read(2), second);
}

TEST_F(SwapStore, WithoutFolderNothingIsStored)
{
    // A store that was never configured refuses both writing and reading with 1. Configuring with
    // null succeeds and leaves a non-empty temporary folder.
    CResClusterManager idle;
    int32_t id = 0;
    EXPECT_EQ(idle.BeginItem(&id), 1);
    EXPECT_EQ(idle.OpenItemForRead(1), 1);
    EXPECT_EQ(idle.Configure(nullptr), 0);
    EXPECT_FALSE(idle.GetTempFolder().IsEmpty());
}

}  // namespace
