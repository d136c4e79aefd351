#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/Encoding.h"

using namespace platform;

TEST(Encoding, Cp932AndUtf8FilesReadTheSame) {
  const std::string utf8 = "ファイル拡張子＆ActiveX対応表\r\nデータ\r\n";
  const std::string sjis = utf8ToCp932(utf8);
  ASSERT_NE(sjis, utf8);
  EXPECT_FALSE(isValidUtf8(sjis));
  writeFileBytes("sjis.txt", sjis);
  writeFileBytes("utf8.txt", utf8);
  EXPECT_EQ(readTextFile("sjis.txt"), readTextFile("utf8.txt"));
  EXPECT_EQ(*readTextFile("sjis.txt"), utf8);
  EXPECT_EQ(cp932ToUtf8(sjis), utf8);
}

TEST(Encoding, WholeFileUtf8TestAcrossItsReadBlocks) {
  // Characters of 2, 3 and 4 bytes placed across the 1 MiB read block, and a
  // fault in a later block.
  for (const std::string ch : {"é", "日", "𠮷"}) {
    for (size_t before = (1u << 20) - 3; before <= (1u << 20); ++before) {
      std::string text(before, 'a');
      text += ch + "b";
      writeFileBytes("big.txt", text);
      EXPECT_TRUE(isValidUtf8File("big.txt")) << ch << " at " << before;
      text.erase(before + 1, 1);  // the character cut short
      writeFileBytes("big.txt", text);
      EXPECT_FALSE(isValidUtf8File("big.txt")) << ch << " at " << before;
    }
  }
  writeFileBytes("big.txt", std::string(3u << 20, 'a') + utf8ToCp932("データ"));
  EXPECT_FALSE(isValidUtf8File("big.txt"));
  writeFileBytes("big.txt", "");
  EXPECT_TRUE(isValidUtf8File("big.txt"));
  EXPECT_FALSE(isValidUtf8File("no-such-file.txt"));
}

// Characters of every length at every place of the eight-byte words the
// ASCII runs are taken in, among ASCII before and after: whole ones pass,
// one cut short, overlong or a lone continuation byte fails.
TEST(Encoding, Utf8TestAtEveryPlaceOfAWord) {
  for (const std::string ch : {"é", "値", "𠮷"}) {
    for (size_t before = 0; before < 24; ++before) {
      for (size_t after : {0, 1, 7, 8, 9, 40}) {
        const std::string a(before, 'a'), b(after, 'b');
        EXPECT_TRUE(isValidUtf8(a + ch + b + ch + a)) << ch << " " << before << " " << after;
        EXPECT_FALSE(isValidUtf8(a + ch.substr(0, ch.size() - 1) + b + ch)) << ch << " " << before << " " << after;
        EXPECT_FALSE(isValidUtf8(a + ch + b + ch.substr(1))) << ch << " " << before << " " << after;
        EXPECT_FALSE(isValidUtf8(a + "\xC0\xAF" + b)) << before << " " << after;
      }
    }
  }
}

TEST(Encoding, ByteOrderMarkIsDropped) {
  EXPECT_EQ(decodeText("\xEF\xBB\xBF" "abc"), "abc");
}

// Bytes given up decode as a view of them does: the mark dropped, CP932 taken
// where they are not UTF-8.
TEST(Encoding, OwnedBytesDecodeAsTheirView) {
  for (const std::string& bytes : {std::string(""), std::string("\xEF\xBB\xBF"), std::string("\xEF\xBB"),
                                  std::string("\xEF\xBB\xBF" "abc"), utf8ToCp932("データ"),
                                  "\xEF\xBB\xBF" + utf8ToCp932("データ"), std::string("a\0b", 3)})
    EXPECT_EQ(decodeOwnedText(std::string(bytes)), decodeText(bytes)) << bytes;
}

// A file is read whole: empty, holding NULs, larger than one read, or of a
// size the file system does not tell (the process's status).
TEST(Encoding, FileBytesAreReadWhole) {
  std::string big(3u << 20, 'x');
  big[12345] = '\0';
  big.back() = 'z';
  for (const std::string& bytes : {std::string(), std::string("a\0b\r\n", 5), big}) {
    writeFileBytes("whole.bin", bytes);
    EXPECT_EQ(readFileBytes("whole.bin"), bytes) << bytes.size();
  }
  const auto status = readFileBytes("/proc/self/status");
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(status->rfind("Name:", 0), 0u);
  EXPECT_NE(status->find("\nPid:"), std::string::npos);
  EXPECT_FALSE(readFileBytes("no-such-file.bin").has_value());
}

TEST(Encoding, SplitLinesAcceptsEveryLineEnd) {
  struct Case { std::string text; std::vector<std::string> lines; } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb", {"a", "b"}},
      {"a\r\n\r\nb\n", {"a", "", "b"}},
      {"a\rb", {"a", "b"}},
      {"", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(splitLines(c.text), c.lines) << c.text;
}

TEST(Encoding, WritesUtf8WithTheGivenLineEnds) {
  ASSERT_TRUE(writeTextLines("out.txt", {"データ", "x"}));
  EXPECT_EQ(*readFileBytes("out.txt"), "データ\r\nx\r\n");
  ASSERT_TRUE(writeTextLines("out2.txt", {"a"}, "\n"));
  EXPECT_EQ(*readFileBytes("out2.txt"), "a\n");
  EXPECT_FALSE(readTextFile("no-such-file.txt").has_value());
}

// A regular file is read whole, an empty one as nothing; a folder (whose
// size the system may give as huge) as a stream that holds nothing.
TEST(Encoding, ReadsFileBytesOfEveryKindOfPath) {
  const std::string big(3 << 20, 'x');
  std::ofstream("big.bin", std::ios::binary) << big << "end";
  std::ofstream("empty.bin", std::ios::binary).flush();
  std::filesystem::create_directories("a-folder");
  EXPECT_EQ(*readFileBytes("big.bin"), big + "end");
  EXPECT_EQ(*readFileBytes("empty.bin"), "");
  EXPECT_EQ(readFileBytes("a-folder").value_or("none"), "");
  EXPECT_FALSE(readFileBytes("no-such-file.bin").has_value());
  std::filesystem::remove("big.bin");
}

TEST(Encoding, Trims) {
  EXPECT_EQ(trimBlanks("  a b \t "), "a b \t");
  EXPECT_EQ(trimSpace(" \t a b \t "), "a b");
}

TEST(Encoding, ShortTextsAndTheLastBytesOfLongerOnesAreCheckedByteByByte) {
  struct Case {
    std::string text;
    bool valid;
  };
  // Under eight bytes, and the tail after whole eight-byte words.
  const Case cases[] = {
      {"", true},
      {"00123", true},
      {"ab\xff", false},
      {"a\xc3\xa9", true},
      {"abc\xe3\x81", false},
      {"\x80", false},
      {"abcdefgh\xe3\x81\x82", true},
      {"abcdefgh" "12\xc0\xaf", false},
      {"abcdefghijklmnopqrstuvwxyz01234567" "\xed\xa0\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}
