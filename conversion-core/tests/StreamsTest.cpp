// The core's stream factory and whole-file reading.
#include <memory>

#include "CoreTestSupport.h"
#include "core/CoreStreams.h"

namespace {

using Streams = CoreTest;

struct StreamDeleter {
    void operator()(IEosStream* stream) const { delete stream; }
};
using StreamPtr = std::unique_ptr<IEosStream, StreamDeleter>;

TEST_F(Streams, TheFactoryRefusesWhatItCannotMake)
{
    uint8_t buffer[8] = {};
    // Kept in a variable because the record below stores only the pointer to its characters.
    std::u16string missing = WidePath("missing.bin");
    const CoreFileStreamRecord emptyPath{u"", 0};
    const CoreFileStreamRecord missingFile{missing.c_str(), 0};
    const CoreMemoryStreamRecord nullBuffer{nullptr, 0, 8, 0};
    const CoreMemoryStreamRecord negativeOffset{buffer, 0, 8, -1};
    const CoreMemoryStreamRecord offsetPastSize{buffer, 0, 8, 9};
    struct Case {
        const char* what;
        int32_t kind;
        const void* record;
        int32_t mode;
        int32_t code;
    };
    // The expected codes fall into groups: 5 for an unknown kind or an absent record, 6005 for a
    // record with unusable contents, 6006 for a file that is not there and 6009 for an unknown
    // open mode.
    const Case cases[] = {
        {"kind 4", 4, &emptyPath, 0, 5},
        {"kind 0", 0, nullptr, 0, 5},
        {"file without record", 1, nullptr, 0, 5},
        {"memory without record", 2, nullptr, 0, 5},
        {"empty path", 1, &emptyPath, 0, 6005},
        {"null buffer", 2, &nullBuffer, 0, 6005},
        {"negative offset", 2, &negativeOffset, 0, 6005},
        {"offset past the size", 2, &offsetPastSize, 0, 6005},
        {"missing file", 1, &missingFile, 1, 6006},
        {"open mode 6", 3, nullptr, 6, 6009},
    };
    for (const Case& c : cases) {
        // An invalid address used only for comparison, never followed. It shows that a failed call
        // leaves the output pointer alone; a null start could not tell that from a call that
        // stores null.
        IEosStream* untouched = reinterpret_cast<IEosStream*>(0x1);
        IEosStream* stream = untouched;
        EXPECT_EQ(CreateCoreStream(&stream, c.kind, c.record, c.mode), c.code) << c.what;
        EXPECT_EQ(stream, untouched) << c.what;
    }
}

TEST_F(Streams, AMemoryStreamStartsAtItsOffset)
{
    // Five bytes with an offset of 2 leave a stream of size 3. The read asks for 8 and still
    // returns 0, so a short read is no error and the count has to be looked at.
    uint8_t buffer[] = {'a', 'b', 'c', 'd', 'e'};
    CoreMemoryStreamRecord record{buffer, 0, 5, 2};
    IEosStream* raw = nullptr;
    ASSERT_EQ(CreateCoreStream(&raw, 2, &record, 1), 0);
    StreamPtr stream(raw);
    EXPECT_EQ(stream->GetSize(), 3);
    char read[8] = {};
    int64_t count = 0;
    ASSERT_EQ(stream->Read(read, 8, count), 0);
    EXPECT_EQ(std::string(read, static_cast<size_t>(count)), "cde");
}

TEST_F(Streams, FilesAreWrittenAndReadWhole)
{
    std::u16string path = WidePath("data.bin");
    CoreFileStreamRecord record{path.c_str(), 0};
    IEosStream* raw = nullptr;
    ASSERT_EQ(CreateCoreStream(&raw, 1, &record, 2), 0);
    StreamPtr stream(raw);
    ASSERT_EQ(stream->Write("0123456789", 10), 0);
    // Closed before the file is read back, so that all ten bytes are in it. The stream object
    // itself is still deleted by its owner at the end.
    ASSERT_EQ(stream->Close(), 0);

    std::vector<uint8_t> bytes;
    ASSERT_TRUE(ReadWholeFile(path.c_str(), bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "0123456789");
    // The limit is 9 and the file has 10 bytes: it is refused as a whole, not cut.
    EXPECT_FALSE(ReadWholeFile(path.c_str(), bytes, 9)) << "larger than allowed";
    EXPECT_FALSE(ReadWholeFile(WidePath("none").c_str(), bytes));
    EXPECT_FALSE(ReadWholeFile(nullptr, bytes));
    // An empty file is a success with no bytes, unlike the missing file above, which fails.
    WriteFile(Path("empty.bin"), "");
    ASSERT_TRUE(ReadWholeFile(WidePath("empty.bin").c_str(), bytes));
    EXPECT_TRUE(bytes.empty());
}

TEST_F(Streams, ADynamicStreamGrows)
{
    IEosStream* raw = nullptr;
    ASSERT_EQ(CreateCoreStream(&raw, 3, nullptr, 5), 0);
    StreamPtr stream(raw);
    // One write of 100000 bytes, though the factory was given neither a record nor a size, so the
    // stream has to find the room itself.
    std::string block(100000, 'z');
    ASSERT_EQ(stream->Write(block.data(), static_cast<int64_t>(block.size())), 0);
    EXPECT_EQ(stream->GetSize(), 100000);
}

}  // namespace
