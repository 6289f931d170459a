// The read-only window stream.
#include "StreamTestSupport.h"

#include <base/EosDeflateStream.h>
#include <base/EosSubStream.h>

using namespace streamtest;

namespace {

StreamPtr Window(const Bytes& data, int64_t offset, int64_t length) {
  // The record takes the inner stream over from MemoryHolding, and the factory takes it from the
  // record.
  EosSubStreamParams params{MemoryHolding(data).release(), offset, length};
  return Create(EOS_KIND_SUB_STREAM, &params, EOS_MODE_READ);
}

TEST(SubStream, WindowPastTheInnerEndReadsWhatIsThere) {
  const Bytes data = MakeData(12);
  StreamPtr stream = Window(data, 10, 5);
  // The window covers 10 to 15 of 12 bytes. Its size stays the 5 asked for, but only 2 can be
  // read, and the end is reported at position 2.
  EXPECT_EQ(stream->GetSize(), 5);
  EXPECT_EQ(ReadRest(*stream), Bytes(data.begin() + 10, data.end()));
  EXPECT_EQ(stream->Tell(), 2);
  EXPECT_TRUE(stream->IsEOF());
}

TEST(SubStream, ReadsStopAtTheWindowEnd) {
  const Bytes data = MakeData(100);
  StreamPtr stream = Window(data, 20, 30);
  uint8_t buffer[100];
  int64_t got = 0;
  ASSERT_EQ(stream->Read(buffer, 100, got), EOS_OK);
  EXPECT_EQ(got, 30);
  EXPECT_TRUE(std::equal(buffer, buffer + 30, data.begin() + 20));
  EXPECT_EQ(stream->Tell(), 30);
  // Positions count from the window start: 5 before the end is 25, which is byte 45 of the inner
  // data. Position 31 lies past the window's 30 and is refused.
  ASSERT_EQ(stream->Seek(-5, EOS_SEEK_END), EOS_OK);
  EXPECT_EQ(ReadRest(*stream), Bytes(data.begin() + 45, data.begin() + 50));
  EXPECT_EQ(stream->Seek(31, EOS_SEEK_BEGIN), EOS_E_FAIL);
}

TEST(SubStream, WindowBeyondTheInnerDataFailsToOpen) {
  EosSubStreamParams params{MemoryHolding(MakeData(12)).release(), 20, 5};
  // Creation in closed mode succeeds; the offset of 20 against 12 bytes only shows up on Open.
  StreamPtr stream = Create(EOS_KIND_SUB_STREAM, &params);
  EXPECT_EQ(stream->Open(EOS_MODE_READ), EOS_E_FAIL);
  EXPECT_FALSE(stream->IsOpen());
}

TEST(SubStream, OverANonSeekingStream) {
  const Bytes data = MakeData(200000);
  EosDeflateStreamParams packed{MemoryHolding({}).release(), 0};
  StreamPtr writer = Create(EOS_KIND_DEFLATE, &packed, EOS_MODE_WRITE);
  ASSERT_TRUE(WriteAll(*writer, data));
  ASSERT_EQ(writer->Close(), EOS_OK);
  // The window starts deep inside decompressed data, and none of the 100000 bytes ahead of it may
  // appear in the result.
  EosSubStreamParams params{writer.release(), 100000, 50000};
  StreamPtr stream = Create(EOS_KIND_SUB_STREAM, &params, EOS_MODE_READ);
  EXPECT_FALSE(stream->CanSeek());
  EXPECT_EQ(ReadRest(*stream), Bytes(data.begin() + 100000, data.begin() + 150000));
}

} // namespace
