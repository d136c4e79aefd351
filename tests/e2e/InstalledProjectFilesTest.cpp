// The installed workbench's project files that fail the user: an export
// onto a full disk (a small file system of this test's own mount namespace,
// which the workbench shares), archives that are no project, and a saved
// project whose definition file was damaged.  Each failure is told once, in
// the workbench's words, by the user's file and the reason; no line of the
// archiver comes before it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "outside/tar11/TarArchive.h"
#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/SmallDisk.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

void writeFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary) << bytes;
}

// What the workbench told since a point: its message window's lines and
// the boxes it showed.
std::string toldSince(Workbench& w, size_t from, size_t boxesBefore) {
  std::string told = w.messages().substr(from);
  const std::vector<std::string> boxes = w.boxes();
  for (size_t b = boxesBefore; b < boxes.size(); ++b) told += boxes[b] + "\n";
  return told;
}

// A project with one icon, saved where the save window proposes.
void placeAndSave(Workbench& w) {
  ASSERT_GT(installed::place(w, "データ操作\\サンプリング", 60, 40), 0) << w.messages();
  ASSERT_TRUE(installed::saveProject(w));
}

// An archive chosen in the import's file chooser as a user chooses it: its
// name typed, the file picked in the completion list when that shows, and
// the chooser's accepting button (開く / Open) clicked.
void importArchive(Workbench& w, const fs::path& archive) {
  const std::string chooser = "CommonDialog1";
  w.trigger("frmMain/mnuProjImport");
  ASSERT_TRUE(w.waitShown(chooser)) << installed::stateOf(w);
  w.type(chooser + "/fileNameEdit", archive.string());
  ASSERT_TRUE(w.settle());
  if (w.windows().find("\tQListView\t") != std::string::npos) {
    w.clickItem("QListView", archive.filename().string());
    ASSERT_TRUE(w.settle());
  }
  std::istringstream lines(w.call("Describe", {chooser + "/buttonBox"}));
  int index = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line.find("\tQPushButton\t") == std::string::npos) continue;
    if (line.find("Open") != std::string::npos || line.find("開く") != std::string::npos) break;
    ++index;
  }
  w.click(chooser + "/buttonBox/QPushButton[" + std::to_string(index) + "]");
  ASSERT_TRUE(w.settle());
}

