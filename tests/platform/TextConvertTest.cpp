/*
 * Holds platform::parseNumber to strtod's values on plain decimal texts, and to refusing others
 * even where strtod would read them, as with 0x10 or inf.
 */
#include "platform/TextConvert.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

// Number texts give the value strtod gives, whichever conversion takes them.
TEST(TextConvert, NumbersAreTheValuesStrtodGives) {
  for (const char* text : {"0", "-0", "+5", "007", "0.1", ".5", "5.", "1e5", "1E-5", "+1.5e+3", "-2.5e-3",
                           "9007199254740993", "123456789012345678901234567890", "1e-400", "2.2250738585072011e-308",
                           "0.30000000000000004", " 7 ", "\t-3.25"}) {
    const std::optional<double> v = platform::parseNumber(text);
    ASSERT_TRUE(v) << text;
    EXPECT_EQ(*v, std::strtod(text, nullptr)) << text;
  }
  // Overflow (1e400) is refused, while underflow (1e-400, above) still counts as a number.
  for (const char* text : {"", "-", "+", ".", "e5", "1e", "1e+", "0x10", "inf", "nan", "1,5", "1.2.3", "--5", "1e400"})
    EXPECT_FALSE(platform::parseNumber(text)) << text;
}
