/*
 * Drives a buffered file stream through opening, reading, seeking and writing, and checks both its
 * results and the file on disk. Calls answer 0 for success and 1 for a failure or a short read.
 * Reading and writing do not share a position: the first read after writing, and the first write
 * after reading, start at offset zero.
 */
#include <base/FileStream.h>

#include <gtest/gtest.h>

#include "TestFiles.h"

#include <stdexcept>

namespace {

class FileStreamTest : public ::testing::Test {
protected:
  ScratchFolder folder;
  // The tests pass c_str() of the returned temporary, which lives only until the stream's
  // constructor has returned.
  std::u16string Make(const std::string& name, const std::string& content) {
    WriteFile(folder / name, content);
    return U16(folder / name);
  }
};

TEST_F(FileStreamTest, ReadsByteByByteThenReportsTheEndAsFF) {
  CFileStream stream(true, Make("three", "abc").c_str());
  uint8_t byte = 0;
  for (char expected : std::string("abc")) {
    EXPECT_FALSE(stream.IsEOF());
    EXPECT_EQ(stream.ReadByte(byte), 0);
    EXPECT_EQ(byte, uint8_t(expected));
  }
  EXPECT_TRUE(stream.IsEOF());
  // Reading at the end still answers 0 and hands out 0xFF, just as a real 0xFF byte would, so
  // IsEOF or the 1 from SkipByte has to tell the end.
  EXPECT_EQ(stream.ReadByte(byte), 0);
  EXPECT_EQ(byte, 0xFF);
  EXPECT_EQ(stream.SkipByte(), 1);
}

TEST_F(FileStreamTest, EndOfFileAtExactlyOneBuffer) {
  CFileStream stream(true, Make("k", std::string(1024, 'x')).c_str());
  char buffer[1024];
  int32_t got = 0;
  EXPECT_EQ(stream.Read(buffer, 1024, &got), 0);
  EXPECT_EQ(got, 1024);
  // The end must be known as soon as the last byte is taken, without a further read that comes
  // back short.
  EXPECT_TRUE(stream.IsEOF());
}

TEST_F(FileStreamTest, ShortReadReturnsOneWithTheCount) {
  CFileStream stream(true, Make("four", "abcd").c_str());
  char buffer[10];
  int32_t got = 0;
  EXPECT_EQ(stream.Read(buffer, 10, &got), 1);
  EXPECT_EQ(got, 4);
  EXPECT_EQ(stream.Read(nullptr, 1, &got), 1);
  EXPECT_EQ(stream.Read(buffer, -1, &got), 1);
}

TEST_F(FileStreamTest, ReadsAcrossBufferBoundaries) {
  std::string content;
  for (int i = 0; i < 5000; ++i)
    content.push_back(char(i * 7));
  CFileStream stream(true, Make("big", content).c_str());
  EXPECT_EQ(stream.GetSize(), 5000);
  ASSERT_EQ(stream.Seek(1000, 0), 0);
  std::string part(3000, '\0');
  int32_t got = 0;
  // Covers offsets 1000 to 3999, so one call crosses 1024, 2048 and 3072.
  EXPECT_EQ(stream.Read(part.data(), 3000, &got), 0);
  EXPECT_EQ(part, content.substr(1000, 3000));
  EXPECT_EQ(stream.Tell(), 4000);
  EXPECT_EQ(stream.Seek(-10, 2), 0);
  EXPECT_EQ(stream.Tell(), 4990);
  // Going past the end is clamped, not refused: 4990 + 100 stops at 5000. A target before the
  // start and the origin 3 are refused and return 1.
  EXPECT_EQ(stream.Seek(100, 1), 0);
  EXPECT_EQ(stream.Tell(), 5000);
  EXPECT_EQ(stream.Seek(-1, 0), 1);
  EXPECT_EQ(stream.Seek(0, 3), 1);
}

TEST_F(FileStreamTest, SeekWhileWritingRewritesInPlaceAndReadingStartsAtZero) {
  CFileStream stream(false, U16(folder / "w").c_str());
  EXPECT_EQ(stream.Write("0123456789ABCDEF", 16), 0);
  EXPECT_EQ(stream.Seek(8, 0), 0);
  EXPECT_EQ(stream.Write("xy", 2), 0);
  uint8_t first = 0;
  // The writes ended at offset 10, yet this read starts at 0.
  EXPECT_EQ(stream.ReadByte(first), 0);
  EXPECT_EQ(first, '0');
  EXPECT_EQ(stream.GetSize(), 16);
  EXPECT_EQ(ReadFile(folder / "w"), "01234567xyABCDEF");
}

TEST_F(FileStreamTest, FirstWriteAfterReadingGoesToOffsetZero) {
  CFileStream stream(false, Make("rw", "hello").c_str());
  uint8_t byte;
  stream.ReadByte(byte);
  stream.ReadByte(byte);
  // Two bytes have been read, but the write lands on the h and not on the first l.
  EXPECT_EQ(stream.Write("J", 1), 0);
  stream.Flush();
  EXPECT_EQ(ReadFile(folder / "rw"), "Jello");
}

TEST_F(FileStreamTest, TruncateEmptiesTheFile) {
  CFileStream stream(false, Make("t", "content").c_str());
  EXPECT_EQ(stream.Truncate(), 0);
  EXPECT_EQ(stream.GetSize(), 0);
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_EQ(ReadFile(folder / "t"), "");
  CFileStream readOnly(true, Make("r", "keep").c_str());
  EXPECT_EQ(readOnly.Truncate(), 1);
  EXPECT_EQ(readOnly.Write("x", 1), 1);
  EXPECT_EQ(ReadFile(folder / "r"), "keep");
}

TEST_F(FileStreamTest, MissingFileThrowsReadOnlyAndIsCreatedReadWrite) {
  auto path = U16(folder / "missing");
  try {
    CFileStream stream(true, path.c_str());
    FAIL() << "no exception";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "CFileStream -- Cannot open file!");
  }
  EXPECT_THROW(CFileStream(true, u""), std::runtime_error);
  EXPECT_THROW(CFileStream(true, nullptr), std::runtime_error);
  // Read/write opening creates the file that read-only opening has just refused, with size 0.
  CFileStream created(false, path.c_str());
  EXPECT_EQ(created.GetSize(), 0);
  EXPECT_TRUE(std::filesystem::exists(folder / "missing"));
}

TEST_F(FileStreamTest, DiscardRemovesTheFile) {
  auto* stream = new CFileStream(false, Make("gone", "x").c_str());
  stream->Discard();
  EXPECT_FALSE(std::filesystem::exists(folder / "gone"));
}

}  // namespace
