// Existence checks, quiet removal of work files, and the name and folder
// parts of native and Windows-form paths.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/Paths.h"

namespace fs = std::filesystem;

namespace {

class PathsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::path(KBX_TEST_WORK_DIR) / "paths";
    fs::remove_all(dir);
    fs::create_directories(dir / "folder");
    std::ofstream(dir / "file.txt") << "x";
    fs::create_symlink(dir / "file.txt", dir / "link");
    fs::create_symlink(dir / "gone.txt", dir / "dangling");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir, ec);
  }
  std::string at(const char* name) const { return (dir / name).string(); }
  fs::path dir;
};

TEST_F(PathsTest, EachCheckSaysWhatItNames) {
  struct Case {
    const char* name;  // "" stands for the empty path
    bool file, folder, path, entry;
  };
  const Case cases[] = {
      {"file.txt", true, false, true, true},  {"folder", false, true, true, true},
      {"link", true, false, true, true},       // a link to a file is followed
      {"dangling", false, false, false, true},  // only entryExists sees the link itself
      {"missing", false, false, false, false}, {"", false, false, false, false},
  };
  for (const Case& c : cases) {
    const std::string p = *c.name ? at(c.name) : std::string();
    SCOPED_TRACE(p);
    EXPECT_EQ(platform::fileExists(p), c.file);
    EXPECT_EQ(platform::folderExists(p), c.folder);
    EXPECT_EQ(platform::pathExists(p), c.path);
    EXPECT_EQ(platform::entryExists(p), c.entry);
  }
}

TEST_F(PathsTest, QuietRemovalTakesFilesLinksAndEmptyFoldersAndSaysWhatIsLeft) {
  fs::create_directories(dir / "full" / "inner");
  for (const char* name : {"file.txt", "dangling", "folder", "missing"}) {
    EXPECT_TRUE(platform::removeQuietly(at(name))) << name;
    EXPECT_FALSE(platform::entryExists(at(name))) << name;
  }
  EXPECT_TRUE(platform::removeQuietly(""));
  // A folder with entries stays, and the answer says so.
  EXPECT_FALSE(platform::removeQuietly(at("full")));
  EXPECT_TRUE(platform::folderExists(at("full")));
}

TEST_F(PathsTest, ReadOnlyFilesGoAndAFolderThatCannotBeWrittenKeepsItsFiles) {
  const std::string kept = at("kept.txt"), gone = at("gone-ro.txt");
  std::ofstream(kept) << "x";
  std::ofstream(gone) << "x";
  fs::permissions(kept, fs::perms::owner_write, fs::perm_options::remove);
  fs::permissions(gone, fs::perms::owner_write, fs::perm_options::remove);
  EXPECT_TRUE(platform::removeQuietlyEvenReadOnly(gone));
  EXPECT_FALSE(platform::entryExists(gone));
  // In a folder that cannot be written nothing can be removed: both say so.
  fs::permissions(dir, fs::perms::owner_write, fs::perm_options::remove);
  if (::access(dir.c_str(), W_OK) == 0) GTEST_SKIP() << "running with rights that ignore the folder's mode";
  EXPECT_FALSE(platform::removeQuietly(kept));
  EXPECT_FALSE(platform::removeQuietlyEvenReadOnly(kept));
  EXPECT_TRUE(platform::fileExists(kept));
}

// A "\" is a legal character of a name here: it cuts a path only when the
// path is in Windows form as localPath reads it (its folder with slashes is
// there, or neither form is ours).
TEST_F(PathsTest, NameAndFolderPartsCutWhereLocalPathReadsThePath) {
  fs::create_directories(dir / "f\\g");
  std::ofstream(dir / "x\\y.csv") << "x";
  const std::string here = dir.string();
  struct Case {
    std::string path, name, folder;
  };
  const Case cases[] = {
      {here + "/a\\b.qdt", "a\\b.qdt", here},           // not there yet, in a folder of ours
      {here + "/x\\y.csv", "x\\y.csv", here},           // there
      {here + "/f\\g/n.qdt", "n.qdt", here + "/f\\g"},  // a folder's name holds it
      {here + "/売上\\集計.qdt", "売上\\集計.qdt", here},
      {"C:\\Work\\Prj.pr0\\qelNode1.out.qdt", "qelNode1.out.qdt", "C:/Work/Prj.pr0"},
      {"..\\data\\x.qdt", "x.qdt", "../data"},
      {"C:/w\\mixed.qdt", "mixed.qdt", "C:/w"},
      {"C:\\データ\\売上.qdt", "売上.qdt", "C:/データ"},
      {"/w/dir/", "", "/w/dir"},
      {"C:\\w\\", "", "C:/w"},
      {"x.qdt", "x.qdt", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(platform::fileNameOf(c.path), c.name);
    EXPECT_EQ(platform::folderPartOf(c.path), c.folder);
  }
}

}  // namespace
