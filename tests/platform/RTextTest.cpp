#include <gtest/gtest.h>

#include <string>

#include "platform/RText.h"

// Texts that would end or break an R statement travel escaped; control
// characters in octal, which R and S both read.
TEST(RText, StringLiteralsEscapeWhatWouldEndOrBreakThem) {
  struct Case {
    std::string text;
    const char* literal;
  };
  const Case cases[] = {
      {"/tmp/a b/x.csv", R"("/tmp/a b/x.csv")"},
      {"a\"); q(\"no", R"("a\"); q(\"no")"},
      {"c:\\dir\nline\r\tend", R"("c:\\dir\nline\r\tend")"},
      {std::string("nul\0bel\a del\x7f", 13), R"("nul\000bel\007 del\177")"},
      {"\x1f", R"("\037")"},
      {"日本", "\"日本\""},
      {"", "\"\""},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::rStringLiteral(c.text), c.literal) << c.literal;
}
