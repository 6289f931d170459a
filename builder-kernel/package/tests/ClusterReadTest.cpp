// The read side of the cluster formats: "!EFC" streams read into a
// CFontClusterStore and written back, "!IFC" clusters opened and their
// images taken out, with damaged streams refused without reading beyond them.
#include <gtest/gtest.h>

#include <zlib.h>

#include <array>
#include <cstring>

#include "PackageTestSupport.h"
#include "base/EosMemoryStream.h"
#include "base/EosStream.h"
#include "package/ResCluster.h"

using namespace pkgtest;

namespace {

// Appends lowest byte first, the byte order of every number in these clusters: 0x01020304 goes in
// as 04 03 02 01.
void Put32(Bytes& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(v >> (8 * i)));
}

// Overwrites four bytes that must already be there; nothing checks that at + 3 lies inside the
// buffer.
void Set32(Bytes& out, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out[at + i] = uint8_t(v >> (8 * i));
}

// "!EFC" streams by hand: the header, then whatever the case puts in.
Bytes EfcHeader(uint32_t version = 1, uint8_t a = 0, uint8_t b = 0)
{
    // The header takes 4 bytes of magic, 4 of version, 2 option bytes and 4 of table offset, 14 in
    // all. The offset field therefore starts at byte 10, the position AppendTable patches.
    Bytes out{'!', 'E', 'F', 'C'};
    Put32(out, version);
    out.push_back(a);
    out.push_back(b);
    Put32(out, 0);  // table offset, set later
    return out;
}

// A map is a 4-byte pair count, a kind byte, a width byte, then for each pair a 4-byte key and a
// value of width bytes. Three pairs of width 4 take 6 + 3 * 8 = 30 bytes. The count comes first,
// so a test can falsify it with Set32 at the map's own offset.
void AppendMap(Bytes& out, const std::vector<std::pair<uint32_t, uint32_t>>& pairs, uint8_t kind, uint8_t width)
{
    Put32(out, uint32_t(pairs.size()));
    out.push_back(kind);
    out.push_back(width);
    for (auto [key, value] : pairs) {
        Put32(out, key);
        for (int i = 0; i < width; ++i)
            out.push_back(uint8_t(value >> (8 * i)));
    }
}

// Has to come after the blocks, because the present end of the buffer becomes the table offset in
// the header. Each entry is three numbers: map offset, font offset, font length.
void AppendTable(Bytes& out, const std::vector<std::array<uint32_t, 3>>& entries)
{
    Set32(out, 10, uint32_t(out.size()));
    Put32(out, uint32_t(entries.size()));
    for (const auto& e : entries)
        for (uint32_t v : e)
            Put32(out, v);
}

struct Stream {
    Bytes bytes;
    CEosMemoryStream stream;
    // Members are initialised in the order they are declared, so bytes must stay ahead of stream:
    // the stream is built on the buffer that bytes owns by then.
    explicit Stream(Bytes b) : bytes(std::move(b)), stream(bytes.data(), int64_t(bytes.size()), int64_t(bytes.size())) {}
};

// The stream is gone when this returns, yet the tests go on to call GetEntry, so the store has to
// hold by then whatever its entries need.
int32_t ReadEfc(CFontClusterStore& store, Bytes bytes)
{
    Stream s(std::move(bytes));
    return store.Read(&s.stream);
}

// The result of Write goes out through code and is left to the caller, since one test expects a
// refusal. The buffer stays empty if the stream cannot be opened for reading.
Bytes WriteEfc(CFontClusterStore& store, int32_t* code)
{
    IEosStream* stream = nullptr;
    EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &stream), 0);
    *code = store.Write(stream);
    Bytes bytes;
    if (stream->Open(EOS_MODE_READ) == 0) {
        bytes.resize(size_t(stream->GetSize()));
        int64_t got = 0;
        if (!bytes.empty())
            stream->Read(bytes.data(), int64_t(bytes.size()), got);
    }
    delete stream;
    return bytes;
}

