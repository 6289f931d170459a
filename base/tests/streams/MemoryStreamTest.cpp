// What is particular to the two memory streams.
#include "StreamTestSupport.h"

#include <base/EosMemoryStream.h>

#include <cstring>

using namespace streamtest;

namespace {

// The buffer holds 10 bytes, 4 of them in use, so append mode has room for 6. Size and position
// count from the old end until Close, after which the size covers all 10.
TEST(MemoryStream, AppendHidesOldDataUntilClose) {
  uint8_t buffer[10] = {'o', 'l', 'd', '!', 0, 0, 0, 0, 0, 0};
  CEosMemoryStream stream(buffer, 10, 4);
  ASSERT_EQ(stream.Open(EOS_MODE_APPEND), EOS_OK);
  EXPECT_EQ(stream.GetSize(), 0);
  ASSERT_EQ(stream.Write("sixsix", 6), EOS_OK);
  EXPECT_EQ(stream.GetSize(), 6);
  EXPECT_EQ(stream.Write("7", 1), EOS_E_FAIL) << "no room for a seventh byte";
  EXPECT_EQ(stream.Tell(), 6);
  ASSERT_EQ(stream.Close(), EOS_OK);
  EXPECT_EQ(stream.GetSize(), 10);
  EXPECT_EQ(0, std::memcmp(buffer, "old!sixsix", 10));
}

TEST(MemoryStream, RefusedWriteLeavesTheBufferAlone) {
  uint8_t buffer[8] = {};
  CEosMemoryStream stream(buffer, 8, 0);
  ASSERT_EQ(stream.Open(EOS_MODE_WRITE), EOS_OK);
  ASSERT_EQ(stream.Write("abc", 3), EOS_OK);
  // 3 + 6 is one more than the 8 bytes there are. The write is refused whole instead of storing
  // the five that fit, which the zero in buffer[3] confirms.
  EXPECT_EQ(stream.Write("123456", 6), EOS_E_FAIL);
  EXPECT_EQ(stream.GetSize(), 3);
  EXPECT_EQ(buffer[3], 0);
}

// The capacity of 16 is the upper limit, and nothing is reallocated. A negative size gives
// EOS_E_FAIL here, while the dynamic stream answers EOS_E_INVALID_INPUT.
TEST(MemoryStream, SetSizeStaysWithinCapacity) {
  uint8_t buffer[16] = {};
  CEosMemoryStream stream(buffer, 16, 8);
  ASSERT_EQ(stream.Open(EOS_MODE_READ_WRITE), EOS_OK);
  ASSERT_EQ(stream.Seek(0, EOS_SEEK_END), EOS_OK);
  EXPECT_EQ(stream.SetSize(17), EOS_E_FAIL);
  EXPECT_EQ(stream.SetSize(-1), EOS_E_FAIL);
  EXPECT_EQ(stream.SetSize(16), EOS_OK);
  EXPECT_EQ(stream.GetSize(), 16);
  EXPECT_EQ(stream.SetSize(5), EOS_OK);
  EXPECT_EQ(stream.Tell(), 5) << "the position follows a shorter end";
}

// The buffer belongs to the caller and must outlive both streams. The clone knows the written
// length of 6, not the 0 passed to the constructor.
TEST(MemoryStream, CloneSharesTheBuffer) {
  uint8_t buffer[16] = {};
  CEosMemoryStream stream(buffer, 16, 0);
  ASSERT_EQ(stream.Open(EOS_MODE_WRITE), EOS_OK);
  ASSERT_EQ(stream.Write("shared", 6), EOS_OK);
  std::unique_ptr<IEosStream> clone(stream.Clone());
  ASSERT_TRUE(clone);
  EXPECT_EQ(ContentOf(*clone), Bytes({'s', 'h', 'a', 'r', 'e', 'd'}));
}

TEST(DynamicMemoryStream, BlocksDoubleUpTo64K) {
  CEosDynamicMemoryStream stream;
  ASSERT_EQ(stream.Open(EOS_MODE_WRITE), EOS_OK);
  ASSERT_TRUE(WriteAll(stream, MakeData(5000), 5000));
  EXPECT_EQ(stream.GetSize(), 5000);
  // The first two blocks hold 1024 + 2048 = 3072 bytes and the third brings the room to 7168, so
  // 5000 bytes need three.
  EXPECT_EQ(stream.GetBlockCount(), 3u);
  const int32_t sizes[] = {1024, 2048, 4096, 8192, 16384, 32768, 65536, 65536, 65536};
  for (size_t i = 0; i < std::size(sizes); ++i)
    EXPECT_EQ(CEosDynamicMemoryStream::BlockSize(i), sizes[i]) << i;
}

TEST(DynamicMemoryStream, ShortReadMarksTheEndWithZero) {
  CEosDynamicMemoryStream stream;
  ASSERT_EQ(stream.Open(EOS_MODE_READ_WRITE), EOS_OK);
  ASSERT_EQ(stream.Write("abcd", 4), EOS_OK);
  ASSERT_EQ(stream.Rewind(), EOS_OK);
  uint8_t buffer[10];
  // Filled with a value other than zero, so that the single zero stored after the four bytes read
  // can be told from untouched memory.
  std::memset(buffer, 0xFF, sizeof buffer);
  int64_t got = 0;
  ASSERT_EQ(stream.Read(buffer, 10, got), EOS_OK);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(buffer[4], 0);
  EXPECT_EQ(buffer[5], 0xFF);
}

TEST(DynamicMemoryStream, CloseKeepsDataAndWriteModeDropsIt) {
  CEosDynamicMemoryStream stream;
  ASSERT_EQ(stream.Open(EOS_MODE_WRITE), EOS_OK);
  const Bytes data = MakeData(70000);
  ASSERT_TRUE(WriteAll(stream, data));
  stream.Close();
  EXPECT_EQ(ContentOf(stream), data);
  ASSERT_EQ(stream.Open(EOS_MODE_WRITE), EOS_OK);
  EXPECT_EQ(stream.GetSize(), 0);
  // Opening in write mode releases the blocks too, not just the size.
  EXPECT_EQ(stream.GetBlockCount(), 0u);
}

TEST(DynamicMemoryStream, SeekOnEmptyStreamOnlyToZero) {
  CEosDynamicMemoryStream stream;
  ASSERT_EQ(stream.Open(EOS_MODE_READ_WRITE), EOS_OK);
  EXPECT_EQ(stream.Seek(5, EOS_SEEK_BEGIN), EOS_E_FAIL);
  EXPECT_EQ(stream.Seek(0, EOS_SEEK_BEGIN), EOS_OK);
  EXPECT_EQ(stream.Seek(0, EOS_SEEK_END), EOS_OK);
  // On an empty stream position 0 is already the end, so there is no byte to skip.
  EXPECT_EQ(stream.SkipByte(), EOS_E_FAIL);
}

TEST(DynamicMemoryStream, AppendCountsFromTheOldEnd) {
  const Bytes old = MakeData(3000, 1);
  const Bytes added = MakeData(2000, 2);
  // The 3000 old bytes end 72 bytes short of the second block's end at 3072, so the appended
  // pieces start inside a block and soon cross into the next.
  StreamPtr stream = MemoryHolding(old);
  ASSERT_EQ(stream->Open(EOS_MODE_APPEND), EOS_OK);
  EXPECT_EQ(stream->GetSize(), 0);
  EXPECT_EQ(stream->Tell(), 0);
  ASSERT_TRUE(WriteAll(*stream, added, 333));
  EXPECT_EQ(stream->GetSize(), 2000);
  EXPECT_EQ(stream->Seek(-1, EOS_SEEK_BEGIN), EOS_E_FAIL) << "the old data stays hidden";
  stream->Close();
  Bytes expected = old;
  expected.insert(expected.end(), added.begin(), added.end());
  EXPECT_EQ(ContentOf(*stream), expected);
}

TEST(DynamicMemoryStream, TruncateInAppendModeKeepsTheOldData) {
  const Bytes old = MakeData(3000, 1);
  StreamPtr stream = MemoryHolding(old);
  ASSERT_EQ(stream->Open(EOS_MODE_APPEND), EOS_OK);
  ASSERT_TRUE(WriteAll(*stream, MakeData(500, 2)));
  // Cuts back to the 3000 bytes present before the append, so they stay and only the 500 new ones
  // go.
  ASSERT_EQ(stream->Truncate(), EOS_OK);
  EXPECT_EQ(stream->GetSize(), 0);
  ASSERT_EQ(stream->Write("z", 1), EOS_OK);
  stream->Close();
  Bytes expected = old;
  expected.push_back('z');
  EXPECT_EQ(ContentOf(*stream), expected);
}

TEST(DynamicMemoryStream, SetSizeAcrossBlockBoundaries) {
  // The sizes sit on and beside block ends: 1024 fills the first block and 3072 the first two. Six
  // blocks hold 64512 bytes, so 64513 leaves one byte in the seventh.
  struct Case {
    int64_t from;
    int64_t to;
  } cases[] = {{5000, 1024}, {5000, 1023}, {5000, 3072}, {1, 200000}, {200000, 64513}, {100, 0}};
  for (const Case& c : cases) {
    CEosDynamicMemoryStream stream;
    ASSERT_EQ(stream.Open(EOS_MODE_READ_WRITE), EOS_OK);
    Bytes model = MakeData(size_t(c.from), 9);
    ASSERT_TRUE(WriteAll(stream, model));
    ASSERT_EQ(stream.SetSize(c.to), EOS_OK);
    model.resize(size_t(c.to), 0);
    EXPECT_EQ(stream.GetSize(), c.to);
    // Writing left the position at the old end, so a shorter size pulls it back and a longer one
    // leaves it where it was.
    EXPECT_EQ(stream.Tell(), std::min(c.from, c.to));
    // Writing on after the new end continues the content seamlessly.
    ASSERT_EQ(stream.Seek(0, EOS_SEEK_END), EOS_OK);
    const Bytes tail = MakeData(3000, 10);
    ASSERT_TRUE(WriteAll(stream, tail, 1000));
    model.insert(model.end(), tail.begin(), tail.end());
    ASSERT_EQ(stream.Rewind(), EOS_OK);
    EXPECT_EQ(ReadRest(stream), model) << c.from << " -> " << c.to;
  }
  CEosDynamicMemoryStream stream;
  ASSERT_EQ(stream.Open(EOS_MODE_READ_WRITE), EOS_OK);
  EXPECT_EQ(stream.SetSize(-1), EOS_E_INVALID_INPUT);
}

// Unlike a clone of the fixed-buffer stream, this one has blocks of its own: writing to it must
// leave the original unchanged.
TEST(DynamicMemoryStream, CloneIsADeepCopy) {
  const Bytes data = MakeData(9000);
  StreamPtr stream = MemoryHolding(data);
  StreamPtr clone(stream->Clone());
  ASSERT_TRUE(clone);
  ASSERT_EQ(clone->Open(EOS_MODE_READ_WRITE), EOS_OK);
  ASSERT_EQ(clone->Write("XYZ", 3), EOS_OK);
  clone->Close();
  EXPECT_EQ(ContentOf(*stream), data);
  Bytes changed = data;
  std::memcpy(changed.data(), "XYZ", 3);
  EXPECT_EQ(ContentOf(*clone), changed);
}

// The stream is closed throughout, so the first two codes show that the arguments are judged
// before the state: null first, then a negative count.
TEST(DynamicMemoryStream, NullBufferComesBeforeTheOpenCheck) {
  CEosDynamicMemoryStream stream;
  int64_t got = 0;
  uint8_t byte;
  EXPECT_EQ(stream.Read(nullptr, 1, got), EOS_E_INVALID_INPUT);
  EXPECT_EQ(stream.Read(&byte, -1, got), EOS_E_FAIL);
  EXPECT_EQ(stream.Read(&byte, 1, got), EOS_E_NOT_OPEN);
}

} // namespace
