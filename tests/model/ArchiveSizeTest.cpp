// Project archives by their size: a member that unpacks to a gigabyte is
// imported by a process whose memory stays small, one larger than the disk
// is refused before anything is written, and the folder rewrite of an
// import goes through a file a piece at a time with the same result as on
// the whole text.
#include <archive.h>
#include <archive_entry.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "ProjectTestSupport.h"
#include "model/ArchivePaths.h"
#include "model/ProjectArchive.h"
#include "platform/MsgBox.h"
#include "system/StartUpState.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

constexpr int64_t kGiB = int64_t{1} << 30;

// A gzip-compressed project archive whose "big.txt" is `size` bytes of text
// lines; with `sparse`, the member says it is `size` bytes and holds one
// block of them (a sparse file).
void writeArchive(const std::string& path, int64_t size, bool sparse) {
  archive* a = archive_write_new();
  archive_write_set_format_pax(a);
  archive_write_add_filter_gzip(a);
  archive_write_set_options(a, "gzip:compression-level=6");
  ASSERT_EQ(archive_write_open_filename(a, path.c_str()), ARCHIVE_OK);
  const auto add = [&](const std::string& name, unsigned type, int64_t bytes, const std::string& content) {
    archive_entry* e = archive_entry_new();
    archive_entry_set_pathname(e, name.c_str());
    archive_entry_set_filetype(e, type);
    archive_entry_set_perm(e, 0755);
    if (type == AE_IFREG) archive_entry_set_size(e, bytes);
    if (sparse && bytes > 4096) archive_entry_sparse_add_entry(e, 0, 4096);
    archive_write_header(a, e);
    if (!content.empty()) archive_write_data(a, content.data(), content.size());
    archive_entry_free(e);
  };
  add("Project1.pr0/", AE_IFDIR, 0, "");
  add("Project1.pr0/KBXVersionNumber.txt", AE_IFREG, 5, "2.2\r\n");
  // 1 MiB of one line again and again.
  std::string piece;
  while (piece.size() < (1 << 20)) piece += "row,0123456789abcdef,0.25,text\r\n";
  piece.resize(1 << 20);
  archive_entry* e = archive_entry_new();
  archive_entry_set_pathname(e, "Project1.pr0/big.txt");
  archive_entry_set_filetype(e, AE_IFREG);
  archive_entry_set_perm(e, 0644);
  archive_entry_set_size(e, size);
  if (sparse) archive_entry_sparse_add_entry(e, 0, 4096);
  ASSERT_EQ(archive_write_header(a, e), ARCHIVE_OK) << archive_error_string(a);
  for (int64_t left = sparse ? 4096 : size; left > 0;) {
    const int64_t n = std::min<int64_t>(left, static_cast<int64_t>(piece.size()));
    ASSERT_EQ(archive_write_data(a, piece.data(), static_cast<size_t>(n)), n);
    left -= n;
  }
  archive_entry_free(e);
  ASSERT_EQ(archive_write_close(a), ARCHIVE_OK);
  archive_write_free(a);
}

class ArchiveSizeTest : public ProjectFixture {
 public:
  void SetUp() override {
    ProjectFixture::SetUp();
    initGS::systemCmd = fs::path(KBX_TAR11).parent_path().string();
    Module1::automationMode = false;
  }
};

}  // namespace

