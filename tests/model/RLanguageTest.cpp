// Names and string literals as they enter R statements.
#include <gtest/gtest.h>

#include "model/RLanguage.h"

namespace {

TEST(RLanguage, OnlySyntacticNamesAreNames) {
  for (const char* name : {"table", "result", "a.b", ".hidden", "x_1", "T", "TRUE1", "..."}) {
    SCOPED_TRACE(name);
    // "..." stands among the accepted names but is expected to be refused, since R reserves it.
    EXPECT_EQ(rlang::isSyntacticName(name), std::string(name) != "...");
  }
  // Covers bad first characters, a dot followed by a digit, reserved words, and text that would
  // close a string and start a call.
  for (const char* name : {"", "_x", "1a", ".1a", "a b", "a-b", "表", "if", "function", "NA_real_", "Inf", "..2",
                           "x\");system(\"id", "a;b"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(rlang::isSyntacticName(name));
  }
}

TEST(RLanguage, LiteralsEscapeWhatWouldEndOrBreakThem) {
  EXPECT_EQ(rlang::stringLiteral("/tmp/a b/x.csv"), "\"/tmp/a b/x.csv\"");
  EXPECT_EQ(rlang::stringLiteral("a\"); q(\"no"), "\"a\\\"); q(\\\"no\"");
  // The backslash is doubled, the line feed becomes \n and byte 1 becomes the three-digit octal
  // \001.
  EXPECT_EQ(rlang::stringLiteral("c:\\dir\nline\x01"), "\"c:\\\\dir\\nline\\001\"");
  EXPECT_EQ(rlang::stringLiteral("日本"), "\"日本\"");
}

}  // namespace
