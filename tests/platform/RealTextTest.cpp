#include "platform/RealText.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "platform/ImportNotes.h"

namespace {

bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

}  // namespace

// The shortest and the hexadecimal text both read back bit for bit through
// strtod, random bit patterns and the edges alike.
TEST(RealText, EveryFiniteDoubleComesBackFromBothForms) {
  std::vector<double> values{0.0, -0.0, 0.1 + 0.2, DBL_MAX, -DBL_MAX, DBL_MIN, -DBL_MIN,
                             std::numeric_limits<double>::denorm_min(), -std::numeric_limits<double>::denorm_min(),
                             std::nextafter(DBL_MIN, 0.0), 1.0 / 3, 9007199254740993.0};
  std::mt19937_64 random(20261215);
  while (values.size() < 20000) {
    const double v = std::bit_cast<double>(random());
    if (std::isfinite(v)) values.push_back(v);
  }
  for (double v : values) {
    const std::string shortest = platform::realText(v), hex = platform::realHexText(v);
    ASSERT_TRUE(sameBits(std::strtod(shortest.c_str(), nullptr), v)) << shortest;
    ASSERT_TRUE(sameBits(std::strtod(hex.c_str(), nullptr), v)) << hex;
  }
  EXPECT_EQ(platform::realText(0.1 + 0.2), "0.30000000000000004");
  EXPECT_EQ(platform::realText(DBL_MAX), "1.7976931348623157e+308");
  // Subnormals in printf's form: a reader scaling "0x1p-1074" through a
  // power of two underflows to zero.
  EXPECT_EQ(platform::realHexText(-std::numeric_limits<double>::denorm_min()), "-0x0.0000000000001p-1022");
  EXPECT_EQ(platform::realHexText(1.5), "0x1.8p+0");
  EXPECT_EQ(platform::realHexText(-0.0), "-0x0p+0");
  EXPECT_EQ(platform::realHexText(-HUGE_VAL), "-inf");
}

// A 32-bit real in its shortest text reads back as the same 32-bit real,
// through strtof and through a double narrowed to float, as the project
// files' readers take places back; seven significant digits would not do
// for 16777215 or 0.123456789f.
TEST(RealText, EveryFloatComesBackFromItsShortestText) {
  std::vector<float> values{0.0f, -0.0f, 0.1f, 16777215.0f, 0.123456789f, FLT_MAX, -FLT_MAX, FLT_MIN,
                            std::numeric_limits<float>::denorm_min(), 1234.5677f};
  std::mt19937 random(20261216);
  while (values.size() < 20000) {
    const float v = std::bit_cast<float>(static_cast<uint32_t>(random()));
    if (std::isfinite(v)) values.push_back(v);
  }
  for (float v : values) {
    const std::string text = platform::singleText(v);
    ASSERT_EQ(std::bit_cast<uint32_t>(std::strtof(text.c_str(), nullptr)), std::bit_cast<uint32_t>(v)) << text;
    ASSERT_EQ(std::bit_cast<uint32_t>(static_cast<float>(std::strtod(text.c_str(), nullptr))),
              std::bit_cast<uint32_t>(v))
        << text;
  }
  EXPECT_EQ(platform::singleText(45.5f), "45.5");
  EXPECT_EQ(platform::singleText(0.1f), "0.1");
  EXPECT_EQ(platform::singleText(16777215.0f), "16777215");
}

TEST(RealText, FormatsOfTheTextWriters) {
  struct Case {
    const char* format;
    double value;
    const char* text;  // null: the format is refused
  };
  const Case cases[] = {
      {"", 0.1 + 0.2, "0.30000000000000004"}, {"%a", 0.75, "0x1.8p-1"},     {"%.3f", 2.0 / 3, "0.667"},
      {"%.0f", 2.5, "2"},                     {"%.2e", 12345.0, "1.23e+04"}, {"%.17g", 0.1, "0.10000000000000001"},
      {"%.6g", 1e-7, "1e-07"},                {"%.18g", 1, nullptr},         {"%.3d", 1, nullptr},
      {"%.03f", 1, nullptr},                  {"%f", 1, nullptr},            {"6", 1, nullptr},
  };
  for (const Case& c : cases) {
    const auto format = platform::RealFormat::parse(c.format);
    ASSERT_EQ(format.has_value(), c.text != nullptr) << c.format;
    if (!format) continue;
    std::string out;
    format->append(out, c.value);
    EXPECT_EQ(out, c.text) << c.format;
  }
}

// The forms the writers take beside the shortest text, one row each: printf's
// with a set number of digits (the engine's and the reports' "%.15g", the
// module's and the automation values' "%.15G", the rules files' "%.4f"), and
// the fixed-point shortest text that whole numbers are written in.
TEST(RealText, FormsOfTheWriters) {
  struct Case {
    char conversion;  // 0: the fixed-point shortest text
    int precision;
    double value;
    const char* text;
  };
  const Case cases[] = {
      {'g', 15, 0.1 + 0.2, "0.3"},
      {'g', 15, 1e15, "1e+15"},
      {'g', 15, 123456789012345678.0, "1.23456789012346e+17"},
      {'G', 15, 1e20, "1E+20"},
      {'G', 15, 0.00001, "1E-05"},
      {'G', 15, -HUGE_VAL, "-INF"},
      {'G', 15, std::nan(""), "NAN"},
      {'f', 4, 2.0 / 3, "0.6667"},
      {'f', 6, 0.5, "0.500000"},
      {'f', 0, 2.5, "2"},
      {'f', 0, -0.0, "-0"},
      {'g', 6, 1e-7, "1e-07"},
      {'E', 14, 12345.0, "1.23450000000000E+04"},
      {0, 0, 1e20, "100000000000000000000"},
      {0, 0, 0.0001, "0.0001"},
      {0, 0, -0.0, "-0"},
      {0, 0, 0.1 + 0.2, "0.30000000000000004"},
  };
  for (const Case& c : cases) {
    std::string out = "x";
    if (c.conversion) {
      EXPECT_EQ(platform::printfRealText(c.value, c.conversion, c.precision), c.text) << c.conversion << c.precision;
      platform::appendPrintfRealText(out, c.value, c.conversion, c.precision);
    } else {
      platform::appendFixedRealText(out, c.value);
    }
    EXPECT_EQ(out, std::string("x") + c.text) << c.conversion << c.precision;
  }
}

