// kbxHashPlug loaded from the command folder as outside callers load it.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "tests/plugins/dslib/TestRoot.h"
#include "PluginHarness.h"

namespace {

// The exports used here, filled by api(). No call takes a table: the plugin keeps one current
// table, each make call replaces it, and the others work on it until close. The arrays handed out
// by allContents and allFull belong to the caller, who frees them.
struct Api {
  void* (*makeStr)(const char*, const int32_t*);
  void* (*makeStrList)(const char**, int32_t, const int32_t*);
  void* (*makeLng)(const int32_t*, int32_t, const int32_t*);
  void* (*makeDs)(dslib::DataSheet*, int32_t, const int32_t*);
  void* (*makeFromBin)(const char*);
  void* (*addStr)(const char*, int32_t);
  void* (*setStr)(const char*, int32_t);
  void* (*addLng)(int32_t, int32_t);
  void (*removeStr)(const char*, int32_t*);
  void (*removeLng)(int32_t, int32_t*);
  void (*searchStr)(const char**, int32_t, uint8_t*, int32_t*);
  void (*searchLng)(const int32_t*, int32_t, uint8_t*, int32_t*);
  void (*allContents)(int32_t*, int32_t**);
  void (*allFull)(int32_t*, int32_t**, char***, int32_t**);
  void (*dump)(const char*);
  void (*close)();
};

// Takes the target by reference so that F follows from the member's declared type. ASSERT needs a
// void function, so the pointer is not returned.
template <typename F>
void bind(void* lib, F& f, const char* name) {
  f = reinterpret_cast<F>(::dlsym(lib, name));
  ASSERT_NE(f, nullptr) << name;
}

// Loads the plugin on first use and keeps it for the rest of the process. All tests therefore
// share one plugin and its current table, which is why each test makes its own table first and
// closes it at the end.
const Api& api() {
  static Api a = [] {
    Api x{};
    std::string path = std::string(KBX_BUILD_ROOT) + "/Cmd/kbxHashPlug.so";
    void* lib = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(lib, nullptr) << ::dlerror();
    bind(lib, x.makeStr, "makeHashTableStr");
    bind(lib, x.makeStrList, "makeHashTableStrList");
    bind(lib, x.makeLng, "makeHashTableLng");
    bind(lib, x.makeDs, "makeHashTableDs");
    bind(lib, x.makeFromBin, "makeHashTableFromBinFile");
    bind(lib, x.addStr, "addOneStr");
    bind(lib, x.setStr, "setContentStr");
    bind(lib, x.addLng, "addOneLng");
    bind(lib, x.removeStr, "removeOneStr");
    bind(lib, x.removeLng, "removeOneLng");
    bind(lib, x.searchStr, "searchStrList");
    bind(lib, x.searchLng, "searchLng");
    bind(lib, x.allContents, "getAllValidContents");
    bind(lib, x.allFull, "getAllValidFullContents");
    bind(lib, x.dump, "dumpToRestartFile");
    bind(lib, x.close, "close");
    return x;
  }();
  return a;
}

std::string path(const std::string& name) { return dslibtest::rootDir() + "/" + name; }

// The plugin has no export here that tells its bucket count, so it is read from the first four
// bytes of a restart file.
int32_t bucketsInDump() {
  std::string file = path("buckets.bin");
  api().dump(file.c_str());
  std::string bytes = dslibtest::readAll(file);
  int32_t b = 0;
  std::memcpy(&b, bytes.data(), 4);
  return b;
}

// text tells the kinds of key apart: an empty text key is "" with intKey 0, while an integer key
// shows "<int>" and its value.
struct Entry {
  int32_t content;
  std::string text;  // "<int>" for an integer key
  int32_t intKey;
  bool operator==(const Entry&) const = default;
};

// Lists the table in bucket order and frees what the plugin allocated: each text, then the three
// arrays. An integer key has a null text, which free accepts.
std::vector<Entry> entries() {
  int32_t n = 0;
  int32_t *contents = nullptr, *ints = nullptr;
  char** texts = nullptr;
  api().allFull(&n, &contents, &texts, &ints);
  std::vector<Entry> list;
  for (int32_t i = 0; i < n; ++i) {
    list.push_back({contents[i], texts[i] ? texts[i] : "<int>", ints[i]});
    std::free(texts[i]);
  }
  std::free(contents);
  std::free(texts);
  std::free(ints);
  return list;
}

int32_t lookup(const char* key, bool* found = nullptr) {
  // 9 is neither answer, so a flag the plugin left untouched counts as not found. A caller that
  // must tell a stored -1 from a missing key asks for found.
  uint8_t flag = 9;
  int32_t content = -1;
  api().searchStr(&key, 1, &flag, &content);
  if (found) *found = flag == 1;
  return flag == 1 ? content : -1;
}

TEST(HashPlug, OneKeyStartsWithSixBucketsAndDoublesAtTheFifth) {
  api().makeStr("k0", nullptr);
  // One key gives 2 x floor(1.5 x (1 + 1)) = 6 buckets. The limit is three quarters of that, 4.5,
  // so the fifth entry doubles the table to 12. The lookups afterwards prove that the entries
  // moved along.
  EXPECT_EQ(bucketsInDump(), 6);
  const char* more[] = {"k1", "k2", "k3"};
  for (const char* k : more) api().addStr(k, 1);
  EXPECT_EQ(bucketsInDump(), 6);  // 4 entries: 4 <= 4.5
  api().addStr("k4", 1);
  EXPECT_EQ(bucketsInDump(), 12);
  for (const char* k : {"k0", "k1", "k2", "k3", "k4"}) {
    bool found = false;
    lookup(k, &found);
    EXPECT_TRUE(found) << k;
  }
  api().close();
}

TEST(HashPlug, CommaTextSplitsAtEveryComma) {
  const int32_t contents[] = {10, 20, 30};
  // Two commas in a row enclose an empty key, which takes its own content, 20. In the same way the
  // empty text further down is one empty key, not an empty table, and without contents it gets 0.
  api().makeStr("a,,b", contents);
  auto list = entries();
  ASSERT_EQ(list.size(), 3u);
  std::map<std::string, int32_t> byKey;
  for (const auto& e : list) byKey[e.text] = e.content;
  EXPECT_EQ(byKey, (std::map<std::string, int32_t>{{"a", 10}, {"", 20}, {"b", 30}}));
  int32_t count = 0;
  int32_t* contents3 = nullptr;
  api().allContents(&count, &contents3);
  ASSERT_EQ(count, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(contents3[i], list[i].content);  // the same bucket order
  std::free(contents3);
  api().makeStr("", nullptr);
  list = entries();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0], (Entry{0, "", 0}));
  api().close();
}

