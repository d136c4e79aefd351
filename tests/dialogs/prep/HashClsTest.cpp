// The dialogs' table of distinct texts: sizes, counts, unique names, growth.
#include <gtest/gtest.h>

#include "dialogs/prep/HashCls.h"

TEST(HashCls, SizesAreTheNextPrimeAbove) {
  for (auto [m, size] : {std::pair{10, 13}, {2, 5}, {11, 13}}) {
    HashCls table;
    int32_t given = m;
    table.hash(given);
    EXPECT_EQ(given, size) << m;
    EXPECT_EQ(table.table_size(), size) << m;
    EXPECT_EQ(table.get_total_element(), 0);
  }
}

TEST(HashCls, CountsTypesAndUniqueNames) {
  HashCls table;
  int32_t m = 10;
  table.hash(m);
  table.add_element_type("ID", 2);
  table.add_element_type("名前", 1);
  table.add_element_type("ID", 3);  // an existing text keeps its first type
  EXPECT_EQ(table.get_total_element(), 2);
  EXPECT_EQ(table.get_element_num(0), 2);
  EXPECT_EQ(table.get_element_num(1), 1);
  EXPECT_EQ(table.get_element_type(0), 2);
  EXPECT_EQ(table.ret_element_num("名前"), 1);
  EXPECT_EQ(table.ret_element_num("id"), -1);  // case-sensitive
  EXPECT_EQ(table.add_element2("X"), "X");
  table.add_element("ID0");
  EXPECT_EQ(table.add_element2("ID"), "ID1");
  EXPECT_EQ(table.add_element2("ID"), "ID2");
}

TEST(HashCls, EleventhElementRebuildsTo29Slots) {
  HashCls table;
  int32_t m = 10;
  table.hash(m);
  for (int i = 0; i < 10; ++i) {
    for (int k = 0; k <= i % 3; ++k) table.add_element_type("列" + std::to_string(i), static_cast<int16_t>(i % 3 + 1));
  }
  EXPECT_EQ(table.table_size(), 13);
  table.add_element("列10");
  EXPECT_EQ(table.table_size(), 29);
  ASSERT_EQ(table.get_total_element(), 11);
  for (int i = 0; i < 10; ++i) {
    const std::string name = "列" + std::to_string(i);
    EXPECT_EQ(table.get_element(i), name);
    EXPECT_EQ(table.ret_element_num(name), i);
    EXPECT_EQ(table.get_element_num(i), i % 3 + 1);
    EXPECT_EQ(table.get_element_type(i), i % 3 + 1);
  }
}

TEST(HashCls, ProbeStepOfShortAndLongTexts) {
  // Two characters: the first alone ('A' = 65); three: the first plus the
  // second modulo 256.
  EXPECT_EQ(HashCls::probeStep("AB", 13), (256 - 65) % 13);
  EXPECT_EQ(HashCls::probeStep("ABC", 13), (256 - (65 + 66)) % 13);
  EXPECT_EQ(HashCls::probeStep("", 13), 256 % 13);
  // The first probe lies in the lower half of the table.
  for (const std::string text : {"a", "売上高", "a_very_long_column_name_of_many_characters"})
    EXPECT_LE(HashCls::primarySlot(text, 101), 51) << text;
}
