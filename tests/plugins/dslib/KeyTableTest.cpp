/*
 * Checks that KeyTable gives each distinct integer key a lasting entry number, counted from 0, and
 * returns the same number when the key comes again. The constructor takes the bytes for keys in
 * memory and the count of integers in a key. Keys beyond that area go to a temporary file that
 * lives as long as the table, and the slot table grows as keys are added.
 */
#include "plugins/dslib/KeyTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <map>
#include <vector>

#include "TestRoot.h"
#include "platform/ProgramFolders.h"

namespace fs = std::filesystem;
using dslib::KeyTable;
using namespace dslibtest;

TEST(KeyTable, EqualKeysShareTheirEntry) {
  KeyTable t(2000000, 2);
  // The order of the parts matters: {5,7} and {7,5} are two keys.
  int32_t a[2] = {5, 7}, b[2] = {7, 5}, c[2] = {5, 7};
  EXPECT_EQ(t.insert_key(a), 0);
  EXPECT_EQ(t.insert_key(b), 1);
  EXPECT_EQ(t.insert_key(c), 0);
  EXPECT_EQ(t.find_key(b), 1);
  int32_t d[2] = {1, 1};
  EXPECT_EQ(t.find_key(d), -1);
  EXPECT_EQ(t.key_count(), 2);
}

TEST(KeyTable, HashRules) {
  KeyTable t(400, 12);  // table size: next prime above 100
  EXPECT_EQ(t.table_size(), 103);
  int32_t k[12] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3};
  double s = 123456789123.0 / 1e7 * 0.610339887;
  EXPECT_EQ(t.primary_slot(k), static_cast<int64_t>(std::fabs(s - std::floor(s)) * 103));
  // The expected steps fit 256 minus the remainder of the first two parts' sum: 1 + 2 = 3 gives
  // 253. The remainder keeps its sign, so a negative sum gives a step above 256.
  EXPECT_EQ(t.probe_step(k), 256 - 3);
  int32_t neg[12] = {-200, -100};
  EXPECT_EQ(t.probe_step(neg), 256 + 44);  // (-300) % 256 = -44
  KeyTable one(400, 1);
  int32_t single[1] = {300};
  EXPECT_EQ(one.probe_step(single), 256 - 44);
}

TEST(KeyTable, RebuildKeepsEntryNumbersAndKeysBeyondTheAreaGoToTheFile) {
  KeyTable t(80, 2);  // 10 keys in memory, 23 slots at first
  EXPECT_EQ(t.table_size(), 23);
  std::map<std::pair<int, int>, int32_t> given;
  for (int i = 0; i < 500; ++i) {
    // The first part repeats after 37 rounds, but the second differs each time, so all 500 keys
    // are distinct.
    int32_t k[2] = {i % 37 - 18, -i * 13};
    int32_t e = t.insert_key(k);
    ASSERT_GE(e, 0);
    given[{k[0], k[1]}] = e;
  }
  EXPECT_GT(t.table_size(), 500);
  EXPECT_EQ(t.key_count(), 500);
  for (const auto& [key, entry] : given) {
    int32_t k[2] = {key.first, key.second};
    EXPECT_EQ(t.find_key(k), entry);
    EXPECT_EQ(t.insert_key(k), entry);
  }
  std::string file = t.key_file_path();
  ASSERT_FALSE(file.empty());
  EXPECT_EQ(file.rfind(tempDsDir() + "/bdt", 0), 0u);
  EXPECT_TRUE(file.ends_with(".tmp.bdt"));
  // The first 10 keys stay in memory alone; the other 490 take 8 bytes each.
  EXPECT_EQ(fs::file_size(file), (500u - 10) * 8);
}

TEST(KeyTable, KeyFileIsRemovedWithTheTable) {
  std::string file;
  {
    // The file exists from construction, before any key needs it.
    KeyTable t(8, 1);
    file = t.key_file_path();
    EXPECT_TRUE(fs::exists(file));
  }
  EXPECT_FALSE(fs::exists(file));
}

TEST(KeyTable, WithoutRootFolderOnlyTheMemoryAreaHoldsKeys) {
  const std::string root = platform::programRoot(), cmd = platform::programCommandFolder();
  // The folders are shared by the whole process, so they are put back at the end for the tests
  // that follow.
  platform::setProgramFolders("", "");
  {
    KeyTable t(12, 1);  // three keys
    EXPECT_TRUE(t.key_file_path().empty());
    for (int32_t k = 0; k < 3; ++k) EXPECT_EQ(t.insert_key(&k), k);
    int32_t more = 3;
    // The area of 12 bytes is full after three 4-byte keys. A new key is refused with -1, while a
    // known one is still found.
    EXPECT_EQ(t.insert_key(&more), -1);
    int32_t known = 1;
    EXPECT_EQ(t.insert_key(&known), 1);
  }
  platform::setProgramFolders(root, cmd);
}
