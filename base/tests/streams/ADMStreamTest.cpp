// The AES-128 counter-mode stream, judged by the openssl command.
#include "StreamTestSupport.h"

#include <base/EosADMStream.h>

#include <cstring>

using namespace streamtest;

namespace {

const uint8_t kKey[16] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77,
                          0x88, 0x99, 0xaa, 0xbb, 0xcc, 0xdd, 0xee, 0xff};

StreamPtr Cipher(IEosStream* inner, const uint8_t* key, int32_t keyLength, bool header, int32_t mode) {
  EosADMStreamParams params{inner, key, keyLength, u"AES-128-CTR", uint8_t(header)};
  return Create(EOS_KIND_ADM, &params, mode);
}

// The created stream takes over the inner one, so a raw pointer is kept to read the result while
// the stream is still alive. Close must come first, so that everything has reached the memory.
// Pieces of 9999 bytes are no multiple of 16, which makes writes start and end inside cipher
// blocks.
Bytes Encrypt(const Bytes& data, bool header, const uint8_t* key = kKey, int32_t keyLength = 16) {
  StreamPtr inner = MemoryHolding({});
  IEosStream* memory = inner.get();
  StreamPtr stream = Cipher(inner.release(), key, keyLength, header, EOS_MODE_WRITE);
  EXPECT_TRUE(WriteAll(*stream, data, 9999));
  EXPECT_EQ(stream->Close(), EOS_OK);
  return ContentOf(*memory);
}

Bytes Decrypt(const Bytes& inner, bool header, const uint8_t* key = kKey, int32_t keyLength = 16) {
  StreamPtr stream = Cipher(MemoryHolding(inner).release(), key, keyLength, header, EOS_MODE_READ);
  return ReadRest(*stream);
}

struct OpensslCase {
  const char* name;
  bool header;
  size_t size;
};

class ADMWithOpenssl : public ::testing::TestWithParam<OpensslCase> {
protected:
  // A skip in SetUp also keeps the test body from running.
  void SetUp() override {
    if (!HaveTool("openssl"))
      GTEST_SKIP() << "openssl is not installed";
  }
  // openssl enc in counter mode over `in` with the initial counter block `iv`.
  void RunOpenssl(const char* direction, const uint8_t* iv, const std::string& in, const std::string& out) {
    std::string command = std::string("openssl enc ") + direction + " -aes-128-ctr -K " + Hex(kKey, 16) +
                          " -iv " + Hex(iv, 16) + " -in " + in + " -out " + out;
    ASSERT_EQ(RunCommand(command), 0) << command;
  }
  TempDir m_dir;
};

// With a header, the first 16 bytes of our output are the initial counter block and go to openssl
// as its iv; the rest is the ciphertext. Without one, both sides count from a block of zeros.
// Counter mode needs no padding, so the sizes must match exactly.
TEST_P(ADMWithOpenssl, OpensslDecryptsOurOutput) {
  const OpensslCase& c = GetParam();
  const Bytes data = MakeData(c.size, 21);
  const Bytes inner = Encrypt(data, c.header);
  const size_t header = c.header ? 16 : 0;
  ASSERT_EQ(inner.size(), data.size() + header);
  uint8_t iv[16] = {};
  if (c.header)
    std::memcpy(iv, inner.data(), 16);
  WriteFile(m_dir.File("cipher"), Bytes(inner.begin() + header, inner.end()));
  RunOpenssl("-d", iv, m_dir.File("cipher").string(), m_dir.File("plain").string());
  EXPECT_EQ(ReadFile(m_dir.File("plain")), data);
}

// The low eight bytes of the counter end in 0xf0, so 16 blocks, or 256 bytes, pass before the
// carry reaches the upper half. The 200017-byte case crosses it; the 1 and 100-byte cases end
// before it.
TEST_P(ADMWithOpenssl, WeDecryptOpensslsOutput) {
  const OpensslCase& c = GetParam();
  const Bytes data = MakeData(c.size, 22);
  // A counter block near a carry into the upper bytes.
  uint8_t iv[16] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08,
                    0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xf0};
  if (!c.header)
    std::memset(iv, 0, sizeof iv);
  WriteFile(m_dir.File("plain"), data);
  RunOpenssl("-e", iv, m_dir.File("plain").string(), m_dir.File("cipher").string());
  Bytes inner = c.header ? Bytes(iv, iv + 16) : Bytes{};
  const Bytes cipher = ReadFile(m_dir.File("cipher"));
  inner.insert(inner.end(), cipher.begin(), cipher.end());
  EXPECT_EQ(Decrypt(inner, c.header), data);
}

// The two largest sizes are one byte past a multiple of 16, so they end in a partial block: 131089
// = 8193 * 16 + 1.
const OpensslCase kOpensslCases[] = {
    {"HeaderOneByte", true, 1},
    {"HeaderPartialBlock", true, 100},
    {"HeaderManyWindows", true, 200017},
    {"NoHeaderExactWindow", false, 65536},
    {"NoHeaderManyWindows", false, 131089},
};