// The import runs in a child process; its peak resident memory (and that of
// the archiver it runs) is what getrusage reports for the waited children.
TEST_F(ArchiveSizeTest, AGigabyteMemberIsImportedInLittleMemory) {
  const std::string archive = root + "/bomb.prj";
  writeArchive(archive, kGiB, false);
  ASSERT_LT(fs::file_size(archive), 64u << 20);
  RecordProperty("archive_bytes", std::to_string(fs::file_size(archive)));
  platform::ScriptedMsgBox box;
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(sFunctions::importProject(archive) == "Project1.pr0" ? 0 : 1);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  rusage usage{};
  ASSERT_EQ(::getrusage(RUSAGE_CHILDREN, &usage), 0);
  const std::string big = root + "/プロジェクト/Project1.pr0/big.txt";
  // Refused for want of room is fine too; imported, it is whole.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
    EXPECT_EQ(fs::file_size(big), static_cast<uintmax_t>(kGiB));
  } else {
    EXPECT_LT(fs::space(root).available, static_cast<uintmax_t>(kGiB)) << "refused with room to spare";
  }
  RecordProperty("peak_kilobytes", std::to_string(usage.ru_maxrss));
  EXPECT_LT(usage.ru_maxrss, 200 * 1024) << "peak kilobytes of the import";
  std::error_code ec;
  fs::remove_all(root + "/プロジェクト/Project1.pr0", ec);
  fs::remove(archive, ec);
}

// A member that says it unpacks to a petabyte: refused with the sizes, and
// nothing is written.
TEST_F(ArchiveSizeTest, AnArchiveLargerThanTheDiskIsRefusedBeforeWriting) {
  const std::string archive = root + "/huge.prj";
  writeArchive(archive, int64_t{1} << 50, true);
  platform::ScriptedMsgBox box;
  EXPECT_EQ(sFunctions::importProject(archive), "");
  ASSERT_EQ(box.shown().size(), 1u);
  const std::string text = box.shown()[0].text;
  EXPECT_EQ(text.rfind("「" + archive + "」はエクスポートされたプロジェクトではありません。\n展開すると合計 1048576.0 GB になり、", 0),
            0u)
      << text;
  EXPECT_NE(text.find("の空き容量"), std::string::npos) << text;
  EXPECT_FALSE(fs::exists(root + "/プロジェクト/Project1.pr0"));
  EXPECT_TRUE(fs::is_empty(initGS::systemTemp) || !fs::exists(initGS::systemTemp));
}

// The rewrite reads a piece at a time: the token at every place, across the
// pieces' borders too, comes out as the whole-text replacement gives it; a
// file with a NUL byte stays as it is.
TEST_F(ArchiveSizeTest, TheFolderRewriteOfALargeFileMatchesTheWholeText) {
  const std::string folder = root + "/rewrite";
  fs::create_directories(folder);
  const std::string token = projectarchive::kProjectFolderToken;
  // Spaces and line ends, the token (then "/d") ending just at the first
  // piece's border, straddling the second, starting at the third.
  std::string text(4 << 20, ' ');
  for (size_t at = 100; at < text.size(); at += 4096) text.replace(at, 2, "\r\n");
  const size_t mib = 1 << 20;
  for (size_t at : {mib - token.size(), 2 * mib - 5, 3 * mib, size_t{10}}) text.replace(at, token.size() + 2, token + "/d");
  text += token;  // at the very end
  writeFile(folder + "/a.txt", text);
  writeFile(folder + "/b.bin", text + std::string(1, '\0'));
  const std::string whole = projectarchive::replaceFolders(text, {token}, "/home/u/プロジェクト/P.pr0");
  size_t replaced = 0;
  for (size_t at = whole.find("P.pr0"); at != std::string::npos; at = whole.find("P.pr0", at + 1)) ++replaced;
  ASSERT_EQ(replaced, 5u);
  ASSERT_TRUE(projectarchive::rewriteFolders(folder, {token}, "/home/u/プロジェクト/P.pr0"));
  EXPECT_EQ(readFile(folder + "/a.txt"), whole);
  EXPECT_EQ(readFile(folder + "/b.bin"), text + std::string(1, '\0'));
  // A folder whose name runs on is no match: "%KBXPROJECT%x" stays.
  writeFile(folder + "/c.txt", std::string((1 << 20) - 4, ' ') + token + "x");
  ASSERT_TRUE(projectarchive::rewriteFolders(folder, {token}, "/p"));
  EXPECT_EQ(readFile(folder + "/c.txt"), std::string((1 << 20) - 4, ' ') + token + "x");
}