// The project exported by the main menu into a folder on a full disk: one
// box names the archive and the reason, the message window adds only that
// the export failed, no archiver's line, and nothing is left there.  Then
// archives that are no project imported through the menu's file chooser:
// garbage, and an archive holding a link: one box each, naming the
// archive, in the workbench's words.
TEST(InstalledProjectFiles, ArchivesAreToldOnceByTheirNameInTheWorkbenchsWords) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  const fs::path exports = s.base / "exports";
  // Mounted before the start, so that the workbench and its archiver see it.
  const testsupport::SmallDisk small(exports.string(), "64k");
  if (!small.mounted()) GTEST_SKIP() << "this machine gives no private mount";
  testsupport::fillDiskTo(exports / "filler.bin", 0);

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  ASSERT_NO_FATAL_FAILURE(placeAndSave(w));

  {
    SCOPED_TRACE("export onto a full disk");
    const fs::path archive = exports / "書き出し.prj";
    const std::string dialog = "KobixStudio:プロジェクトエクスポート";
    const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
    w.trigger("frmMain/mnuProjExport");
    ASSERT_TRUE(w.waitShown(dialog)) << installed::stateOf(w);
    w.type(dialog + "/filePath", archive.string());
    w.click(dialog + "/cmdOK");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.waitMessage("プロジェクトのエクスポートに失敗しました。")) << installed::stateOf(w);
    ASSERT_TRUE(w.settle());
    const std::vector<std::string> all = w.boxes();
    const std::vector<std::string> boxes(all.begin() + static_cast<std::ptrdiff_t>(boxesBefore), all.end());
    EXPECT_EQ(boxes, std::vector<std::string>{"プロジェクトをエクスポートできませんでした。\r\n" + archive.string() +
                                              "に書き込めません(ディスクに空きがありません)。"});
    const std::string told = toldSince(w, from, boxesBefore);
    EXPECT_EQ(installed::countOf(told, archive.string()), 1u) << told;
    EXPECT_EQ(told.find("tar11"), std::string::npos) << told;
    std::vector<std::string> left;
    for (const auto& e : fs::directory_iterator(exports)) left.push_back(e.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string>{"filler.bin"});
  }

  // An archive of a project folder that holds a symbolic link.
  const fs::path linked = s.base / "linked";
  fs::remove_all(linked);
  writeFile(linked / "Imp.pr0" / "KBXVersionNumber.txt", "2.2\r\n");
  fs::create_symlink("/etc", linked / "Imp.pr0" / "out");
  const fs::path withLink = s.base / "リンク入り.prj";
  ASSERT_TRUE(tar11::create(withLink.string(), linked.string(), {"Imp.pr0"}).ok);
  const fs::path garbage = s.base / "壊れた.prj";
  writeFile(garbage, std::string(3000, 'g'));
  struct Row {
    const char* what;
    fs::path archive;
    std::string box;
  };
  for (const Row& row : {Row{"garbage", garbage,
                             "「" + garbage.string() +
                                 "」はエクスポートされたプロジェクトではありません。\ntar形式のアーカイブとして読めません。"},
                         Row{"a link inside", withLink,
                             "プロジェクトファイル「" + withLink.string() +
                                 "」にリンク(Imp.pr0/out)が含まれているため、インポートできません。"}}) {
    SCOPED_TRACE(row.what);
    const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
    ASSERT_NO_FATAL_FAILURE(importArchive(w, row.archive));
    ASSERT_TRUE(installed::waitFor([&] { return w.boxes().size() > boxesBefore; }, 60)) << installed::stateOf(w);
    ASSERT_TRUE(w.settle());
    const std::vector<std::string> all = w.boxes();
    const std::vector<std::string> boxes(all.begin() + static_cast<std::ptrdiff_t>(boxesBefore), all.end());
    EXPECT_EQ(boxes, std::vector<std::string>{row.box});
    const std::string told = toldSince(w, from, boxesBefore);
    EXPECT_EQ(installed::countOf(told, row.archive.string()), 1u) << told;
    EXPECT_EQ(told.find("tar11"), std::string::npos) << told;
  }
  EXPECT_EQ(w.exit(), 0) << w.output();
}

// A saved project whose definition file was damaged between sessions: the
// next start, which opens it again, tells the load error once with the
// workbench's prefix, naming the project's own file (not the work folder's
// copy) and the line, in the workbench's words.
TEST(InstalledProjectFiles, ADamagedProjectFileIsNamedByItsFileAndLine) {
  ASSERT_TRUE(installed::makeNewUser());
  {
    Workbench w;
    ASSERT_TRUE(w.start()) << w.output();
    ASSERT_NO_FATAL_FAILURE(placeAndSave(w));
    ASSERT_EQ(w.exit(), 0) << w.output();
  }
  const fs::path definition = installed::savedProject() / "projDefFile.txt";
  ASSERT_TRUE(fs::exists(definition));
  writeFile(definition, "garbage\r\n");

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const std::string expected = "mnuPrjFlowLoad Error=" + definition.string() +
                               "の1行目を読めません(数値であるべき行が「garbage」です)";
  ASSERT_TRUE(installed::waitFor(
      [&] {
        for (const std::string& b : w.boxes())
          if (b.rfind("mnuPrjFlowLoad Error=", 0) == 0) return true;
        return false;
      },
      120))
      << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
  std::vector<std::string> loadErrors;
  for (const std::string& b : w.boxes())
    if (b.find("mnuPrjFlowLoad") != std::string::npos) loadErrors.push_back(b);
  EXPECT_EQ(loadErrors, std::vector<std::string>{expected});
  EXPECT_EQ(w.messages().find("Work_"), std::string::npos) << w.messages();
  EXPECT_EQ(w.exit(), 0) << w.output();
}

}  // namespace
