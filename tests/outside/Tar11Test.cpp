// The archiver: packing and unpacking, and the refusal of members that would
// land outside the target folder.
#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "outside/tar11/TarArchive.h"
#include "platform/Encoding.h"
#include "platform/Process.h"

namespace fs = std::filesystem;

namespace {

// Writes tar files with libarchive directly, so that members can carry whatever names and links a
// case needs, then unpacks them into root/target and looks at what arrived inside that folder and
// beside it. The fixture gives each test a root named after it, with an empty target. The name
// rules are tested alone, through extract, and through the command-line program with its exit
// codes. A refused member makes the whole result a failure, but the acceptable ones around it are
// still unpacked.
struct Member {
  enum Kind { File, Dir, Symlink, Hardlink };
  Member(std::string n, std::string c, Kind k = File, std::string l = {})
      : name(std::move(n)), content(std::move(c)), kind(k), link(std::move(l)) {}
  std::string name;
  std::string content;
  Kind kind;
  std::string link;
};

// Writes a tar archive with exactly these members (names as given).
void writeArchive(const std::string& path, const std::vector<Member>& members) {
  archive* a = archive_write_new();
  archive_write_set_format_pax_restricted(a);
  // A failed ASSERT leaves only this helper; the calling test goes on and would then fail on the
  // archive it tries to unpack.
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  for (const auto& m : members) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, m.name.c_str());
    archive_entry_set_perm(e, 0644);
    switch (m.kind) {
      case Member::File:
        archive_entry_set_filetype(e, AE_IFREG);
        // The size must be known before the header is written, because libarchive takes no more
        // data for an entry than its header declares.
        archive_entry_set_size(e, m.content.size());
        break;
      case Member::Dir:
        archive_entry_set_filetype(e, AE_IFDIR);
        // Replaces the 0644 set above, since a folder without execute permission cannot be entered
        // and files below it could not be created.
        archive_entry_set_perm(e, 0755);
        break;
      case Member::Symlink:
        archive_entry_set_filetype(e, AE_IFLNK);
        archive_entry_set_symlink(e, m.link.c_str());
        break;
      case Member::Hardlink:
        archive_entry_set_filetype(e, AE_IFREG);
        // In a tar archive a hard link is an entry that names another member and carries no data
        // of its own, so no size is set.
        archive_entry_set_hardlink(e, m.link.c_str());
        break;
    }
    archive_write_header(a, e);
    if (m.kind == Member::File) archive_write_data(a, m.content.data(), m.content.size());
    archive_entry_free(e);
  }
  // Closing writes the end of the archive and flushes it; without it the file could not be relied
  // on to be complete when the test unpacks it.
  archive_write_close(a);
  archive_write_free(a);
}

class Tar11Test : public ::testing::Test {
 protected:
  void SetUp() override {
    root = fs::current_path() / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "target");
  }
  fs::path root;
};

TEST_F(Tar11Test, PacksAndUnpacksJapaneseNamesAndNestedFolders) {
  fs::create_directories(root / "src/プロジェクト/Samples");
  platform::writeFileBytes((root / "src/プロジェクト/Samples/天気.csv").string(), "a,b\r\n1,2\r\n");
  platform::writeFileBytes((root / "src/top.txt").string(), "x");
  // The names are relative to src, and naming a folder brings its contents along, as the nested
  // file checked below shows.
  auto made = tar11::create((root / "a.tar").string(), (root / "src").string(),
                            {"プロジェクト", "top.txt"});
  ASSERT_TRUE(made.ok) << made.error;
  auto r = tar11::extract((root / "a.tar").string(), (root / "target").string());
  ASSERT_TRUE(r.ok) << r.error;
  // value_or turns a missing file into an empty text, so the check fails normally instead of
  // reading an empty optional. The CRLF line ends must come through unchanged.
  EXPECT_EQ(platform::readTextFile((root / "target/プロジェクト/Samples/天気.csv").string()).value_or(""),
            "a,b\r\n1,2\r\n");
  EXPECT_TRUE(fs::exists(root / "target/top.txt"));
}