// The restart file's bucket records: bucket index -> chain length.
std::map<int32_t, int32_t> chains(const std::string& file) {
  // The file starts with the bucket count and the entry count, 4 bytes each. A record is the
  // bucket index, the chain length and the entries: 4 bytes of content, a kind byte, then a 4-byte
  // integer for kind 1 or a text closed by a zero byte.
  std::string b = dslibtest::readAll(file);
  std::map<int32_t, int32_t> out;
  int32_t n = 0, met = 0;
  std::memcpy(&n, b.data() + 4, 4);
  size_t pos = 8;
  // The loop ends by entries met, not by buckets, because the file gives no number of records.
  while (met < n) {
    int32_t bucket = 0, length = 0;
    std::memcpy(&bucket, b.data() + pos, 4);
    std::memcpy(&length, b.data() + pos + 4, 4);
    pos += 8;
    out[bucket] = length;
    for (int32_t i = 0; i < length; ++i, ++met) {
      pos += 4;
      if (b[pos++] == 1) pos += 4;
      else pos = b.find('\0', pos) + 1;
    }
  }
  return out;
}

TEST(HashPlug, AddKeepsSetOverwritesAndBlanksOnlyShareABucket) {
  const char* keys[] = {"a b", "x"};
  const int32_t contents[] = {1, 2};
  api().makeStrList(keys, 2, contents);
  // addOneStr leaves a key that is already there with its old content, while setContentStr
  // overwrites it, or adds the key if it is new.
  api().addStr("a b", 99);
  EXPECT_EQ(lookup("a b"), 1);
  api().setStr("a b", 99);
  EXPECT_EQ(lookup("a b"), 99);
  api().setStr("new", 5);
  EXPECT_EQ(lookup("new"), 5);
  // "ab" hashes like "a b" but is another key.
  const char* pair[] = {"a b", "ab"};
  api().makeStrList(pair, 2, nullptr);
  api().dump(path("pair.bin").c_str());
  // Two entries in one record mean one shared bucket. The steps below check that the comparison
  // within the chain still uses the full text: setting "ab" leaves "a b" at 0.
  EXPECT_EQ(chains(path("pair.bin")).size(), 1u);
  bool found = false;
  api().setStr("ab", 7);
  EXPECT_EQ(lookup("ab"), 7);
  EXPECT_EQ(lookup("a b", &found), 0);
  EXPECT_TRUE(found);
  api().close();
}