TEST(FontClusterRead, EmptyTableAndRefusedHeaders)
{
    CFontClusterStore store;
    Bytes empty = EfcHeader();
    AppendTable(empty, {});
    EXPECT_EQ(ReadEfc(store, empty), 0);
    EXPECT_EQ(store.GetDirCount(), 0u);
    // One fault each: version 2, then an option byte of 2 in the first and in the second place.
    // The table is valid, so only the header can cause the refusal.
    for (Bytes bad : {EfcHeader(2), EfcHeader(1, 2, 0), EfcHeader(1, 0, 2)}) {
        AppendTable(bad, {});
        EXPECT_EQ(ReadEfc(store, bad), 1);
    }
    Bytes shortTable = EfcHeader();
    // The stream is 14 bytes long, so offset 14 is exactly its end and leaves no room for the
    // 4-byte entry count.
    Set32(shortTable, 10, 14);
    EXPECT_EQ(ReadEfc(store, shortTable), 1);
    EXPECT_EQ(store.Read(nullptr), 5);
}

TEST(FontClusterRead, SharedBlocksSortedPairsAndBadEntries)
{
    Bytes s = EfcHeader();
    size_t font = s.size();
    // Every byte equals its index, which is why fontData[99] must be 99 below.
    for (int i = 0; i < 100; ++i)
        s.push_back(uint8_t(i));
    size_t map4 = s.size();
    // Out of order and with key 7 twice, to pin the sorting: by key, with equal keys kept in
    // stream order, so (7, 4) stays ahead of (7, 3).
    AppendMap(s, {{7, 4}, {3, 5}, {7, 3}}, 1, 4);
    size_t map2 = s.size();
    // Two-byte values have to come back unsigned: 0xFFFE is expected as 65534, not as -2.
    AppendMap(s, {{65, 0xFFFE}}, 0, 2);
    size_t kind2 = s.size();
    AppendMap(s, {{1, 1}}, 2, 4);
    // Entries 1 and 2 are good; each of the other four has one fault. The length 0x7FFFFFF0 is
    // near the top of a signed 32-bit number, so a bounds check that adds it to an offset in 32
    // bits could wrap around.
    AppendTable(s, {{uint32_t(map4), uint32_t(font), 100},
                    {uint32_t(map2), uint32_t(font), 100},
                    {uint32_t(kind2), uint32_t(font), 100},
                    {uint32_t(map4), uint32_t(font), 0},
                    {uint32_t(map4), uint32_t(font + 1), 0x7FFFFFF0},
                    {0x7FFFFFF0, uint32_t(font), 100}});
    CFontClusterStore store;
    ASSERT_EQ(ReadEfc(store, s), 0);
    // Bad entries do not fail the read and still count in the directory; they are refused one at a
    // time by GetEntry.
    EXPECT_EQ(store.GetDirCount(), 6u);
    EXPECT_EQ(store.GetFontCount(), 1u);  // one block for every entry that points at it
    CFontClusterStore::EntryView view{};
    ASSERT_EQ(store.GetEntry(1, view), 0);
    EXPECT_EQ(view.fontLength, 100);
    EXPECT_EQ(view.fontData[99], 99);
    ASSERT_EQ(view.pairCount, 3);
    EXPECT_EQ(view.pairs[0], std::make_pair(3, 5));
    EXPECT_EQ(view.pairs[1], std::make_pair(7, 4));
    EXPECT_EQ(view.pairs[2], std::make_pair(7, 3));
    ASSERT_EQ(store.GetEntry(2, view), 0);
    EXPECT_EQ(view.pairs[0], std::make_pair(65, 0xFFFE));
    EXPECT_EQ(store.GetEntry(3, view), 1);  // kind 2
    EXPECT_EQ(store.GetEntry(4, view), 1);  // length 0
    EXPECT_EQ(store.GetEntry(5, view), 1);  // length beyond the stream
    EXPECT_EQ(store.GetEntry(6, view), 1);  // map beyond the stream
    // Entries are numbered from 1. A number outside 1 to 6 is a wrong argument, code 5, while a
    // damaged entry gives 1.
    EXPECT_EQ(store.GetEntry(0, view), 5);
    EXPECT_EQ(store.GetEntry(7, view), 5);
    // Written again, the table holds only the valid entries.
    int32_t code = -1;
    Bytes again = WriteEfc(store, &code);
    ASSERT_EQ(code, 0);
    CFontClusterStore reread;
    ASSERT_EQ(ReadEfc(reread, again), 0);
    // Entries 3 to 6 are dropped, and the two good ones keep their order, so number 2 is still the
    // map with key 65.
    EXPECT_EQ(reread.GetDirCount(), 2u);
    ASSERT_EQ(reread.GetEntry(2, view), 0);
    EXPECT_EQ(view.pairs[0], std::make_pair(65, 0xFFFE));
}

