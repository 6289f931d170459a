// A package written in streaming mode, then saved in full, incrementally and
// incrementally with merging, read back through the package and through the
// independent reader: header, entry chain, MD5 check values, XOR check bytes,
// deflated and enciphered items.
#include <gtest/gtest.h>

#include "PackageTestSupport.h"
#include "base/EosStream.h"

using namespace pkgtest;

namespace {

// One container layout to run the whole save sequence under. The name ends up in the generated
// test's name, so it must be unique and hold only letters, digits or underscores.
struct RoundTripCase {
    const char* name;
    int32_t version;
    int32_t width;       // as given to Create (0 means 4)
    uint8_t checkMode;   // deflated name table and item list
    // With 40 the largest first item is 9000 * 40 = 360000 bytes; with 1 it stays at 9000.
    size_t scale;        // item sizes are multiplied by this
};

// KeyArguments spells the same sixteen bytes in hex for the independent reader, so the two must
// change together.
const uint8_t kRoundTripKey[16] = {0x2b, 0x7e, 0x15, 0x16, 0x28, 0xae, 0xd2, 0xa6,
                          0xab, 0xf7, 0x15, 0x88, 0x09, 0xcf, 0x4f, 0x3c};
// Holds a pointer to the key bytes, and the item kinds point to this object in turn. Both are at
// namespace scope, so they outlive every package of the tests.
const XdaCipherKey kRoundTripCipher{kRoundTripKey, 16, u"AES-128-CTR"};

std::string KeyArguments(int32_t version)
{
    return std::string("--key 2b7e151628aed2a6abf7158809cf4f3c") + (version == kXdaVersion12 ? " --iv-header" : "");
}

class PackageRoundTrip : public ::testing::TestWithParam<RoundTripCase>
{
protected:
    // Puts the bytes in the package and, only if that worked, in `expected`. A failed ASSERT
    // leaves just this helper, and the test body runs on. An empty vector's data() may be null, so
    // empty items pass the address of a static byte with size 0.
    void Add(const std::string& path, const Bytes& bytes, std::vector<XdaEcsPair> ecs)
    {
        static const uint8_t kNothing = 0;
        const uint8_t* data = bytes.empty() ? &kNothing : bytes.data();
        ASSERT_EQ(package->AddItemFromMemory(U16(path).c_str(), data, static_cast<int64_t>(bytes.size()),
                                             ecs.data(), static_cast<int32_t>(ecs.size()), 0),
                  0)
            << path;
        expected[path] = bytes;
    }
    void Append(const std::string& path, const Bytes& bytes, std::vector<XdaEcsPair> ecs)
    {
        ASSERT_EQ(package->AppendItemFromMemory(U16(path).c_str(), bytes.data(), static_cast<int64_t>(bytes.size()),
                                                ecs.data(), static_cast<int32_t>(ecs.size()), 0),
                  0)
            << path;
        expected[path].insert(expected[path].end(), bytes.begin(), bytes.end());
    }
    // Reads the file with the key in both forms: the struct for the package, the arguments for the
    // independent reader. The reader's entry count and width are compared only if it exited with
    // 0; a width given as 0 must come out as 4.
    void Check(const std::string& file, int entries)
    {
        XdaKeyInfo key{kXdaRawAll, &kRoundTripCipher};
        ReaderResult reader;
        ExpectPackageContent(file, expected, KeyArguments(GetParam().version), &key, GetParam().version, &reader);
        if (reader.exitCode == 0) {
            EXPECT_EQ(reader.entries, entries) << reader.output;
            EXPECT_EQ(reader.width, GetParam().width == 0 ? 4 : GetParam().width);
        }
    }
    size_t Size(size_t base) const { return base * GetParam().scale; }

