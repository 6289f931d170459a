// Coding in memory gives the bytes of coding through files, falls back to
// files at the memory bound, and a schema file is read once per process.
#include <base/EosSXCStream.h>
#include <base/EosStream.h>
#include <base/MemoryFileStream.h>

#include "SxcFixture.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// With 30000 items the text has 498,984 bytes: 72 before the items, 22 after them, and 12 plus the
// digits of its number for each item. That fills seven 64 KiB blocks and part of an eighth.
std::string LargeDocument(int items) {
  std::string xml = "<doc id=\"1\" title=\"large &amp; long\" scale=\"0.25\"><head>h</head><y>1</y>";
  for (int i = 0; i < items; ++i)
    xml += "<item n=\"" + std::to_string(i) + "\"/>";
  return xml + "<fixed/><fixed/></doc>";
}

// Documents that use every construct of the schema, small and over several 64 KiB blocks.
const std::vector<std::string>& Documents() {
  static const std::vector<std::string> documents = {
      "<doc id=\"3\"><head>h</head><y>2.5</y><item n=\"1\"/><fixed/><fixed/></doc>",
      "<doc id=\"-7\" flag=\"true\"><p>one <b>two</b> three</p><img src=\"a.png\"/><p>\xe4\xb8\xad</p>"
      "<x>4</x><y>1e3</y><fixed/><fixed/></doc>",
      "<alt>text &lt;kept&gt;</alt>",
      LargeDocument(30000),
  };
  return documents;
}

// The pieces point into text and copy nothing, so text has to live until the coder returns; a
// temporary in the same call expression does. Ten bytes at size 4 give pieces of 4, 4 and 2, and
// an empty text gives none. The size must be above 0, or the loop would not advance.
std::vector<SxcPiece> Pieces(const std::string& text, size_t size) {
  std::vector<SxcPiece> pieces;
  for (size_t at = 0; at < text.size(); at += size)
    pieces.push_back({reinterpret_cast<const uint8_t*>(text.data()) + at, std::min(size, text.size() - at)});
  return pieces;
}

