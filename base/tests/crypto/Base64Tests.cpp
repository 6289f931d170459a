// Base64 of buffers and files against the openssl command.

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "CryptoTestTools.h"
#include "base/Crypto.h"

using namespace cryptotest;

namespace {

// Wraps the call so that tests compare plain strings. The checks are EXPECT because gtest's ASSERT
// macros return without a value and would not compile in a function that returns a string. A null
// text counts as length 0 and comes back as an empty string.
std::string Encode(const Bytes& data, int lineBreaks) {
  char* text = nullptr;
  int length = 0;
  EXPECT_EQ(VelmontOk, Velmont_EncodeBase64(data.data(), data.size(), lineBreaks, &text, &length));
  EXPECT_EQ(size_t(length), text ? std::strlen(text) : 0) << "text is zero-terminated at its length";
  return TakeText(text, length);
}

// Hands the return code back unchecked, so the same helper serves texts that must decode and texts
// that must be refused. `*data` is replaced either way and ends up empty when `out` stays null.
int Decode(const std::string& text, Bytes* data) {
  uint8_t* out = nullptr;
  int length = 0;
  int rc = Velmont_DecodeBase64(text.data(), text.size(), 0, &out, &length);
  *data = Take(out, length);
  return rc;
}

// openssl base64 writes lines of 64 characters ended by '\n'; -A writes one line.
std::string OpensslBase64(const std::string& path, bool lineBreaks) {
  return RunCommand("openssl base64" + std::string(lineBreaks ? "" : " -A") + " -in " + path);
}

TEST(Base64, ThreeBytesGiveFourCharacters) {
  EXPECT_EQ("AQID", Encode({1, 2, 3}, 0));
  // With line breaks on, even a short last line ends in '\n', as openssl writes it.
  EXPECT_EQ("AQID\n", Encode({1, 2, 3}, 1));
}

TEST(Base64, BuffersAgreeWithOpensslAndDecodeBack) {
  if (!HaveOpenssl())
    GTEST_SKIP() << "openssl command not found";
  TempDir dir;
  // Sizes 1, 2 and 3 end in two, one and no '='. 48 bytes fill one line of 64 characters exactly
  // (48 / 3 x 4), so 47 and 49 test either side of that edge, and 1000 bytes run over many lines.
  for (size_t size : {1, 2, 3, 47, 48, 49, 1000}) {
    Bytes data = Pattern(size);
    WriteFile(dir.Path("data"), data);
    for (int lineBreaks : {0, 1}) {
      std::string text = Encode(data, lineBreaks);
      EXPECT_EQ(OpensslBase64(dir.Path("data"), lineBreaks), text) << size << " bytes, line breaks " << lineBreaks;
      Bytes back;
      // The same decoding call has to take both forms, the single line and the text broken by
      // '\n'.
      ASSERT_EQ(VelmontOk, Decode(text, &back));
      EXPECT_EQ(Hex(data), Hex(back));
    }
  }
}

TEST(Base64, DecodingRefusesBadText) {
  // In turn: a character outside the alphabet, a length that is no multiple of four, more groups
  // after the padding, and a stray character after a complete text.
  for (const char* text : {"QU*D", "AQI", "AQ==AQ==", "AQIDBA==!"}) {
    Bytes data;
    EXPECT_EQ(VelmontDecodeError, Decode(text, &data)) << text;
    EXPECT_TRUE(data.empty());
  }
}

// `text` and `out` start null and are shared by the calls, so the two checks at the end show that
// no refused call stored a block in them.
TEST(Base64, RefusesBadArguments) {
  char* text = nullptr;
  uint8_t* out = nullptr;
  int length = 0;
  uint8_t byte = 1;
  EXPECT_EQ(VelmontBadArguments, Velmont_EncodeBase64(nullptr, 3, 0, &text, &length));
  // A length of zero is refused for buffers, whereas an empty file is a valid input to the file
  // functions (the "Empty" case below).
  EXPECT_EQ(VelmontBadArguments, Velmont_EncodeBase64(&byte, 0, 0, &text, &length));
  EXPECT_EQ(VelmontBadArguments, Velmont_EncodeBase64(&byte, 1, 0, nullptr, &length));
  EXPECT_EQ(VelmontBadArguments, Velmont_DecodeBase64(nullptr, 4, 0, &out, &length));
  EXPECT_EQ(VelmontBadArguments, Velmont_DecodeBase64("AQID", 0, 0, &out, &length));
  EXPECT_EQ(nullptr, text);
  EXPECT_EQ(nullptr, out);
}

// Files are read in blocks of 1024 bytes: 1024 leaves one byte over a whole
// number of three-byte groups, two blocks leave two (1 carried + 1024 = 1025).
struct FileCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters and digits,
  // without blanks.
  const char* name;
  size_t size;
};