TEST(HashPlug, RemoveTakesTheEntryWithTheContentAsked) {
  // The same integer key three times; a new entry goes to the chain's head.
  const int32_t keys[] = {7, 7, 7, 8};
  // The chain for 7 is 3, 2, 1, as later entries stand in front. Asking for 2 leaves 3, 1. Asking
  // for 9 runs through to 1 and only reports it: the count stays at 3. Without an address the
  // first, 3, goes, so 1 and 4 are left. The cases build on one another, so their order matters.
  const int32_t contents[] = {1, 2, 3, 4};
  api().makeLng(keys, 4, contents);
  struct Case {
    int32_t key;
    bool withAddress;
    int32_t asked, expectedBack;
    size_t entriesAfter;
  } cases[] = {
      {7, true, 2, 2, 3},   // the entry holding 2 goes
      {7, true, 9, 1, 3},   // none holds 9: the last one of the key met (content 1)
      {7, false, 0, 0, 2},  // no address: the first of the key (content 3) goes
      {5, true, 4, 0, 2},   // absent key: 0
  };
  for (const auto& c : cases) {
    // The address works both ways: it carries the content asked for and receives the one met, or 0
    // for an absent key.
    int32_t value = c.asked;
    api().removeLng(c.key, c.withAddress ? &value : nullptr);
    if (c.withAddress) EXPECT_EQ(value, c.expectedBack) << c.key << "/" << c.asked;
    EXPECT_EQ(entries().size(), c.entriesAfter) << c.key << "/" << c.asked;
  }
  auto left = entries();
  std::vector<int32_t> contentsLeft;
  for (const auto& e : left) contentsLeft.push_back(e.content);
  std::sort(contentsLeft.begin(), contentsLeft.end());
  EXPECT_EQ(contentsLeft, (std::vector<int32_t>{1, 4}));
  const int32_t probe[] = {7, 8, 9};
  // 5 is no valid answer, so both the 1s and the 0 must have been written by the plugin.
  uint8_t flags[3] = {5, 5, 5};
  int32_t found[3] = {-1, -1, -1};
  api().searchLng(probe, 3, flags, found);
  EXPECT_EQ(std::vector<int>(flags, flags + 3), (std::vector<int>{1, 1, 0}));
  EXPECT_EQ(found[0], 1);
  EXPECT_EQ(found[1], 4);
  api().close();
}

TEST(HashPlug, RestartFileAfterRemovalsKeepsBucketsAndPositions) {
  std::vector<std::string> keys;
  // Keys 30 to 39 repeat the numbers of keys 0 to 9 with a different count of blanks: 0 gives
  // "key0", 30 gives "key0" and two blanks. All 40 are thus distinct keys, some differing only in
  // blanks.
  for (int i = 0; i < 40; ++i) keys.push_back("key" + std::to_string(i % 30) + std::string(i % 7, ' '));
  keys.push_back(std::string(45, 'L') + "long text over thirty bytes");
  std::vector<const char*> pointers;
  for (const auto& k : keys) pointers.push_back(k.c_str());
  std::vector<int32_t> contents(keys.size());
  for (size_t i = 0; i < contents.size(); ++i) contents[i] = static_cast<int32_t>(i * 3);
  api().makeStrList(pointers.data(), static_cast<int32_t>(pointers.size()), contents.data());
  // 41 + 10 = 51 entries stay below three quarters of 126 buckets, so the table does not grow. The
  // removals then take 14 texts and one integer, leaving gaps in the chains for the restart file
  // to reproduce.
  for (int i = 0; i < 10; ++i) api().addLng(i * 1000 - 4000, i);
  for (int i = 0; i < 40; i += 3) api().removeStr(pointers[i], nullptr);
  api().removeLng(-4000, nullptr);
  const auto before = entries();
  const std::string first = path("restart1.bin"), second = path("restart2.bin");
  api().dump(first.c_str());
  api().close();

  api().makeFromBin(first.c_str());
  EXPECT_EQ(entries(), before);  // same order: same buckets and chain positions
  api().dump(second.c_str());
  EXPECT_EQ(dslibtest::readAll(second), dslibtest::readAll(first));
  int32_t b = 0;
  std::memcpy(&b, dslibtest::readAll(second).data(), 4);
  EXPECT_EQ(b, 126);  // made for 41 keys: 2 x floor(1.5 x 42), not shrunk by removals
  // The table read back still finds and grows.
  EXPECT_EQ(lookup(keys[1].c_str()), 3);
  api().close();
}

