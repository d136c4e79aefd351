#include <gtest/gtest.h>

#include "bnengine/files/TextCode.h"

using namespace bn::TextCode;

TEST(TextCodeTest, Utf8AndUtf16) {
  struct Case { char16_t unit; std::string utf8; };
  const std::vector<Case> cases = {
      {u'\x7F', "\x7F"}, {u'\x80', "\xC2\x80"}, {u'\u07FF', "\xDF\xBF"},
      {u'\u0800', "\xE0\xA0\x80"}, {u'\u3042', "\xE3\x81\x82"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf16ToUtf8(std::u16string(1, c.unit)), c.utf8);
    EXPECT_EQ(utf8ToUtf16(c.utf8), std::u16string(1, c.unit));
  }
  EXPECT_EQ(utf16ToUtf8(u""), "");
  EXPECT_EQ(utf8ToUtf16(""), u"");
  // A four-byte character is a surrogate pair and does not swallow what follows.
  EXPECT_EQ(utf8ToUtf16("\xF0\x9F\x98\x80x"), u"\U0001F600x");
  EXPECT_EQ(utf16ToUtf8(u"\U0001F600x"), "\xF0\x9F\x98\x80x");
  // A character cut off by the end of the input is dropped.
  EXPECT_EQ(utf8ToUtf16("a\xE3\x81"), u"a");
}

TEST(TextCodeTest, CodePage) {
  const std::string sjis = "\x82\xA0\x93\xFA\x96\x7B";  // あ日本 in code page 932
  EXPECT_EQ(multibyteToUtf16(sjis), u"あ日本");
  EXPECT_EQ(utf16ToMultibyte(u"あ日本"), sjis);
  EXPECT_EQ(multibyteToUtf8(sjis), "あ日本");
  EXPECT_EQ(utf8ToMultibyte("あ日本"), sjis);
  EXPECT_EQ(utf8ToMultibyteString("abc"), "abc");
  // Characters of code page 932 that plain Shift_JIS lacks or maps elsewhere.
  EXPECT_EQ(utf8ToMultibyte("①～"), "\x87\x40\x81\x60");
  EXPECT_EQ(multibyteToUtf8("\x87\x40\x81\x60"), "①～");
  // Half-width katakana are single bytes.
  EXPECT_EQ(utf8ToMultibyte("ｱ"), "\xB1");
  // A byte-order mark at the start is skipped, elsewhere converted.
  EXPECT_EQ(utf16ToMultibyte(u"\uFEFFa"), "a");
  EXPECT_EQ(utf16ToMultibyte(u"\uFFFEa"), "a");
  EXPECT_EQ(utf16ToMultibyte(u"a\uFEFF"), "a ");
  // No code-page form: one blank each.
  EXPECT_EQ(utf16ToMultibyte(u"a\u00E9b"), "a b");
  EXPECT_EQ(utf16ToMultibyte(u"\U0001F600"), " ");
  EXPECT_EQ(utf16ToMultibyte(u""), "");
  EXPECT_EQ(multibyteToUtf16(""), u"");
  // For XML content: a numeric character reference instead.
  EXPECT_EQ(utf8ToMultibyteXml("caf\xC3\xA9 \xF0\x9F\x98\x80 あ"), "caf&#233; &#128512; \x82\xA0");
}