// printf's forms are printf's own text, byte for byte, for every conversion
// and precision the writers use, a precision beyond the buffer included.
TEST(RealText, PrintfFormsAreWhatPrintfWrites) {
  std::vector<double> values{0.0, -0.0, 0.5, 2.5, -2.5, 0.1 + 0.2, 1e15, 1e-5, 9.9999999999999995e-5, DBL_MAX,
                             -DBL_MAX, DBL_MIN, std::numeric_limits<double>::denorm_min(), HUGE_VAL, -HUGE_VAL,
                             std::nan(""), 123456789.125, 0.000123456789};
  std::mt19937_64 random(20261217);
  while (values.size() < 400) {
    values.push_back(std::bit_cast<double>(random()));
    values.push_back(std::ldexp(static_cast<double>(random() % 2000000) - 1000000, static_cast<int>(random() % 80) - 60));
  }
  std::vector<int> precisions{20, 40, 350, 700};
  for (int p = 0; p <= 17; ++p) precisions.push_back(p);
  char expected[1200];
  for (const char conversion : {'f', 'e', 'g', 'E', 'G'}) {
    const char format[] = {'%', '.', '*', conversion, '\0'};
    for (const int precision : precisions)
      for (const double v : values) {
        std::snprintf(expected, sizeof expected, format, precision, v);
        ASSERT_EQ(platform::printfRealText(v, conversion, precision), expected) << format << " " << precision;
      }
  }
}

// A decimal or exponent text is a number, the double nearest to it, however
// many digits it was written with (numpy's %.18e, %.20g, a NUMERIC(30,10));
// only whole numbers written without a point or an exponent become text.
TEST(RealText, DecimalAndExponentTextsAreNumbersWhateverTheirDigits) {
  struct Case {
    const char* text;
    bool needsText;
  };
  const Case cases[] = {
      {"0.1", false},
      {"1.50", false},
      {"2e3", false},
      {"-0.0", false},
      {" 3.25 ", false},
      {"0.30000000000000004", false},
      {"1.7976931348623157e308", false},
      {"1e-320", false},
      {"12345.6789000000", false},
      {"9007199254740992.0", false},
      {"0.10000000000000001", false},
      {"4.9406564584124654e-324", false},
      {"9007199254740993.0", false},
      {"9.007199254740993e15", false},
      {"1.0000000000000001", false},
      {"12345678901234567890.1234567890", false},  // NUMERIC(30,10) beyond a double
      {"-1.00000000000000000001", false},
      {"3.455841920647860221e-01", false},  // numpy's savetxt
      {"123456789.123456789", false},
      {"0042.5", false},
      {"007", true},  // the integer rule still holds
      {"9007199254740993", true},
      {"1e400", false},
      {"abc", false},
      {"1.2.3", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::numberNeedsText(c.text), c.needsText) << c.text;
}

// A plain decimal converted by double arithmetic is bit for bit what
// from_chars gives, at the edges of its digits and places too; any other
// text is left to the full conversion.
TEST(RealText, PlainDecimalsAsFromCharsReadsThem) {
  std::vector<std::string> texts{"0", "-0", "7", "-12", "0.25", "30864.5", "49999.8", "0.1", "0.3", "-0.000001",
                                 "9007199254740992", "9007199254740993", "900719925474099.3", "1234567890123456789",
                                 "0.000000000000000001", "0.0000000000000000001", "000123.4500",
                                 "2147483647", "-2147483648", "99999999999999999999"};
  std::mt19937_64 random(20261215);
  for (int i = 0; i < 200000; ++i) {
    // Up to 19 digits with the point anywhere among them or none.
    const int digits = 1 + int(random() % 19), point = int(random() % (digits + 1));
    std::string t = random() % 2 ? "-" : "";
    for (int d = 0; d < digits; ++d) {
      if (d == point && d > 0) t += '.';
      t += char('0' + random() % 10);
    }
    texts.push_back(t);
  }
  int taken = 0;
  for (const std::string& t : texts) {
    double expected = 0;
    const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), expected);
    ASSERT_TRUE(ec == std::errc() && end == t.data() + t.size()) << t;
    double v = 12345;
    if (!platform::plainDecimal(t, v)) {
      EXPECT_EQ(v, 12345) << t;
      continue;
    }
    ++taken;
    ASSERT_TRUE(sameBits(v, expected)) << t << ": " << v << " against " << expected;
  }
  EXPECT_GT(taken, int(texts.size()) / 2);
  for (const char* t : {"9007199254740992", "0.000000000000000001", "-0", "000123.4500"}) {
    double v = 0;
    EXPECT_TRUE(platform::plainDecimal(t, v)) << t;
  }
  for (const char* t : {"9007199254740993", "0.0000000000000000001", "99999999999999999999", "", "-", ".5",
                        "1.", "+1", "1e5", " 1", "1 ", "1.2.3", "0x10", "inf", "nan", "1,5", "--1"}) {
    double v = 0;
    EXPECT_FALSE(platform::plainDecimal(t, v)) << t;
  }
}