TEST_F(Tar11Test, RefusesMembersLeadingOutsideTheTarget) {
  writeArchive((root / "evil.tar").string(),
               {{"good/a.txt", "fine"},
                {"/tmp/kbx_tar11_absolute.txt", "abs"},
                {"../escaped.txt", "up"},
                {"good/../../escaped2.txt", "up"},
                {"link_out", "", Member::Symlink, "../../outside"},
                {"link_abs", "", Member::Symlink, "/etc"},
                {"good/link_in", "", Member::Symlink, "../good/a.txt"},
                {"hard_out", "", Member::Hardlink, "../outside_hard"},
                {"good/b.txt", "also fine"}});
  std::vector<std::string> listed;
  auto r = tar11::extract((root / "evil.tar").string(), (root / "target").string(),
                          [&](const std::string& n) { listed.push_back(n); });
  EXPECT_FALSE(r.ok);
  // The six are the absolute path, the two names that climb out, link_out, link_abs and hard_out.
  // good/../../escaped2.txt goes down one folder and up two, so it would land beside target;
  // good/link_in is accepted because ../good/a.txt, taken from good, leads back inside.
  EXPECT_EQ(r.refused.size(), 6u);
  EXPECT_TRUE(fs::exists(root / "target/good/a.txt"));
  // This member comes last in the archive, so its presence shows that unpacking goes on after a
  // refusal.
  EXPECT_TRUE(fs::exists(root / "target/good/b.txt"));
  EXPECT_TRUE(fs::is_symlink(root / "target/good/link_in"));
  EXPECT_FALSE(fs::exists("/tmp/kbx_tar11_absolute.txt"));
  EXPECT_FALSE(fs::exists(root / "escaped.txt"));
  EXPECT_FALSE(fs::exists(root / "escaped2.txt"));
  // is_symlink looks at the link itself, whereas exists follows it and would also be false for a
  // link that was made but points at nothing.
  EXPECT_FALSE(fs::is_symlink(root / "target/link_out"));
  EXPECT_FALSE(fs::is_symlink(root / "target/link_abs"));
  EXPECT_FALSE(fs::exists(root / "outside_hard"));
}

TEST_F(Tar11Test, DoesNotWriteThroughALinkAlreadyInTheTarget) {
  fs::create_directories(root / "elsewhere");
  // The member name sub/x.txt is harmless in itself; only the link on disk takes it out of target,
  // so a check of names alone would let it through.
  fs::create_directory_symlink(root / "elsewhere", root / "target/sub");
  writeArchive((root / "through.tar").string(), {{"sub/x.txt", "x"}});
  auto r = tar11::extract((root / "through.tar").string(), (root / "target").string());
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(fs::exists(root / "elsewhere/x.txt"));
}

TEST(SafeNames, Table) {
  // A null link selects the member-name check, otherwise the link check runs. A link is resolved
  // from the folder that holds it: ../../x from d/l climbs above the target, but from d/e/l it
  // ends at x inside. a..b/c passes because its dots are part of a longer name.
  struct Case { const char* name; const char* link; bool safe; } cases[] = {
      {"a/b", nullptr, true},      {"./a", nullptr, true},       {"a..b/c", nullptr, true},
      {"/a", nullptr, false},      {"..", nullptr, false},       {"a/../../b", nullptr, false},
      {"a\\..\\b", nullptr, false}, {"C:/x", nullptr, false},
      {"d/l", "x", true},          {"d/l", "../x", true},        {"d/l", "../../x", false},
      {"l", "/abs", false},        {"d/e/l", "../../x", true},
  };
  for (const auto& c : cases) {
    bool got = c.link ? tar11::isSafeSymlink(c.name, c.link) : tar11::isSafeMemberName(c.name);
    EXPECT_EQ(got, c.safe) << c.name << " -> " << (c.link ? c.link : "");
  }
}

TEST_F(Tar11Test, CommandLineUnpacksIntoTheCurrentFolderAndFailsOnRefusal) {
  writeArchive((root / "ok.tar").string(), {{"d/", "", Member::Dir}, {"d/f.txt", "f"}});
  writeArchive((root / "bad.tar").string(), {{"../x.txt", "x"}});
  const std::string tar11 = std::string(KBX_BUILD_ROOT) + "/Cmd/tar11";
  platform::process::StartOptions opt;
  // The program unpacks into its current folder, so this setting decides where members land; the
  // archive paths are absolute and do not depend on it.
  opt.workingFolder = (root / "target").string();
  opt.stdoutFile = (root / "out.txt").string();
  EXPECT_EQ(platform::process::runAndWait("\"" + tar11 + "\" xvf \"" + (root / "ok.tar").string() + "\"", opt), 0);
  EXPECT_TRUE(fs::exists(root / "target/d/f.txt"));
  EXPECT_NE(platform::readTextFile((root / "out.txt").string()).value_or("").find("d/f.txt"), std::string::npos);
  EXPECT_EQ(platform::process::runAndWait("\"" + tar11 + "\" xvf \"" + (root / "bad.tar").string() + "\"", opt), 1);
  EXPECT_FALSE(fs::exists(root / "x.txt"));
  // Packing from the current folder, as the model-list export does.
  EXPECT_EQ(platform::process::runAndWait("\"" + tar11 + "\"  cvf \"" + (root / "back.tar").string() + "\" d", opt), 0);
  // The folder again has not been made by the test, so extract has to create its own target.
  auto r = tar11::extract((root / "back.tar").string(), (root / "again").string());
  EXPECT_TRUE(r.ok) << r.error;
  EXPECT_TRUE(fs::exists(root / "again/d/f.txt"));
}

}  // namespace
