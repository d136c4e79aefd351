/*
 * Checks INI reading and writing through the profile functions on files in the working directory.
 * The first test reads a file laid down whole; the second builds its file up by successive
 * writeString calls, so each expectation there rests on the writes before it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/Profile.h"

using namespace platform::profile;

TEST(Profile, ReadsWithDefaultsAndBufferSize) {
  platform::writeTextLines("a.ini", {"[Main]", "Key = \"value here\"", "n=42abc",
                                     "[Other]", "Key=other"});
  EXPECT_EQ(getString("main", "key", "def", "a.ini"), "value here");
  EXPECT_EQ(getString("Main", "missing", "def", "a.ini"), "def");
  EXPECT_EQ(getString("Nope", "Key", "def", "a.ini"), "def");
  EXPECT_EQ(getString("Main", "Key", "def", "missing.ini"), "def");
  // The size counts one place for a terminator, so 6 leaves five characters of "value here".
  EXPECT_EQ(getString("Main", "Key", "", "a.ini", 6), "value");
  EXPECT_EQ(getInt("Main", "n", -1, "a.ini"), 42);
  EXPECT_EQ(getInt("Main", "x", -1, "a.ini"), -1);
  EXPECT_EQ(sectionNames("a.ini"), (std::vector<std::string>{"Main", "Other"}));
  EXPECT_EQ(keyNames("Main", "a.ini"), (std::vector<std::string>{"Key", "n"}));
}

TEST(Profile, WritesCreatesAndDeletes) {
  std::filesystem::remove("w.ini");
  ASSERT_TRUE(writeString("S1", "a", "1", "w.ini"));
  ASSERT_TRUE(writeString("S1", "b", "2", "w.ini"));
  ASSERT_TRUE(writeString("S2", "a", "3", "w.ini"));
  // Matches the existing section and key despite the case, so 1 becomes 10 and the first spelling
  // "a" stays.
  ASSERT_TRUE(writeString("s1", "A", "10", "w.ini"));
  EXPECT_EQ(getString("S1", "a", "", "w.ini"), "10");
  EXPECT_EQ(keyNames("S1", "w.ini"), (std::vector<std::string>{"a", "b"}));
  ASSERT_TRUE(writeString("S1", "b", std::nullopt, "w.ini"));
  EXPECT_EQ(getString("S1", "b", "gone", "w.ini"), "gone");
  // Without a key the whole section goes, not just one entry.
  ASSERT_TRUE(writeString("S1", std::nullopt, std::nullopt, "w.ini"));
  EXPECT_EQ(sectionNames("w.ini"), std::vector<std::string>{"S2"});
  EXPECT_EQ(getString("S2", "a", "", "w.ini"), "3");
}
