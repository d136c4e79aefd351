/*
 * Exercises a registry kept in text files, one file per hive, named through setHiveFile. Some
 * tests write the file by hand and read it through the registry functions, which pins the file
 * format; others create, change and delete keys through the functions alone. Lookups are expected
 * to ignore case, and a failed read shows as an empty result, not an exception.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/Registry.h"

using namespace platform::registry;
namespace fs = std::filesystem;

namespace {
const char* kInfo = "Software\\Quillon\\Kobix Studio\\INFO";

class RegistryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A file left by an earlier test would bring its keys along; the failure test counts on there
    // being no file at first.
    fs::remove("hklm.reg");
    setHiveFile(Hive::LocalMachine, fs::absolute("hklm.reg").string());
  }
  void TearDown() override { setHiveFile(Hive::LocalMachine, ""); }
};
}  // namespace

TEST_F(RegistryTest, RootDirIsReadFromTheInfoKey) {
  platform::writeTextLines("hklm.reg", {"[Software\\Quillon\\Kobix Studio\\INFO]",
                                         "\"ROOTDIR\"=\"/opt/kbx\""});
  EXPECT_EQ(readString(Hive::LocalMachine, kInfo, "ROOTDIR"), "/opt/kbx");
  // Key and value names match without regard to case, as on Windows.
  EXPECT_EQ(readString(Hive::LocalMachine, "software\\quillon\\kobix studio\\info", "rootdir"),
            "/opt/kbx");
}

TEST_F(RegistryTest, ReadFailsWhereTheWindowsReadFails) {
  // Missing file, missing key, missing value, empty value, number value.
  EXPECT_FALSE(Key::open(Hive::LocalMachine, kInfo));
  // The hive has already been looked up while its file was missing, so the reads below also
  // require that a file written afterwards is noticed.
  platform::writeTextLines("hklm.reg", {"[Software\\Quillon\\Kobix Studio\\RUNTIME]",
                                         "\"ROOTDIR\"=\"/x\"",
                                         "[Software\\Quillon\\ZELTO\\INFO]",
                                         "\"OTHER\"=\"/x\"",
                                         "[Software\\Quillon\\Kobix Studio Client\\INFO]",
                                         "\"ROOTDIR\"=\"\"",
                                         "[Software\\Quillon\\Num]",
                                         "\"ROOTDIR\"=dword:0000002a"});
  // The file now exists and holds keys that resemble kInfo in parts of their path, but a key must
  // match in full.
  EXPECT_FALSE(Key::open(Hive::LocalMachine, kInfo));
  EXPECT_FALSE(readString(Hive::LocalMachine, kInfo, "ROOTDIR"));
  EXPECT_FALSE(readString(Hive::LocalMachine, "Software\\Quillon\\ZELTO\\INFO", "ROOTDIR"));
  EXPECT_FALSE(readString(Hive::LocalMachine, "Software\\Quillon\\Kobix Studio Client\\INFO",
                          "ROOTDIR"));
  EXPECT_FALSE(readString(Hive::LocalMachine, "Software\\Quillon\\Num", "ROOTDIR"));
  // The value is there, though readString refuses it for not being text; query gives it with its
  // type. The digits after dword: are hexadecimal, so 2a is 2 * 16 + 10 = 42.
  auto num = Key::open(Hive::LocalMachine, "Software\\Quillon\\Num")->query("ROOTDIR");
  ASSERT_TRUE(num);
  EXPECT_EQ(num->dword, 42u);
}

TEST_F(RegistryTest, CreateWriteAndDelete) {
  auto k = Key::create(Hive::LocalMachine, "A\\B\\C");
  ASSERT_TRUE(k);
  // Quotes and backslashes are also the file format's own marks, so this text must survive
  // escaping and reading back.
  EXPECT_TRUE(k->setString("name", "値 \"quoted\" \\ back"));
  EXPECT_TRUE(k->setDWord("n", 7));
  EXPECT_TRUE(Key::open(Hive::LocalMachine, "A\\B"));  // parents exist
  EXPECT_EQ(Key::open(Hive::LocalMachine, "a\\b\\c")->query("NAME")->str,
            "値 \"quoted\" \\ back");
  // Names come back as the last path part alone, not as "A\\B\\C".
  EXPECT_EQ(Key::open(Hive::LocalMachine, "A\\B")->subKeyNames(),
            std::vector<std::string>{"C"});
  EXPECT_TRUE(k->deleteValue("name"));
  EXPECT_FALSE(k->query("name"));
  // Deleting a key takes its subkeys with it, here C, while the parent A stays.
  EXPECT_TRUE(deleteKey(Hive::LocalMachine, "A\\B"));
  EXPECT_FALSE(Key::open(Hive::LocalMachine, "A\\B\\C"));
  EXPECT_TRUE(Key::open(Hive::LocalMachine, "A"));
}

TEST_F(RegistryTest, PerUserSettings) {
  // The fixture looks after the LocalMachine hive only, so this test clears and sets the per-user
  // file itself; without the removal, 1500 from an earlier run would be read instead of the
  // default.
  fs::remove("hkcu.reg");
  setHiveFile(Hive::CurrentUser, fs::absolute("hkcu.reg").string());
  EXPECT_EQ(getSetting("Kobix Studio", "Settings", "MessageHeight", "1000"), "1000");
  saveSetting("Kobix Studio", "Settings", "MessageHeight", "1500");
  EXPECT_EQ(getSetting("Kobix Studio", "Settings", "MessageHeight", "1000"), "1500");
  setHiveFile(Hive::CurrentUser, "");
}
