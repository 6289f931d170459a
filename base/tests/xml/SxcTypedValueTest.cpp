// A typed write coded straight into its table gives the bytes its text form
// gives through AppendSxcValue, for every table type, at the limits of the
// values and of the decimals option.
#include <base/BinarySchema.h>
#include <base/ByteCoder.h>
#include <base/SxcRecord.h>

#include <gtest/gtest.h>

#include "FixedRealText.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const ByteList& list) {
  std::vector<uint8_t> bytes;
  list.ForEachChunk([&](const uint8_t* data, size_t size) { bytes.insert(bytes.end(), data, data + size); });
  return bytes;
}

SxcTypedValue Integer(int32_t value) { return SxcTypedValue::OfInteger(value); }
SxcTypedValue Real(double value) { return SxcTypedValue::OfReal(value); }
SxcTypedValue Bool(bool value) { return SxcTypedValue::OfBool(value); }

std::vector<SxcTypedValue> Values() {
  std::vector<SxcTypedValue> values;
  for (int32_t i : {0, 1, -1, 7, 1000000, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
    values.push_back(Integer(i));
  const double kInf = std::numeric_limits<double>::infinity();
  const double kNan = std::numeric_limits<double>::quiet_NaN();
  for (double d : {0.0, -0.0, 0.1254, -0.0004, 0.0005, 0.0015, 0.0025, 2.5, -2.5, 1.0 / 3.0, 123.456, -123.4565,
                   0.1 + 0.2, 5e-324, -5e-324, 2.2250738585072014e-308,
                   // About the largest scaled value below 2^53, and past it, at three decimals.
                   9007199254740.991, 9007199254740.993, 9007199254741.5, 999999999999999.9, 1e15, -1e15, 1e16,
                   4294967296.0625, 1e300, -1.7976931348623157e308, kInf, -kInf, kNan, -kNan})
    values.push_back(Real(d));
  values.push_back(Bool(true));
  values.push_back(Bool(false));
  return values;
}

TEST(SxcTypedValue, CodedStraightGivesTheBytesOfItsText) {
  const int32_t types[] = {SCHEMA_VALUE_BOOL,  SCHEMA_VALUE_INT,   SCHEMA_VALUE_REAL, SCHEMA_VALUE_REAL2,
                           SCHEMA_VALUE_TEXT,  SCHEMA_VALUE_TEXT3, 7,                 -1};
  const int32_t decimals[] = {3, 0, 1, 2, 4, 10, 11, 14, -1, std::numeric_limits<int32_t>::min()};
  for (const SxcTypedValue& value : Values())
    for (int32_t digits : decimals) {
      const std::string text = SxcTypedValueText(value, digits);
      SCOPED_TRACE(text + " decimals " + std::to_string(digits));
      EXPECT_FALSE(text.empty());
      for (int32_t type : types)
        for (bool terminate : {true, false}) {
          ByteList straight, throughText;
          EXPECT_TRUE(AppendTypedSxcValue(straight, type, value, digits, terminate));
          AppendSxcValue(throughText, type, text, terminate);
          EXPECT_EQ(Bytes(straight), Bytes(throughText)) << "type " << type << " terminate " << terminate;
        }
    }
}

TEST(SxcTypedValue, TextIsTheWritersForm) {
  struct Case {
    SxcTypedValue value;
    int32_t decimals;
    const char* text;
  };
  const Case cases[] = {
      {Integer(-2147483647 - 1), 3, "-2147483648"},
      {Real(-0.0), 3, "-0"},
      {Real(-0.0004), 3, "-0"},
      {Real(2.5), 0, "2"},
      {Real(0.125), 3, "0.125"},
      {Real(0.125), 2, "0.12"},
      {Real(1.5), 14, "1.5"},  // the option modulo 11: three digits
      {Real(std::numeric_limits<double>::infinity()), 3, "inf"},
      {Bool(true), 3, "true"},
      {Bool(false), 3, "false"},
      {SxcTypedValue(), 3, ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SxcTypedValueText(c.value, c.decimals), c.text);
}

// Reals whose scaled value passes 2^53, and ties at every decimals option,
// have the text the general fixed conversion gives.
TEST(SxcTypedValue, LargeRealsAndTiesReadAsTheFixedConversion) {
  std::vector<double> values;
  for (double base : {9007199254740.0, 90071992547409.0, 900719925474099.0, 999999999999990.0})
    for (int step = -40; step <= 40; ++step)
      values.push_back(base + step * 0.0625);
  for (int k = -4000; k <= 4000; ++k)
    values.push_back(k / 2048.0);
  for (double value : values)
    for (int32_t decimals : {0, 1, 2, 3}) {
      const std::string expected = FixedRealText(value, decimals);
      ASSERT_EQ(SxcTypedValueText(Real(value), decimals), expected) << value << " with " << decimals;
    }
}

// No value is taken straight into a table it does not read back into; the
// text's own rules decide there (an integer 1 is a true boolean, a real
// into an integer table keeps its whole part).
TEST(SxcTypedValue, OtherKindsTakeTheTextsRules) {
  struct Case {
    SxcTypedValue value;
    int32_t type;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {Integer(1), SCHEMA_VALUE_BOOL, {1}},
      {Integer(2), SCHEMA_VALUE_BOOL, {0}},
      {Real(-7.75), SCHEMA_VALUE_INT, {0xF9, 0xFF, 0xFF, 0xFF}},
      {Bool(true), SCHEMA_VALUE_INT, {0, 0, 0, 0}},
      {Bool(true), SCHEMA_VALUE_TEXT, {'t', 'r', 'u', 'e', 0}},
      {Integer(-5), SCHEMA_VALUE_REAL, {0, 0, 0, 0, 0, 0, 0x14, 0xC0}},
  };
  for (const Case& c : cases) {
    ByteList out;
    EXPECT_TRUE(AppendTypedSxcValue(out, c.type, c.value, 3, true));
    EXPECT_EQ(Bytes(out), c.bytes) << SxcTypedValueText(c.value, 3) << " type " << c.type;
  }
  // A value of no kind has an empty text: refused by the number types, empty for text.
  ByteList none;
  EXPECT_FALSE(AppendTypedSxcValue(none, SCHEMA_VALUE_REAL, SxcTypedValue(), 3, true));
  EXPECT_EQ(none.Size(), 0u);
  EXPECT_TRUE(AppendTypedSxcValue(none, SCHEMA_VALUE_TEXT, SxcTypedValue(), 3, true));
  EXPECT_EQ(Bytes(none), std::vector<uint8_t>{0});
}

}  // namespace
