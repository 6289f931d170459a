// The zlib stream, judged by an outside inflater and deflater (python3's zlib).
#include "StreamTestSupport.h"

#include <base/EosDeflateStream.h>
#include <platform/DeflateLibrary.h>

#include "dravo_test/NoiseBytes.h"
#include "dravo_test/ZlibInflate.h"

#include <zlib.h>

using namespace streamtest;

namespace {

// Arguments are the input file, the output file and the window bits. The trailing space matters,
// since callers append the paths directly. zlib.decompress raises on damaged or incomplete data,
// so python3 then exits with a nonzero status and the caller's check fails.
constexpr const char* kInflate =
    "python3 -c \"import sys,zlib; d=open(sys.argv[1],'rb').read(); "
    "open(sys.argv[2],'wb').write(zlib.decompress(d, int(sys.argv[3])))\" ";
// The flush call emits whatever the compressor still holds and ends the stream; without it the
// file would be cut short.
constexpr const char* kDeflate =
    "python3 -c \"import sys,zlib; c=zlib.compressobj(6, zlib.DEFLATED, int(sys.argv[3])); "
    "d=open(sys.argv[1],'rb').read(); open(sys.argv[2],'wb').write(c.compress(d)+c.flush())\" ";

StreamPtr Deflater(IEosStream* inner, bool raw, int32_t mode) {
  EosDeflateStreamParams params{inner, uint8_t(raw)};
  return Create(EOS_KIND_DEFLATE, &params, mode);
}

// Compresses `data` through the stream; returns the compressed bytes.
Bytes Compress(const Bytes& data, bool raw, int64_t piece = 10000, int level = 9) {
  StreamPtr inner = MemoryHolding({});
  // The deflate stream takes over the memory stream, so this pointer is valid only while that
  // stream lives. The content is read after Close, which writes the end of the compressed data,
  // and before the owner is destroyed.
  IEosStream* memory = inner.get();
  EosDeflateStreamParams params{inner.release(), uint8_t(raw), uint8_t(level)};
  StreamPtr stream = Create(EOS_KIND_DEFLATE, &params, EOS_MODE_WRITE);
  EXPECT_TRUE(WriteAll(*stream, data, piece));
  EXPECT_EQ(stream->Close(), EOS_OK);
  Bytes packed = ContentOf(*memory);
  return packed;
}

// Reads until an error or an empty read. The bytes a failing read delivered are appended before
// its code is looked at, so the caller sees everything decoded up to the damage. A clean end
// leaves EOS_OK in the code.
Bytes Decompress(const Bytes& packed, bool raw, int32_t* code = nullptr) {
  StreamPtr stream = Deflater(MemoryHolding(packed).release(), raw, EOS_MODE_READ);
  Bytes out;
  Bytes buffer(10000);
  for (;;) {
    int64_t got = 0;
    int32_t rc = stream->Read(buffer.data(), int64_t(buffer.size()), got);
    out.insert(out.end(), buffer.begin(), buffer.begin() + got);
    if (rc != EOS_OK || got == 0) {
      if (code)
        *code = rc;
      break;
    }
  }
  return out;
}

struct FormatCase {
  const char* name;
  bool raw;
  int windowBits;  // python's spelling of the format
  size_t size;
};

class DeflateFormat : public ::testing::TestWithParam<FormatCase> {
protected:
  void SetUp() override {
    if (!HaveTool("python3"))
      GTEST_SKIP() << "python3 is not installed";
  }
  TempDir m_dir;
};

TEST_P(DeflateFormat, OutsideInflaterReadsOurOutput) {
  const FormatCase& c = GetParam();
  const Bytes data = MakeData(c.size, 11);
  WriteFile(m_dir.File("packed"), Compress(data, c.raw));
  ASSERT_EQ(RunCommand(kInflate + m_dir.File("packed").string() + " " + m_dir.File("plain").string() + " " +
                std::to_string(c.windowBits)),
            0);
  EXPECT_EQ(ReadFile(m_dir.File("plain")), data);
}

// The code is checked besides the bytes: the content could be complete and the end of the stream
// still be reported as an error.
TEST_P(DeflateFormat, WeReadTheOutsideDeflatersOutput) {
  const FormatCase& c = GetParam();
  const Bytes data = MakeData(c.size, 12);
  WriteFile(m_dir.File("plain"), data);
  ASSERT_EQ(RunCommand(kDeflate + m_dir.File("plain").string() + " " + m_dir.File("packed").string() + " " +
                std::to_string(c.windowBits)),
            0);
  int32_t code = -1;
  EXPECT_EQ(Decompress(ReadFile(m_dir.File("packed")), c.raw, &code), data);
  EXPECT_EQ(code, EOS_OK);
}

// Window bits of 15 mean the zlib format with its header and checksum; -15 means raw deflate data
// without either. Each pair of raw and windowBits must agree, or the two sides would expect
// different formats.
const FormatCase kFormats[] = {
    {"ZlibSmall", false, 15, 1000},
    {"ZlibOneWindow", false, 15, 65536},
    {"ZlibManyWindows", false, 15, 400001},
    {"RawSmall", true, -15, 1},
    {"RawManyWindows", true, -15, 400001},
};

INSTANTIATE_TEST_SUITE_P(Formats, DeflateFormat, ::testing::ValuesIn(kFormats),
                         [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

// libdeflate refused while it lives, as on a system without the library.
class WithoutLibdeflate {
public:
  // The refusal is a global switch, and the destructor always clears it instead of restoring the
  // earlier state. Two nested guards would therefore end the refusal with the inner one.
  explicit WithoutLibdeflate(bool refused) { platform::RefuseDeflateLibrary(refused); }
  ~WithoutLibdeflate() { platform::RefuseDeflateLibrary(false); }
  // A copy would clear the switch when it is destroyed, while the original still counts on it.
  WithoutLibdeflate(const WithoutLibdeflate&) = delete;
  WithoutLibdeflate& operator=(const WithoutLibdeflate&) = delete;
};

// A content is coded whole by libdeflate up to a few MB, else (past that,
// stored blocks, without the library) streamed by zlib: in both formats every
// path reads back, by zlib's inflate and by the stream itself, to the bytes
// written, and the two paths give the same content.
TEST(DeflateStream, ContentReadsBackTheSameFromEitherCoder) {
  ASSERT_NE(platform::DeflateLibrary(), nullptr) << "libdeflate is one of the suite's packages";
  // Has to equal the stream's own limit, because the comparison of packed bytes below predicts
  // from it which coder was used.
  constexpr size_t kWhole = size_t(4) << 20;  // the stream's most gathered bytes
  struct Case {
    const char* name;
    Bytes data;
    int level;
    int64_t piece;
  };
  // The pieces vary so that gathering is tried with single bytes, whole windows and sizes that fit
  // neither. The two cases around kWhole sit on both sides of the limit: 4194304 bytes are still
  // coded whole, 4264304 are streamed.
  const Case cases[] = {
      {"one byte", MakeData(1, 20), 9, 10000},
      {"small", MakeData(1000, 21), 6, 10000},
      {"one window", MakeData(65536, 22), 6, 65536},
      {"a byte over a window", MakeData(65537, 23), 9, 1},
      {"many windows", MakeData(400001, 24), 6, 10000},
      {"incompressible", dravo_test::NoiseBytes(300000), 6, 7000},
      {"the whole size", MakeData(kWhole, 25), 6, 65536},
      {"over the whole size", MakeData(kWhole + 70000, 26), 6, 100000},
      {"stored blocks", MakeData(200000, 27), 0, 10000},
  };
  for (const Case& c : cases) {
    for (const bool raw : {false, true}) {
      // libdeflate's stream of the content at the level.
      platform::WholeDeflate whole;
      // The reference is made before any guard exists, so the library is available here. It is
      // coded for each level and format, as both change the bytes.
      ASSERT_TRUE(whole.Code(c.data.data(), c.data.size(), c.level, raw)) << c.name;
      const Bytes libdeflate(whole.Data(), whole.Data() + whole.Size());
      // Indexed by the refused flag: 0 holds the content coded with the library allowed, 1 that
      // coded without it.
      Bytes decoded[2];
      for (const bool refused : {false, true}) {
        WithoutLibdeflate without(refused);
        const std::string what = std::string(c.name) + (raw ? ", raw" : ", zlib") + (refused ? ", zlib's coder" : "");
        const Bytes packed = Compress(c.data, raw, c.piece, c.level);
        // zlib's own inflate reads the data first, so an error shared by our writer and our reader
        // cannot hide.
        decoded[refused] = dravo_test::ZlibInflated(packed, raw);
        EXPECT_EQ(decoded[refused], c.data) << what;
        int32_t code = -1;
        EXPECT_EQ(Decompress(packed, raw, &code), c.data) << what;
        EXPECT_EQ(code, EOS_OK) << what;
        // Coded whole where it may be, else streamed.
        EXPECT_EQ(packed == libdeflate, !refused && c.level > 0 && c.data.size() <= kWhole) << what;
      }
      EXPECT_EQ(decoded[0], decoded[1]) << c.name;
    }
  }
  // Nothing written is nothing stored, on either path; it reads as empty.
  for (const bool refused : {false, true}) {
    WithoutLibdeflate without(refused);
    EXPECT_TRUE(Compress({}, false).empty()) << refused;
    int32_t code = -1;
    EXPECT_TRUE(Decompress({}, false, &code).empty()) << refused;
    EXPECT_EQ(code, EOS_OK) << refused;
  }
}

// 70000 bytes go past 65536, so single-byte writes also cross that boundary.
TEST(DeflateStream, ByteByByteWritesGiveTheSameContent) {
  const Bytes data = MakeData(70000, 13);
  EXPECT_EQ(Decompress(Compress(data, false, 1), false), data);
}

// Damaged compressed data always ends in a code, never in success or a crash.
TEST(DeflateStream, DamagedDataGivesDecodeCode) {
  const Bytes data = MakeData(300000, 14);
  const Bytes packed = Compress(data, false);
  struct Case {
    const char* name;
    Bytes bytes;
  };
  std::vector<Case> cases;
  // The zlib format ends in a 4-byte checksum. Cutting 4 bytes or 1 leaves all the compressed data
  // in place but the checksum missing or partial, and that must fail too. Cuts at 1 and 2 leave no
  // more than the 2-byte header.
  for (size_t cut : {size_t(1), size_t(2), size_t(100), packed.size() / 2, packed.size() - 4, packed.size() - 1})
    cases.push_back({"cut short", Bytes(packed.begin(), packed.begin() + cut)});
  Bytes flipped = packed;
  // XOR with a nonzero value always changes the byte. If the altered data still decodes, the
  // checksum has to catch it.
  flipped[packed.size() / 3] ^= 0x55;
  cases.push_back({"byte changed", flipped});
  Bytes badHeader = packed;
  // The low four bits of the first byte name the method and must be 8 for deflate; 0x12 has 2
  // there.
  badHeader[0] = 0x12;
  cases.push_back({"bad header", badHeader});
  cases.push_back({"random bytes", MakeData(5000, 99)});
  for (const Case& c : cases) {
    int32_t code = EOS_OK;
    Bytes out = Decompress(c.bytes, false, &code);
    EXPECT_EQ(code, EOS_E_DECODE) << c.name << " " << c.bytes.size();
    // Bytes decoded before the damage may be delivered, but no more than the content ever had.
    EXPECT_LE(out.size(), data.size());
  }
}

// Raw data has no zlib header, so its first bytes are taken for one and fail the check. The format
// is not detected; the flag has to be right.
TEST(DeflateStream, RawDataWithoutTheFlagIsRefused) {
  int32_t code = EOS_OK;
  Decompress(Compress(MakeData(5000), true), false, &code);
  EXPECT_EQ(code, EOS_E_DECODE);
}

// Deflate data cannot be entered in the middle, so going back over 102400 bytes, more than one
// 65536-byte window, means decoding from the start again. The format stores no content length,
// which is why the size stays -1 until the end is reached.
TEST(DeflateStream, SeekingBackRestartsAndReadsTheSameBytes) {
  const Bytes data = MakeData(300000, 15);
  StreamPtr stream = Deflater(MemoryHolding(Compress(data, false)).release(), false, EOS_MODE_READ);
  Bytes first(100 * 1024);
  int64_t got = 0;
  ASSERT_EQ(stream->Read(first.data(), int64_t(first.size()), got), EOS_OK);
  ASSERT_EQ(got, int64_t(first.size()));
  EXPECT_EQ(stream->GetSize(), -1) << "unknown until the end";
  ASSERT_EQ(stream->Seek(0, EOS_SEEK_BEGIN), EOS_OK);
  Bytes again(first.size());
  ASSERT_EQ(stream->Read(again.data(), int64_t(again.size()), got), EOS_OK);
  EXPECT_EQ(again, first);
  EXPECT_TRUE(std::equal(first.begin(), first.end(), data.begin()));
}

TEST(DeflateStream, SmallContentRewindsWithoutDecodingAgain) {
  const Bytes data = MakeData(3000, 16);
  StreamPtr stream = Deflater(MemoryHolding(Compress(data, false)).release(), false, EOS_MODE_READ);
  EXPECT_EQ(ReadRest(*stream), data);
  // The size is known now because the read above reached the end of the data.
  EXPECT_EQ(stream->GetSize(), 3000);
  ASSERT_EQ(stream->Rewind(), EOS_OK);
  EXPECT_EQ(ReadRest(*stream), data);
}

TEST(DeflateStream, NoWritingAfterFlush) {
  StreamPtr inner = MemoryHolding({});
  IEosStream* memory = inner.get();
  StreamPtr stream = Deflater(inner.release(), false, EOS_MODE_WRITE);
  ASSERT_EQ(stream->Write("first", 5), EOS_OK);
  ASSERT_EQ(stream->Flush(), EOS_OK);
  EXPECT_EQ(stream->Write("second", 6), EOS_E_FAIL);
  // Going back or changing the size is not offered while writing. These refusals must not harm
  // what was written: Close still succeeds and the content is "first", without the rejected
  // "second".
  EXPECT_EQ(stream->Rewind(), EOS_E_NOT_IMPLEMENTED);
  EXPECT_EQ(stream->SetSize(3), EOS_E_NOT_IMPLEMENTED);
  ASSERT_EQ(stream->Close(), EOS_OK);
  EXPECT_EQ(Decompress(ContentOf(*memory), false), Bytes({'f', 'i', 'r', 's', 't'}));
}

// Truncate must drop both the compressed bytes already in the inner stream and the coder's state.
// Anything left of the first 100000 bytes would come out ahead of the new data or make decoding
// fail.
TEST(DeflateStream, TruncateWhileWritingStartsAnew) {
  StreamPtr inner = MemoryHolding({});
  IEosStream* memory = inner.get();
  StreamPtr stream = Deflater(inner.release(), false, EOS_MODE_WRITE);
  ASSERT_TRUE(WriteAll(*stream, MakeData(100000, 1)));
  ASSERT_EQ(stream->Truncate(), EOS_OK);
  const Bytes data = MakeData(1000, 2);
  ASSERT_TRUE(WriteAll(*stream, data));
  ASSERT_EQ(stream->Close(), EOS_OK);
  EXPECT_EQ(Decompress(ContentOf(*memory), false), data);
}

TEST(DeflateStream, DestructionFinishesTheData) {
  TempDir dir;
  // Kept in a variable because the parameters hold only a pointer to its characters.
  std::u16string path = Wide(dir.File("packed"));
  EosFileStreamParams file{path.c_str(), 0};
  const Bytes data = MakeData(80000, 3);
  {
    // Close is left out on purpose: the end of this scope destroys the stream, which must finish
    // the compressed data and the file before it is read back below.
    StreamPtr stream = Deflater(Create(EOS_KIND_FILE, &file).release(), false, EOS_MODE_WRITE);
    ASSERT_TRUE(WriteAll(*stream, data));
  }
  EXPECT_EQ(Decompress(ReadFile(dir.File("packed")), false), data);
}

TEST(DeflateStream, StoredBlocksKeepTheBytesAndStayReadable) {
  Bytes data;
  for (int i = 0; i < 3000; ++i)
    for (char c : std::string("a line of text that repeats\n"))
      data.push_back(uint8_t(c));
  for (bool raw : {false, true}) {
    StreamPtr inner = MemoryHolding({});
    IEosStream* memory = inner.get();
    EosDeflateStreamParams params{inner.release(), uint8_t(raw), 9};
    // Takes precedence over the level of 9 given just above.
    params.stored = 1;
    StreamPtr stream = Create(EOS_KIND_DEFLATE, &params, EOS_MODE_WRITE);
    ASSERT_TRUE(WriteAll(*stream, data, 10000));
    ASSERT_EQ(stream->Close(), EOS_OK);
    Bytes packed = ContentOf(*memory);
    // Every byte is carried as it is: the data grows by the block headers only.
    EXPECT_GT(packed.size(), data.size()) << raw;
    // The content is 3000 * 28 = 84000 bytes, so the overhead must stay under 840. A stored block
    // holds at most 65535 bytes and adds about 5, so even blocks far smaller than that fit the
    // limit.
    EXPECT_LT(packed.size(), data.size() + data.size() / 100) << raw;
    EXPECT_EQ(Decompress(packed, raw), data) << raw;
    // The same text compressed must come out under 8400 bytes, which shows that the size above is
    // due to the flag and not to the content.
    EXPECT_LT(Compress(data, raw).size(), data.size() / 10) << raw;
  }
}

} // namespace