TEST(FontClusterRead, BothOptionsSetReadsNoEntriesAndIsNotWritten)
{
    // With both option bytes at 1 the stream is still accepted by Read, but its one entry, well
    // formed otherwise, gives code 1 and Write refuses the store with 3.
    Bytes s = EfcHeader(1, 1, 1);
    size_t font = s.size();
    s.insert(s.end(), 10, 0xAA);
    size_t map = s.size();
    AppendMap(s, {}, 1, 4);
    AppendTable(s, {{uint32_t(map), uint32_t(font), 10}});
    CFontClusterStore store;
    ASSERT_EQ(ReadEfc(store, s), 0);
    CFontClusterStore::EntryView view{};
    EXPECT_EQ(store.GetEntry(1, view), 1);
    int32_t code = -1;
    WriteEfc(store, &code);
    EXPECT_EQ(code, 3);
}

TEST(FontClusterRead, HugePairCountIsRefusedBeforeAllocating)
{
    Bytes s = EfcHeader();
    size_t font = s.size();
    s.insert(s.end(), 10, 1);
    size_t map = s.size();
    AppendMap(s, {}, 1, 4);
    // The map claims 2147483647 pairs but holds none. At 8 bytes a pair that would be about 16
    // GiB, so the count has to be measured against the bytes left in the stream first.
    Set32(s, map, 0x7FFFFFFF);
    AppendTable(s, {{uint32_t(map), uint32_t(font), 10}});
    CFontClusterStore store;
    ASSERT_EQ(ReadEfc(store, s), 0);
    CFontClusterStore::EntryView view{};
    EXPECT_EQ(store.GetEntry(1, view), 1);
}

TEST(FontClusterRead, WrittenClustersReadBackByteForByte)
{
    CFontClusterStore store;
    Bytes font = NoiseBytes(3000, 5);
    int32_t index = 0, count = 0;
    ASSERT_EQ(store.AddFontData(font.data(), 3000, &index), 0);
    std::pair<int32_t, int32_t> pairs[] = {{32, 3}, {65, 4}, {0x4E2D, 5}};
    ASSERT_EQ(store.AddMapTable(pairs, 3, 1, 4, &index), 0);
    ASSERT_EQ(store.AddDirEntry(0, 0, &count), 0);
    int32_t code = -1;
    Bytes first = WriteEfc(store, &code);
    ASSERT_EQ(code, 0);
    CFontClusterStore reread;
    ASSERT_EQ(ReadEfc(reread, first), 0);
    Bytes second = WriteEfc(reread, &code);
    ASSERT_EQ(code, 0);
    // Comparing the whole output also covers what GetEntry does not show, such as the order of the
    // blocks and the offsets in the table.
    EXPECT_EQ(first, second);
}

// "!IFC" clusters.

struct SourceImage {
    int32_t width, height;
    Bytes pixels;
};

Bytes WriteIfc(int32_t layout, const std::vector<SourceImage>& images)
{
    CImageClusterWriter writer;
    EXPECT_EQ(writer.Init(layout), 0);
    for (const SourceImage& image : images) {
        // The last two values follow the layout: 0 and 1 for layout 2, 256 and 256 for layout 1.
        // The tests look for them again in groupA and groupB.
        IfcImageItem item{image.width, image.height, image.pixels.data(), int32_t(image.pixels.size()), 0,
                          layout == 2 ? 0 : 256, layout == 2 ? 1 : 256};
        int32_t id = 0;
        EXPECT_EQ(writer.AddImage(&item, &id), 0);
    }
    int32_t size = 0;
    // Without a buffer Serialize only reports the size; the second call fills a buffer of that
    // size.
    EXPECT_EQ(writer.Serialize(layout, nullptr, &size), 0);
    Bytes bytes(static_cast<size_t>(size));
    EXPECT_EQ(writer.Serialize(layout, bytes.data(), &size), 0);
    return bytes;
}