    // Declared before the package, so that the package is destroyed first, while this object still
    // exists.
    ScratchFolder scratch;
    std::unique_ptr<IXdaPackage> package;
    Expected expected;
    // The lists are passed with their size as the count: this one gives 0, `deflate` gives 2
    // including its end mark, and `cipher` and `both` carry no end mark.
    const std::vector<XdaEcsPair> plain{};
    const std::vector<XdaEcsPair> deflate{{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_END, nullptr}};
    const std::vector<XdaEcsPair> cipher{{XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(&kRoundTripCipher)}};
    const std::vector<XdaEcsPair> both{{XDA_ECS_DEFLATE, nullptr}, {XDA_ECS_CIPHER, const_cast<XdaCipherKey*>(&kRoundTripCipher)}};
};

TEST_P(PackageRoundTrip, StreamingFullIncrementalAndMergedSavesKeepEveryItem)
{
    const RoundTripCase& param = GetParam();
    PackageOptions options;
    options.workFolder = scratch / "work";
    options.checkMode = param.checkMode;
    package = MakePackage(options);
    ASSERT_EQ(package->Create(u"", kXdaSubsetFull, param.version, param.width, 0), 0);

    // Streaming: every item goes straight into the new package's container.
    Add("/__main.xml", TextBytes(Size(300), 1), deflate);
    Add("/Doc_1/Document.xml", TextBytes(Size(2000), 2), both);
    Add("/Doc_1/Pages/Page_1/Content.xml", TextBytes(Size(9000), 3), deflate);
    Add("/Doc_1/Res/Image_1_ImageFile.jpg", NoiseBytes(Size(5000), 4), plain);
    Add("/Doc_1/Res/Font_2.ttf", NoiseBytes(Size(1500), 5), cipher);
    Add("/Doc_1/Empty.dat", Bytes(), deflate);
    Add("/Doc_1/One.dat", Bytes{0x5a}, plain);
    // A stream source and a file source.
    {
        Bytes bytes = TextBytes(Size(700), 6);
        // The stream reads from the vector's buffer, so `bytes` must outlive it. Stream and buffer
        // are gone before the items are read back, so the package can't depend on them afterwards.
        EosMemoryStreamParams memory{bytes.data(), static_cast<int64_t>(bytes.size()),
                                     static_cast<int64_t>(bytes.size())};
        IEosStream* stream = nullptr;
        ASSERT_EQ(CreateEosStream(EOS_KIND_MEMORY, &memory, 0, &stream), 0);
        ASSERT_EQ(package->AddItemFromStream(u"/Doc_1/Stream.xml", stream, deflate.data(), 2, 0), 0);
        delete stream;
        expected["/Doc_1/Stream.xml"] = bytes;
        Bytes fileBytes = NoiseBytes(Size(800), 7);
        WriteFileBytes(scratch / "source.bin", fileBytes);
        // A count of 1 passes the deflate pair without the end mark behind it.
        ASSERT_EQ(package->AddItemFromFile(u"/Doc_1/File.bin", U16(scratch / "source.bin").c_str(), deflate.data(), 1, 0),
                  0);
        expected["/Doc_1/File.bin"] = fileBytes;
    }
    // Read back before any save.
    for (const auto& [path, bytes] : expected) {
        Bytes content;
        XdaKeyInfo key{kXdaRawAll, &kRoundTripCipher};
        ASSERT_EQ(ReadItemBytes(*package, U16(path), content, 0, &key), 0) << path;
        EXPECT_TRUE(content == bytes) << path;
    }

    const std::string file = scratch / "book.xda";
    ASSERT_EQ(package->SaveAs(U16(file).c_str(), 0, 0), 0);
    EXPECT_EQ(package->GetEntryCount(), 1u);
    Check(file, 1);

    // Incremental: replace, append, remove, add.
    ASSERT_EQ(package->ReplaceItemFromMemory(u"/__main.xml", expected["/__main.xml"].data(), 10, deflate.data(), 2, 0),
              0);
    // The item was replaced by the first ten bytes of its own old content, so cutting the expected
    // bytes to the same length matches it.
    expected["/__main.xml"].resize(10);
    Append("/Doc_1/Pages/Page_1/Content.xml", TextBytes(Size(400), 8), deflate);
    // One item now has pieces of different kinds: at scale 1, 9000 + 400 deflated bytes, then 300
    // plain ones.
    Append("/Doc_1/Pages/Page_1/Content.xml", NoiseBytes(Size(300), 9), plain);
    ASSERT_EQ(package->RemoveItem(u"/Doc_1/Res/Font_2.ttf"), 0);
    expected.erase("/Doc_1/Res/Font_2.ttf");
    Add("/Doc_1/Pages/Page_2/Content.xml", TextBytes(Size(1200), 10), both);
    ASSERT_EQ(package->Save(1, 0), 0);
    EXPECT_EQ(package->GetEntryCount(), 2u);
    Check(file, 2);

    // Incremental with merging: the last entry is replaced in place.
    Append("/Doc_1/Pages/Page_2/Content.xml", TextBytes(Size(500), 11), deflate);
    // This item came with the first entry, which stays, so the merged entry has to carry its
    // removal.
    ASSERT_EQ(package->RemoveItem(u"/Doc_1/One.dat"), 0);
    expected.erase("/Doc_1/One.dat");
    // The path removed before the previous save returns with other bytes and another size; the new
    // content must be the one read.
    Add("/Doc_1/Res/Font_2.ttf", NoiseBytes(Size(900), 12), cipher);
    Add("/Doc_1/Late.xml", TextBytes(Size(100), 13), plain);
    ASSERT_EQ(package->Save(1, 1), 0);
    EXPECT_EQ(package->GetEntryCount(), 2u);
    Check(file, 2);

    // Another plain incremental save grows the chain; a full save makes it one entry again.
    Append("/Doc_1/Late.xml", TextBytes(Size(50), 14), deflate);
    ASSERT_EQ(package->Save(1, 0), 0);
    EXPECT_EQ(package->GetEntryCount(), 3u);
    Check(file, 3);
    const std::string copy = scratch / "copy.xda";
    ASSERT_EQ(package->SaveAs(U16(copy).c_str(), 0, 0), 0);
    // Saving to another path also leaves the open package with one entry, down from three.
    EXPECT_EQ(package->GetEntryCount(), 1u);
    Check(copy, 1);
}

INSTANTIATE_TEST_SUITE_P(Layouts, PackageRoundTrip,
                         ::testing::Values(RoundTripCase{"Version12Width4Deflated", kXdaVersion12, 0, 3, 40},
                                           RoundTripCase{"Version10Width2Plain", kXdaVersion10, 2, 0, 1},
                                           RoundTripCase{"Version11Width8NamesDeflated", kXdaVersion11, 8, 1, 10},
                                           RoundTripCase{"Version12Width4ItemsDeflated", kXdaVersion12, 4, 2, 3}),
                         [](const ::testing::TestParamInfo<RoundTripCase>& info) { return info.param.name; });

}  // namespace