// The bytes carried between blocks go through every remainder: 1024 leaves 1, then 1 + 1024 = 1025
// leaves 2, then 2 + 1024 = 1026 leaves none, so 3072 ends without padding.
const FileCase kFileCases[] = {
    {"Empty", 0},           {"OneByte", 1},          {"OneBlockLessOne", 1023},
    {"OneBlock", 1024},     {"OneBlockAndOne", 1025}, {"TwoBlocks", 2048},
    {"ThreeBlocks", 3072},  {"Uneven", 5000},
};

class Base64File : public testing::TestWithParam<FileCase> {};

TEST_P(Base64File, EncodesAsOneTextAndDecodesBack) {
  if (!HaveOpenssl())
    GTEST_SKIP() << "openssl command not found";
  TempDir dir;
  Bytes data = Pattern(GetParam().size, 11);
  WriteFile(dir.Path("data"), data);
  for (int lineBreaks : {0, 1}) {
    // Both passes use the same two paths, so the second pass also shows that an existing target is
    // replaced.
    const std::string text = dir.Path("text"), back = dir.Path("back");
    ASSERT_EQ(VelmontOk, Velmont_EncodeBase64File(dir.Path("data").c_str(), lineBreaks, text.c_str()));
    Bytes encoded = ReadFile(text);
    EXPECT_EQ(OpensslBase64(dir.Path("data"), lineBreaks), std::string(encoded.begin(), encoded.end()))
        << "line breaks " << lineBreaks;
    ASSERT_EQ(VelmontOk, Velmont_DecodeBase64File(text.c_str(), back.c_str()));
    EXPECT_EQ(Hex(data), Hex(ReadFile(back)));
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, Base64File, testing::ValuesIn(kFileCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(Base64FileErrors, LeaveTheTargetAsItWas) {
  TempDir dir;
  const std::string bad = dir.Path("bad"), target = dir.Path("target"), missing = dir.Path("missing");
  // 3000 valid characters stand before the bad group, so decoding fails well into the file, when a
  // partial result could already have reached the target.
  std::string badText(3000, 'A');
  badText += "*AAA";  // appended: GCC 12 misjudges the bounds of a concatenated temporary
  WriteFile(bad, BytesOf(badText));
  WriteFile(target, BytesOf("old"));

  // Bad text in a file gives VelmontLibraryError, where the buffer function gives
  // VelmontDecodeError.
  EXPECT_EQ(VelmontLibraryError, Velmont_DecodeBase64File(bad.c_str(), target.c_str()));
  EXPECT_EQ(VelmontOpenError, Velmont_DecodeBase64File(missing.c_str(), target.c_str()));
  EXPECT_EQ(VelmontOpenError, Velmont_EncodeBase64File(missing.c_str(), 0, target.c_str()));
  // The source exists here, so the open error comes from the target, whose folder is missing.
  EXPECT_EQ(VelmontOpenError, Velmont_EncodeBase64File(bad.c_str(), 0, dir.Path("no/such/folder").c_str()));
  EXPECT_EQ(VelmontBadArguments, Velmont_EncodeBase64File(nullptr, 0, target.c_str()));
  EXPECT_EQ(VelmontBadArguments, Velmont_DecodeBase64File(bad.c_str(), nullptr));
  EXPECT_EQ(Hex(BytesOf("old")), Hex(ReadFile(target)));
  // Only the two files made here remain: no temporary file is left behind.
  EXPECT_EQ(2, std::distance(std::filesystem::directory_iterator(dir.Path("")), {}));
}

// The open itself succeeds, so the expected code is VelmontReadError and not VelmontOpenError.
TEST(Base64FileErrors, ReadErrorGivesThree) {
  TempDir dir;
  // A folder opens for reading but cannot be read.
  EXPECT_EQ(VelmontReadError, Velmont_EncodeBase64File(dir.Path("").c_str(), 1, dir.Path("text").c_str()));
  EXPECT_EQ(VelmontReadError, Velmont_DecodeBase64File(dir.Path("").c_str(), dir.Path("data").c_str()));
}

}  // namespace