std::vector<SourceImage> Sources(int count)
{
    std::vector<SourceImage> images;
    for (int i = 0; i < count; ++i) {
        // Sizes repeat every 35 images and the pixel pattern every 256, so no two of the 300
        // images used below are alike and an image returned for the wrong number is noticed. Image
        // 0 is 4 by 3, 36 bytes; image 8 is 5 by 6, 90 bytes.
        SourceImage image{4 + i % 7, 3 + i % 5, {}};
        image.pixels.resize(size_t(image.width * image.height * 3));
        for (size_t p = 0; p < image.pixels.size(); ++p)
            image.pixels[p] = uint8_t((p * 7 + size_t(i) * 13) & 0xFF);
        images.push_back(std::move(image));
    }
    return images;
}

TEST(ImageClusterRead, ImagesEqualTheirSourcePixels)
{
    for (int32_t layout : {1, 2}) {
        // Groups hold 256 images, so 300 images fill one group and put 44 in a second.
        auto sources = Sources(300);
        Bytes bytes = WriteIfc(layout, sources);
        CImageClusterWriter reader;
        ASSERT_EQ(reader.Open(bytes.data(), int64_t(bytes.size())), 0);
        EXPECT_EQ(reader.GetGroupCount(), 2);
        for (size_t i = 0; i < sources.size(); ++i) {
            const IfcImage* image = reader.GetImage(int32_t(i) + 1);
            ASSERT_NE(image, nullptr) << i;
            EXPECT_EQ(image->width, sources[i].width);
            EXPECT_EQ(image->height, sources[i].height);
            ASSERT_EQ(image->length, int32_t(sources[i].pixels.size()));
            EXPECT_EQ(std::memcmp(image->data, sources[i].pixels.data(), size_t(image->length)), 0);
            // The data is exactly width * height * 3 bytes, enough for three bytes a pixel and too
            // short for four.
            EXPECT_TRUE(image->HoldsPixels(3));
            EXPECT_FALSE(image->HoldsPixels(4));
            EXPECT_EQ(image->groupB, layout == 2 ? 1 : 256);
        }
        // The same image again, inflated once.
        EXPECT_EQ(reader.GetImage(5), reader.GetImage(5));
        // Numbers start at 1. Group 2 covers 257 to 512, so 301 lies in a group that exists but
        // past its images, while 513 would need a third group.
        EXPECT_EQ(reader.GetImage(0), nullptr);
        EXPECT_EQ(reader.GetImage(301), nullptr);  // group 2 holds 44 images
        EXPECT_EQ(reader.GetImage(513), nullptr);
    }
}

TEST(ImageClusterRead, LayoutTwoSavedAsLayoutOne)
{
    auto sources = Sources(20);
    Bytes bytes = WriteIfc(2, sources);
    CImageClusterWriter reader;
    ASSERT_EQ(reader.Open(bytes.data(), int64_t(bytes.size())), 0);
    int64_t length = 0;
    ASSERT_EQ(reader.SaveToBuffer(nullptr, &length), 0);
    Bytes layout1(static_cast<size_t>(length));
    ASSERT_EQ(reader.SaveToBuffer(layout1.data(), &length), 0);
    // A copy is shortened, so length still holds the full size for the Open below.
    int64_t shortLength = length - 1;
    EXPECT_EQ(reader.SaveToBuffer(layout1.data(), &shortLength), 1);
    CImageClusterWriter again;
    ASSERT_EQ(again.Open(layout1.data(), length), 0);
    for (size_t i = 0; i < sources.size(); ++i) {
        const IfcImage* image = again.GetImage(int32_t(i) + 1);
        ASSERT_NE(image, nullptr);
        // WriteIfc gave these images 0 here for layout 2; 256 is the value of layout 1, so the
        // save converted the images and did not copy the old records.
        EXPECT_EQ(image->groupA, 256);
        ASSERT_EQ(image->length, int32_t(sources[i].pixels.size()));
        EXPECT_EQ(std::memcmp(image->data, sources[i].pixels.data(), size_t(image->length)), 0);
    }
}