TEST(HashPlug, DataSheetColumnsFillTheTable) {
  auto* sheet = plugintest::makeSheet({"s", "n", "r"}, {1, 2, 3},
                                      {{"x", "5", "1.5"}, {"y", "6", "2"}, {"x", "5", "3"}});
  const int32_t contents[] = {100, 200, 300};
  // Contents follow the distinct texts, not the rows: y is the second text and gets 200, and the
  // third content goes unused. The integer column below takes each row, so the repeated 5 makes
  // two entries.
  api().makeDs(sheet, 0, contents);  // the string list: x, y
  EXPECT_EQ(lookup("x"), 100);
  EXPECT_EQ(lookup("y"), 200);
  EXPECT_EQ(entries().size(), 2u);
  api().makeDs(sheet, 1, contents);  // every row
  EXPECT_EQ(entries().size(), 3u);
  api().makeDs(sheet, 2, contents);  // a real column gives an empty table
  EXPECT_EQ(entries().size(), 0u);
  api().close();
  delete sheet;
}

// A restart file that cannot be trusted ends the process like a missing one.
TEST(HashPlugDeathTest, BadRestartFilesEndTheProcessWithTheMessage) {
  // In this style the child runs the program again and repeats this test up to the statement that
  // must end it. The good file and the damaged ones are therefore written anew in the child.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const int32_t keys[] = {1, 2, 3};
  api().makeLng(keys, 3, nullptr);
  const std::string good = path("good.bin");
  api().dump(good.c_str());
  api().close();
  const std::string bytes = dslibtest::readAll(good);
  // Each case damages one thing. Byte 8 begins the first bucket index, and 127 is beyond the 12
  // buckets made for three keys. Byte 4 begins the entry count, which becomes 112. Byte 20 is the
  // first entry's kind, where 7 is unknown; set to 0 it announces a text, and the cut after byte
  // 21 leaves that text without its closing zero.
  struct Case {
    const char* name;
    std::string content;
  } cases[] = {
      {"short.bin", bytes.substr(0, bytes.size() - 3)},
      {"header.bin", bytes.substr(0, 6)},
      {"bucket.bin", [&] { std::string b = bytes; b[8] = 0x7f; return b; }()},
      {"count.bin", [&] { std::string b = bytes; b[4] = 0x70; return b; }()},
      {"kind.bin", [&] { std::string b = bytes; b[20] = 7; return b; }()},
      {"text.bin", [&] { std::string b = bytes; b[20] = 0; return b.substr(0, 22); }()},
      // The second chain written into the first chain's bucket again.
      {"twice.bin",
       [&] {
         std::string b = bytes;
         int32_t length = 0;
         std::memcpy(&length, b.data() + 12, 4);
         // The first record is 8 bytes of file header, 8 of bucket and length, then the entries.
         // With one entry the second record starts at 16 + 9 = 25.
         const size_t second = 16 + static_cast<size_t>(length) * 9;  // integer entries take 9 bytes
         b.replace(second, 4, b.substr(8, 4));
         return b;
       }()},
  };
  for (const auto& c : cases) {
    std::string file = path(c.name);
    dslibtest::writeAll(file, c.content);
    EXPECT_EXIT(api().makeFromBin(file.c_str()), ::testing::ExitedWithCode(1),
                "HashTablePure.*HashTable:binFileName=.*" + std::string(c.name) + " が壊れています")
        << c.name;
  }
  // A missing file ends the process too, but with its own message, so a damaged file is not
  // mistaken for an absent one.
  EXPECT_EXIT(api().makeFromBin(path("none.bin").c_str()), ::testing::ExitedWithCode(1),
              "HashTable:binFileName=.*none.bin が見つかりません");
}

// A key of the data sheet that cannot be read ends the process with its
// place, as a damaged restart file does: never a table holding "" for it.
TEST(HashPlugDeathTest, AKeyThatCannotBeReadEndsTheProcessNamingIt) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  std::unique_ptr<dslib::DataSheet> sheet(plugintest::sheetWithUnreadableTexts());
  EXPECT_EXIT(api().makeDs(sheet.get(), 0, nullptr), ::testing::ExitedWithCode(1),
              "HashTablePure.*HashTable:データシートの列「t」の2番目の値を読めません。");
  // The process ended above was a child, so the plugin here is unharmed, and another column of the
  // same sheet still fills the table.
  api().makeDs(sheet.get(), 1, nullptr);  // its integers read
  EXPECT_EQ(entries().size(), 3u);
  api().close();
}

}  // namespace