std::string Text(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Expected bytes come from the file route, so the memory tests carry no coded bytes of their own.
// Both helpers reuse fixed file names: a later call replaces what an earlier one left.
class SxcMemoryTest : public SxcTest {
protected:
  void SetUp() override {
    BookSchema().Write(folder / "schema.bsg");
    schemaPath = U16(folder / "schema.bsg");
    codec = std::make_unique<SxcCodec>(schemaPath.c_str());
    ASSERT_TRUE(codec->HasSchema());
  }
  // Takes over stdout while it encodes. GoogleTest allows one capture at a time, so a test that
  // captures has to end its own capture before it calls this.
  std::string EncodeThroughFiles(const std::string& xml) {
    WriteFile(folder / "in.xml", xml);
    testing::internal::CaptureStdout();
    bool ok = codec->EncodeFile(U16(folder / "in.xml").c_str(), U16(folder / "out.sxc").c_str());
    testing::internal::GetCapturedStdout();
    // Not ASSERT_TRUE: a fatal assertion returns without a value, which a function returning a
    // string can't do.
    EXPECT_TRUE(ok);
    return ReadFile(folder / "out.sxc");
  }
  std::string DecodeThroughFiles(const std::string& sxc) {
    WriteFile(folder / "in.sxc", sxc);
    EXPECT_TRUE(codec->DecodeFile(U16(folder / "in.sxc").c_str(), U16(folder / "out.xml").c_str()));
    return ReadFile(folder / "out.xml");
  }

  std::u16string schemaPath;
  std::unique_ptr<SxcCodec> codec;
};

TEST_F(SxcMemoryTest, MemoryCodingGivesTheBytesOfFileCoding) {
  for (const std::string& xml : Documents()) {
    SCOPED_TRACE(xml.substr(0, 60));
    const std::string sxc = EncodeThroughFiles(xml);
    // Checks the reference itself first: two routes that both gave nothing would otherwise compare
    // equal.
    ASSERT_EQ(sxc.substr(0, 5), "??SXC");
    // Seven bytes cut inside tags, 65536 is one 64 KiB block, 100000 is no multiple of a block,
    // and the last size hands over the document whole. The large document comes in five pieces at
    // 100000; the small ones are a single piece from 65536 on.
    for (size_t pieceSize : {size_t(7), size_t(65536), size_t(100000), xml.size()}) {
      std::vector<uint8_t> encoded;
      ASSERT_EQ(codec->EncodeMemory(Pieces(xml, pieceSize), encoded, CMemoryFileStream::kNoLimit),
                SxcMemoryResult::Done);
      EXPECT_EQ(Text(encoded), sxc) << "pieces of " << pieceSize;
    }
    std::vector<uint8_t> decoded;
    ASSERT_EQ(codec->DecodeMemory(reinterpret_cast<const uint8_t*>(sxc.data()), sxc.size(), decoded,
                                  CMemoryFileStream::kNoLimit),
              SxcMemoryResult::Done);
    EXPECT_EQ(Text(decoded), DecodeThroughFiles(sxc));
  }
}

TEST_F(SxcMemoryTest, RefusalsAndTheBoundAreToldApart) {
  const std::string xml = Documents()[0];
  std::vector<uint8_t> out;
  testing::internal::CaptureStdout();
  // Well-formed, but without what the schema requires; the next document is never closed. Both
  // count as Failed, not as OverLimit, although no bound is set.
  EXPECT_EQ(codec->EncodeMemory(Pieces("<doc/>", 6), out, CMemoryFileStream::kNoLimit), SxcMemoryResult::Failed);
  EXPECT_EQ(codec->EncodeMemory(Pieces("<doc id=\"1\">", 12), out, CMemoryFileStream::kNoLimit),
            SxcMemoryResult::Failed);
  testing::internal::GetCapturedStdout();
  const std::string sxc = EncodeThroughFiles(xml);
  // The bound is inclusive: a result of exactly that many bytes is Done, one byte less room is
  // OverLimit. Decoding below keeps the same rule, measured on the XML it produces.
  EXPECT_EQ(codec->EncodeMemory(Pieces(xml, 1000), out, sxc.size() - 1), SxcMemoryResult::OverLimit);
  EXPECT_EQ(codec->EncodeMemory(Pieces(xml, 1000), out, sxc.size()), SxcMemoryResult::Done);

  const auto* bytes = reinterpret_cast<const uint8_t*>(sxc.data());
  const std::string plain = DecodeThroughFiles(sxc);
  EXPECT_EQ(codec->DecodeMemory(bytes, sxc.size(), out, plain.size() - 1), SxcMemoryResult::OverLimit);
  EXPECT_EQ(codec->DecodeMemory(bytes, sxc.size(), out, plain.size()), SxcMemoryResult::Done);
  EXPECT_EQ(codec->DecodeMemory(bytes, sxc.size() / 2, out, CMemoryFileStream::kNoLimit), SxcMemoryResult::Failed);
  EXPECT_EQ(codec->DecodeMemory(nullptr, 0, out, CMemoryFileStream::kNoLimit), SxcMemoryResult::Failed);
}

TEST(MemoryFileStreamTest, BehavesLikeTheFileStream) {
  std::vector<uint8_t> bytes;
  CMemoryFileStream stream(bytes, 10);
  EXPECT_EQ(stream.Write("abcdef", 6), 0);
  EXPECT_EQ(stream.Tell(), 6);
  // The second argument is the origin: 0 counts from the start, 2 from the end. "XY" at offset 1
  // turns "abcdef" into "aXYdef" and leaves the size at 6.
  EXPECT_EQ(stream.Seek(1, 0), 0);
  EXPECT_EQ(stream.Write("XY", 2), 0) << "a seek while writing places the next write";
  EXPECT_EQ(stream.GetSize(), 6) << "and reading starts again at offset 0";
  char read[8] = {};
  int32_t got = 0;
  // Eight bytes are asked for and six are there: the call returns 1, yet the six are delivered and
  // counted in got.
  EXPECT_EQ(stream.Read(read, 8, &got), 1);
  EXPECT_EQ(std::string(read, size_t(got)), "aXYdef");
  EXPECT_TRUE(stream.IsEOF());
  EXPECT_EQ(stream.Seek(-2, 2), 0);
  uint8_t byte = 0;
  EXPECT_EQ(stream.ReadByte(byte), 0);
  EXPECT_EQ(byte, 'e');
  // The read left the position at 5, where ten more bytes would pass the limit of 10. They fit
  // exactly because writing goes back to offset 0.
  EXPECT_EQ(stream.Write("0123456789", 10), 0) << "writing starts at offset 0 again";
  EXPECT_FALSE(stream.Overflowed());
  EXPECT_EQ(stream.Write("!", 1), 1);
  EXPECT_TRUE(stream.Overflowed());
  EXPECT_EQ(Text(bytes), "0123456789") << "a refused write changes nothing";
  EXPECT_EQ(stream.Truncate(), 0);
  EXPECT_TRUE(bytes.empty());

  const uint8_t fixed[3] = {1, 2, 3};
  CMemoryFileStream reader(fixed, 3);
  EXPECT_EQ(reader.Write("x", 1), 1) << "a stream over given bytes is read-only";
  EXPECT_EQ(reader.Truncate(), 1);
  EXPECT_EQ(reader.GetSize(), 3);
}

// The stream codes in memory; at a bound below the part it codes through
// temporary files, with the same bytes and no failure.
TEST_F(SxcMemoryTest, StreamFallsBackToFilesAtTheBound) {
  const std::string xml = LargeDocument(20000);
  const std::string expected = EncodeThroughFiles(xml);
  const std::string plain = DecodeThroughFiles(expected);
  // The limit is static and holds for every stream in the process, so it is put back after the
  // loop.
  const size_t saved = CEosSXCStream::MemoryLimit();
  EXPECT_EQ(saved, size_t(16) << 20);
  const std::u16string tempFolder = U16(folder.Path());
  std::filesystem::create_directory(folder / "temp");
  const std::u16string temp = U16(folder / "temp");
  // Unbounded, below the coded part, between the coded part and its XML, below both.
  for (size_t bound : {saved, expected.size() - 1, plain.size() - 1, size_t(0)}) {
    SCOPED_TRACE(bound);
    CEosSXCStream::SetMemoryLimit(bound);
    const std::u16string innerPath = U16(folder / "inner.sxc");
    // Emptied for each bound, so a match below can't come from the bytes of the round before.
    WriteFile(folder / "inner.sxc", "");
    // Stacks an SXC stream on a file stream and opens the outer one. The parameters hold bare
    // pointers into innerPath, schemaPath and temp, which all outlive the streams. Only the outer
    // stream is owned here; the inner one is handed over in the parameters.
    auto open = [&](int32_t mode) {
      EosFileStreamParams file{innerPath.c_str(), 0};
      IEosStream* inner = nullptr;
      EXPECT_EQ(CreateEosStream(EOS_KIND_FILE, &file, EOS_MODE_CLOSE, &inner), EOS_OK);
      EosSXCStreamParams params{inner, schemaPath.c_str(), temp.c_str()};
      IEosStream* stream = nullptr;
      EXPECT_EQ(CreateEosStream(EOS_KIND_SXC, &params, EOS_MODE_CLOSE, &stream), EOS_OK);
      std::unique_ptr<IEosStream> owned(stream);
      EXPECT_EQ(owned->Open(mode), EOS_OK);
      return owned;
    };
    {
      auto writer = open(EOS_MODE_WRITE);
      ASSERT_EQ(writer->Write(xml.data(), int64_t(xml.size())), EOS_OK);
      ASSERT_EQ(writer->Close(), EOS_OK);
    }
    EXPECT_EQ(ReadFile(folder / "inner.sxc"), expected);
    auto reader = open(EOS_MODE_READ);
    // Ten bytes more than expected, so surplus output would show. Unlike the memory stream above,
    // this Read returns EOS_OK for a short read.
    std::string decoded(plain.size() + 10, '\0');
    int64_t got = 0;
    EXPECT_EQ(reader->Read(decoded.data(), int64_t(decoded.size()), got), EOS_OK);
    decoded.resize(size_t(got));
    EXPECT_EQ(decoded, plain);
    // The reader is still open here, so its temporary files have to be gone before it is closed.
    EXPECT_TRUE(std::filesystem::is_empty(folder / "temp")) << "temporary files are gone";
  }
  CEosSXCStream::SetMemoryLimit(saved);
}

TEST_F(SxcTest, SchemaFileIsReadOncePerProcessUntilItChanges) {
  auto path = BookSchema().Write(folder / "once.bsg");
  SchemaRef first, second;
  ASSERT_TRUE(LoadBinarySchema(U16(path).c_str(), first));
  // Damage the file but give it back its size and time: the loaded schema is used.
  struct stat before {};
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  // Bytes of 0xFF are no schema, so the second load can succeed only if the file isn't read again.
  std::string damaged(size_t(before.st_size), '\xff');
  WriteFile(path, damaged);
  const timespec times[2] = {before.st_atim, before.st_mtim};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  ASSERT_TRUE(LoadBinarySchema(U16(path).c_str(), second));
  EXPECT_EQ(second.schema, first.schema);
  // Changed since: read again, and refused.
  WriteFile(path, damaged + "x");
  EXPECT_FALSE(LoadBinarySchema(U16(path).c_str(), second));
}

TEST_F(SxcTest, SettledSchemaFileIsNotLookedAtAgain) {
  auto path = BookSchema().Write(folder / "installed.bsg");
  // Last written an hour ago, like a file that came with the installation.
  timespec hourAgo{};
  ASSERT_EQ(clock_gettime(CLOCK_REALTIME, &hourAgo), 0);
  // Set before the first load, because the file's age at that load decides: the rewrite below
  // gives it a fresh time and is still not noticed.
  hourAgo.tv_sec -= 3600;
  const timespec times[2] = {hourAgo, hourAgo};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  SchemaRef first, second;
  ASSERT_TRUE(LoadBinarySchema(U16(path).c_str(), first));
  // Replaced by other bytes of another size: the path is taken as loaded.
  WriteFile(path, "damaged");
  ASSERT_TRUE(LoadBinarySchema(U16(path).c_str(), second));
  EXPECT_EQ(second.schema, first.schema);
  EXPECT_EQ(std::memcmp(second.id, first.id, sizeof first.id), 0);
}

}  // namespace
