/*
 * Pins how unsigned integers are coded in one to four bytes, and the chunked byte list that can
 * append such codes. Encoding hands back a pointer into a buffer the coder keeps, so the bytes are
 * used or copied before the next call on that thread. Zero doubles as the failure result, as a
 * length from encoding and as a value from decoding.
 */
#include <base/ByteCoder.h>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

struct Code {
  uint32_t value;
  std::vector<uint8_t> bytes;
};

// The leading bits give the length: 0 for one byte, 10 for two, 110 for three, 1110 for four; the
// rest holds the value, high byte first. So 0x4000, one past the 14 bits of two bytes, becomes
// 0xC0 0x40 0x00.
const Code kCodes[] = {
    {0, {0x00}},
    {0x7F, {0x7F}},
    {0x80, {0x80, 0x80}},
    {0x3FFF, {0xBF, 0xFF}},
    {0x4000, {0xC0, 0x40, 0x00}},
    {0x1FFFFF, {0xDF, 0xFF, 0xFF}},
    {0x200000, {0xE0, 0x20, 0x00, 0x00}},
    {0x0FFFFFFF, {0xEF, 0xFF, 0xFF, 0xFF}},
};

TEST(ByteCoderTest, CodesEachLengthAtItsLimits) {
  for (const Code& c : kCodes) {
    const uint8_t* bytes = nullptr;
    int n = ByteCoder::EncodeInt(c.value, &bytes);
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + n), c.bytes) << std::hex << c.value;
    int used = 0;
    EXPECT_EQ(ByteCoder::DecodeInt(c.bytes.data(), c.bytes.data() + c.bytes.size(), &used), c.value);
    EXPECT_EQ(used, int(c.bytes.size()));
  }
}

TEST(ByteCoderTest, ValuesFromTheLimitUpYieldNothing) {
  testing::internal::CaptureStdout();
  const uint8_t* bytes = nullptr;
  EXPECT_EQ(ByteCoder::EncodeInt(0x10000000, &bytes), 0);
  EXPECT_EQ(ByteCoder::EncodeInt(0xFFFFFFFF, &bytes), 0);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of ByteCoder range.\nOut of ByteCoder range.\n");
  ByteList list;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(list.AppendCoded(0x10000000));
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(list.Size(), 0u);
}

TEST(ByteCoderTest, DecodingBadInput) {
  const uint8_t invalid[] = {0xF0, 0x01};
  // Starts at 7 so that the 0 expected below must have been written by the call.
  int used = 7;
  EXPECT_EQ(ByteCoder::DecodeInt(invalid, invalid + 2, &used), 0u);
  EXPECT_EQ(used, 0);
  // 0xC1 announces three bytes but two are there: the value is 0, while the count still covers the
  // bytes present.
  const uint8_t cut[] = {0xC1, 0x02};
  EXPECT_EQ(ByteCoder::DecodeInt(cut, cut + 2, &used), 0u);
  EXPECT_EQ(used, 2);
  testing::internal::CaptureStdout();
  EXPECT_EQ(ByteCoder::DecodeInt(nullptr, nullptr, &used), 0u);
  EXPECT_EQ(ByteCoder::DecodeInt(cut, cut, &used), 0u);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), "Out of ByteCoder range.\nOut of ByteCoder range.\n");
}

// The coder's buffer belongs to each thread: coding on two threads at once
// never hands one thread the other's bytes.
TEST(ByteCoderTest, BufferIsPerThread) {
  auto work = [](uint32_t value, bool* ok) {
    for (int i = 0; i < 20000; ++i) {
      const uint8_t* bytes;
      int n = ByteCoder::EncodeInt(value, &bytes);
      int used;
      if (ByteCoder::DecodeInt(bytes, bytes + n, &used) != value)
        *ok = false;
    }
  };
  bool ok1 = true, ok2 = true;
  std::thread a(work, 0x123456u, &ok1), b(work, 0x0ABCDEFu, &ok2);
  a.join();
  b.join();
  EXPECT_TRUE(ok1);
  EXPECT_TRUE(ok2);
}

TEST(ByteListTest, AppendsAndReadsAcrossChunks) {
  ByteList list;
  std::vector<uint8_t> data(3000);
  for (size_t i = 0; i < data.size(); ++i)
    data[i] = uint8_t(i);
  list.Append(data.data(), 1000);
  list.Append(data.data() + 1000, 2000);
  EXPECT_EQ(list.Size(), 3000u);
  std::vector<uint8_t> out(3000);
  EXPECT_EQ(list.ReadOut(out.data(), 1500), 1500u);
  // Asks for more than the 1500 bytes left; the returned count tells how many came.
  EXPECT_EQ(list.ReadOut(out.data() + 1500, 5000), 1500u);
  EXPECT_EQ(out, data);
}

}  // namespace