// GoogleTest builds the test names from these, so they must be unique and free of spaces and
// punctuation.
INSTANTIATE_TEST_SUITE_P(Sizes, ADMWithOpenssl, ::testing::ValuesIn(kOpensslCases),
                         [](const ::testing::TestParamInfo<OpensslCase>& info) { return info.param.name; });

TEST(ADMStream, HeaderAddsSixteenBytesAndSizeHidesThem) {
  const Bytes data = MakeData(100, 23);
  const Bytes inner = Encrypt(data, true);
  EXPECT_EQ(inner.size(), 116u);
  StreamPtr stream = Cipher(MemoryHolding(inner).release(), kKey, 16, true, EOS_MODE_READ);
  EXPECT_EQ(stream->GetSize(), 100);
  EXPECT_EQ(ReadRest(*stream), data);
}

// One key with the same counter block twice would repeat the key stream, and the XOR of two
// ciphertexts would then reveal the XOR of their contents.
TEST(ADMStream, EachWriteDrawsAFreshCounterBlock) {
  const Bytes data = MakeData(64, 24);
  const Bytes first = Encrypt(data, true);
  const Bytes second = Encrypt(data, true);
  EXPECT_NE(Bytes(first.begin(), first.begin() + 16), Bytes(second.begin(), second.begin() + 16));
  EXPECT_EQ(Decrypt(first, true), data);
  EXPECT_EQ(Decrypt(second, true), data);
}

// The counter block is not written until there is data. An empty inner stream therefore reads as
// empty content even when a header is expected, unlike the 10-byte one refused below.
TEST(ADMStream, ClosingWithoutDataLeavesTheInnerEmpty) {
  EXPECT_EQ(Encrypt({}, true), Bytes{});
  EXPECT_EQ(Decrypt({}, true), Bytes{});
}

// A short key is filled up with zeros; of a long one only the first 16 bytes count. No header is
// used because its fresh counter block would make the two ciphertexts compared at the end differ.
TEST(ADMStream, KeysArePaddedOrCutToSixteenBytes) {
  const Bytes data = MakeData(300, 25);
  const uint8_t shortKey[5] = {9, 8, 7, 6, 5};
  uint8_t padded[16] = {9, 8, 7, 6, 5};
  EXPECT_EQ(Decrypt(Encrypt(data, false, shortKey, 5), false, padded, 16), data);
  uint8_t longKey[20];
  std::memcpy(longKey, kKey, 16);
  std::memset(longKey + 16, 0x42, 4);
  EXPECT_EQ(Encrypt(data, false, longKey, 20), Encrypt(data, false, kKey, 16));
}

// A bad header shows up on the first read, not on creation, and the size is then reported as -1.
TEST(ADMStream, HeaderShorterThanABlockIsRefused) {
  StreamPtr stream = Cipher(MemoryHolding(Bytes(10, 1)).release(), kKey, 16, true, EOS_MODE_READ);
  uint8_t buffer[16];
  int64_t got = 0;
  EXPECT_EQ(stream->Read(buffer, 16, got), EOS_E_FAIL);
  EXPECT_EQ(stream->GetSize(), -1);
}

// The key stream at any position follows from its block number and the offset in that block:
// 131077 is block 8192, byte 5. The order of targets goes forward, far back, to the last byte
// before 65536, and to the last byte of all.
TEST(ADMStream, SeekingForwardAndBackDecryptsAnywhere) {
  const Bytes data = MakeData(200000, 26);
  StreamPtr stream = Cipher(MemoryHolding(Encrypt(data, true)).release(), kKey, 16, true, EOS_MODE_READ);
  for (int64_t target : {int64_t(131077), int64_t(17), int64_t(65535), int64_t(199999)}) {
    ASSERT_EQ(stream->Seek(target, EOS_SEEK_BEGIN), EOS_OK) << target;
    int32_t byte = -1;
    ASSERT_EQ(stream->ReadByte(byte), EOS_OK);
    EXPECT_EQ(byte, data[size_t(target)]) << target;
  }
}

// Flush ends the content for good; later writes fail rather than extend it.
TEST(ADMStream, NoWritingAfterFlush) {
  StreamPtr stream = Cipher(MemoryHolding({}).release(), kKey, 16, true, EOS_MODE_WRITE);
  ASSERT_EQ(stream->Write("abc", 3), EOS_OK);
  ASSERT_EQ(stream->Flush(), EOS_OK);
  EXPECT_EQ(stream->Write("d", 1), EOS_E_FAIL);
}

// The bytes match only if the clone has the same key and also takes the first 16 bytes as the
// counter block.
TEST(ADMStream, CloneKeepsKeyAndHeader) {
  const Bytes data = MakeData(5000, 27);
  StreamPtr stream = Cipher(MemoryHolding(Encrypt(data, true)).release(), kKey, 16, true, EOS_MODE_CLOSE);
  StreamPtr clone(stream->Clone());
  ASSERT_TRUE(clone);
  EXPECT_EQ(ContentOf(*clone), data);
}

} // namespace