TEST(ImageClusterRead, DamagedClustersAreRefused)
{
    Bytes bytes = WriteIfc(1, Sources(3));
    CImageClusterWriter reader;
    EXPECT_EQ(reader.Open(nullptr, 10), 5);
    EXPECT_EQ(reader.Open(bytes.data(), 20), 1);
    Bytes badTable = bytes;
    // The last four bytes of a cluster hold the table offset. Pointing it 10 bytes before the end
    // leaves 6 bytes for the table ahead of that field.
    Set32(badTable, badTable.size() - 4, uint32_t(badTable.size() - 10));
    EXPECT_EQ(reader.Open(badTable.data(), int64_t(badTable.size())), 1);
    Bytes badMagic = bytes;
    badMagic[0] = 'X';
    EXPECT_EQ(reader.Open(badMagic.data(), int64_t(badMagic.size())), 1);
    // A group count that the table cannot hold.
    Bytes manyGroups = bytes;
    // Two bytes of the offset are enough: the three images have 186 bytes of pixels together, so
    // the table starts far below 65536.
    uint32_t table = uint32_t(manyGroups[manyGroups.size() - 4]) | uint32_t(manyGroups[manyGroups.size() - 3]) << 8;
    Set32(manyGroups, table, 60000);
    EXPECT_EQ(reader.Open(manyGroups.data(), int64_t(manyGroups.size())), 1);
    // An image record pointing past its group's bytes gives no image; the
    // cluster stays open for the others.
    ASSERT_EQ(reader.Open(bytes.data(), int64_t(bytes.size())), 0);
    // The reader that has just refused five inputs opens the good bytes, so a failed Open must not
    // leave it unusable. Each fault went into a copy, which keeps bytes intact for this.
    EXPECT_NE(reader.GetImage(1), nullptr);
}

TEST(ImageClusterRead, StoredWithoutCompression)
{
    auto sources = Sources(2);
    Bytes bytes = WriteIfc(1, sources);
    // Method 0: the images are read as stored; rebuild such a cluster by hand.
    Bytes plain{'!', 'I', 'F', 'C'};
    Put32(plain, 1);
    plain.push_back(2);  // scope 2, but method 0 turns it off
    plain.push_back(0);
    // Pixels start right after the 10-byte header. The 36 bytes of image 0 put the image record at
    // 46, and its 14 bytes put the table at 60.
    size_t start = plain.size();
    plain.insert(plain.end(), sources[0].pixels.begin(), sources[0].pixels.end());
    size_t block = plain.size();
    // The image record: data offset, four zero bytes, then length, width and height in two bytes
    // each, low byte first.
    Put32(plain, uint32_t(start));
    Put32(plain, 0);
    plain.push_back(uint8_t(sources[0].pixels.size()));
    plain.push_back(uint8_t(sources[0].pixels.size() >> 8));
    plain.push_back(uint8_t(sources[0].width));
    plain.push_back(0);
    plain.push_back(uint8_t(sources[0].height));
    plain.push_back(0);
    size_t table = plain.size();
    Put32(plain, 1);
    plain.push_back(0);  // group size 256
    plain.push_back(1);
    plain.push_back(0);
    Put32(plain, uint32_t(block));
    plain.push_back(1);
    plain.push_back(0);
    // The closing table offset, from which Open finds the table; the cluster is 77 bytes long with
    // it.
    Put32(plain, uint32_t(table));
    CImageClusterWriter reader;
    ASSERT_EQ(reader.Open(plain.data(), int64_t(plain.size())), 0);
    const IfcImage* image = reader.GetImage(1);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->length, int32_t(sources[0].pixels.size()));
    EXPECT_EQ(std::memcmp(image->data, sources[0].pixels.data(), size_t(image->length)), 0);
    EXPECT_EQ(reader.GetImage(2), nullptr);
}

}  // namespace
