// The installed workbench with the user's folder on a full disk (a small
// file system of this test's own mount namespace, which the workbench and
// what it starts share): a text save of a data node's or a tree's result
// over an older export keeps the older file and its box names the user's
// file and the reason; a division run again tells the disk's refusal in one
// line.
#include <sys/mount.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <tuple>

#include "platform/automation/Automation.h"
#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/SmallDisk.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

uintmax_t bytesUnder(const fs::path& root) {
  uintmax_t n = 0;
  for (const fs::path& f : installed::filesUnder(root)) n += installed::sizeOf(f);
  return n;
}

// The user's table of `rows` rows in the data folder.
void writeTable(const fs::path& csv, int rows) {
  std::ofstream out(csv, std::ios::binary);
  out << "番号,長さ,重さ,種類\n";
  for (int r = 1; r <= rows; ++r) out << r << ',' << r % 17 + 0.5 << ',' << r % 5 * 3 << ',' << (r % 3 ? "甲" : "乙") << '\n';
}

std::string readAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// What the workbench told since a point: its message window's lines and
// the boxes it showed.
std::string toldSince(Workbench& w, size_t from, size_t boxesBefore) {
  std::string told = w.messages().substr(from);
  const std::vector<std::string> boxes = w.boxes();
  for (size_t b = boxesBefore; b < boxes.size(); ++b) told += boxes[b] + "\n";
  return told;
}

// The user's folder on a small disk with 8 MB of room beyond what it holds,
// unmounted when the object goes; mounted() false where the machine gives no
// private mount.
struct UserFolderOnSmallDisk : testsupport::SmallDisk {
  UserFolderOnSmallDisk()
      : SmallDisk(installed::scratch().userRoot, bytesUnder(installed::scratch().userRoot) + (8u << 20),
                  installed::scratch().base / "user-stage") {}
};

// A tree icon's run through the tree program's window, to its line.
void runTree(Workbench& w, int tree) {
  const size_t oks = installed::countOf(w.messages(), "：OK");
  w.click(installed::icon(tree), 2);
  long benchPid = 0;
  const automation::ObjectPtr bench = installed::programWindow(w, "treeBench", "Decision Tree", benchPid);
  ASSERT_TRUE(bench) << installed::stateOf(w);
  ASSERT_NO_FATAL_FAILURE(installed::growTree(w, bench));
  ASSERT_TRUE(installed::waitFor([&] { return installed::countOf(w.messages(), "：OK") > oks; }, 300))
      << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
}

// The division's dialog, shown, answered (7 to 3), to the end of its run.
void answerDivision(Workbench& w) {
  w.type("ファイル分割/Text1", "7");
  w.type("ファイル分割/Text2", "3");
  w.click("ファイル分割/Command1");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("ファイル分割", 300)) << installed::stateOf(w);
  ASSERT_TRUE(w.waitGone("PrgrssForm", 300)) << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
}

// A division's run through its dialog, to the end of its run.
void runDivision(Workbench& w, int divide) {
  w.click(installed::icon(divide), 2);
  ASSERT_TRUE(w.waitShown("ファイル分割")) << installed::stateOf(w);
  ASSERT_NO_FATAL_FAILURE(answerDivision(w));
}

// The tree program's window of a run again, answered with the settings it
// shows, to the run's line (OK or a failure since `from`) and the program's
// end.
void answerTreeAgain(Workbench& w, size_t from) {
  const installed::Scratch& s = installed::scratch();
  long benchPid = 0;
  const automation::ObjectPtr bench = installed::programWindow(w, "treeBench", "Decision Tree", benchPid);
  ASSERT_TRUE(bench) << installed::stateOf(w);
  // The window shows the settings of the run before: 実行 as they are.
  ASSERT_TRUE(installed::waitFor([&] { return automation::call(bench, "Exists", {"Decision Tree/lstInputs"}).toBool(); }, 60))
      << installed::stateOf(w);
  ASSERT_TRUE(installed::waitFor([&] { return automation::call(bench, "Busy").toLong() == 0; }, 60));
  automation::call(bench, "Click", {"Decision Tree/cmdOK", -1, -1, "left", 1});
  ASSERT_TRUE(installed::waitFor(
      [&] {
        const std::string told = w.messages().substr(from);
        return told.find("：OK") != std::string::npos || told.find("失敗") != std::string::npos;
      },
      300))
      << installed::stateOf(w);
  ASSERT_TRUE(installed::waitFor([&] { return installed::programProcesses(s.home, "treeBench").empty(); }, 60))
      << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
}

// A tree run before run again through its program's window with the
// settings it shows, to its line (OK or a failure) and the program's end.
void runTreeAgain(Workbench& w, int tree) {
  const size_t from = w.messages().size();
  w.click(installed::icon(tree), 2);
  ASSERT_NO_FATAL_FAILURE(answerTreeAgain(w, from));
}

// The user's table placed and imported, a tree after it, run once: their
// keys.
void placeTableAndTree(Workbench& w, int& data, int& tree) {
  data = installed::place(w, "データ\\表.csv", 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  ASSERT_TRUE(installed::importData(w, data)) << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
  tree = installed::place(w, "データ探索\\分類分析\\Decision Tree", 60, 160);
  ASSERT_GT(tree, 0) << w.messages();
  installed::link(w, data, tree);
  ASSERT_NO_FATAL_FAILURE(runTree(w, tree));
}

// 保存 → テキスト形式 of a data node's table and 結果の保存 → テキスト形式
// of a decision tree's, each over an older export, with the disk full or a
// few pages left: the older file stays and the refusal is told once, in the
// box, naming the user's file and the reason; nothing names a file of the
// workbench's own temp folder.
TEST(InstalledFullDisk, ATextSaveOverAnOlderExportKeepsItAndTheBoxNamesTheFileAndWhy) {
  ASSERT_TRUE(installed::makeUserRoot());
  const installed::Scratch& s = installed::scratch();
  writeTable(s.userRoot / "データ" / "表.csv", 20000);
  UserFolderOnSmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  int data = 0, tree = 0;
  ASSERT_NO_FATAL_FAILURE(placeTableAndTree(w, data, tree));

  struct Case {
    const char* what;
    int key;
    installed::IconMenu menu;
    uintmax_t left;  // bytes left on the disk
  };
  const auto failures = [] { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); };
  for (const Case& c : {Case{"data node", data, installed::IconMenu::Data, 0},
                        Case{"data node, a page left", data, installed::IconMenu::Data, 4096},
                        Case{"tree", tree, installed::IconMenu::Function, 0},
                        Case{"tree, a page left", tree, installed::IconMenu::Function, 4096}}) {
    SCOPED_TRACE(c.what);
    const fs::path target = s.userRoot / (std::string("書き出し_") + std::to_string(c.key) + "_" +
                                          std::to_string(c.left) + ".csv");
    std::ofstream(target, std::ios::binary) << "an older export\n";
    const fs::path filler = s.userRoot / "filler.bin";
    testsupport::fillDiskTo(filler, c.left);
    const size_t from = w.messages().size();
    const int failed = failures();
    const size_t boxesBefore = installed::saveAsText(w, c.key, target, c.menu);
    ASSERT_EQ(failures(), failed) << "the save window did not do its part";
    // The question whether to replace it, answered yes, then the refusal.
    ASSERT_TRUE(installed::waitFor([&] { return w.boxes().size() >= boxesBefore + 2; }, 120)) << installed::stateOf(w);
    ASSERT_TRUE(w.settle());
    const std::vector<std::string> boxes = w.boxes();
    EXPECT_EQ(boxes.back().rfind("結果を保存できませんでした。", 0), 0u) << ::testing::PrintToString(boxes);
    EXPECT_NE(boxes.back().find(target.string() + "に書き込めません(ディスクに空きがありません)。"), std::string::npos)
        << ::testing::PrintToString(boxes);
    std::string told = w.messages().substr(from);
    for (size_t b = boxesBefore; b < boxes.size(); ++b) told += boxes[b] + "\n";
    EXPECT_EQ(installed::countOf(told, "ディスクに空きがありません"), 1u) << told;
    EXPECT_EQ(told.find((s.userRoot / "temp").string()), std::string::npos) << told;
    EXPECT_EQ(readAll(target), "an older export\n");
    fs::remove(filler);
  }
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

// 保存 → オブジェクトブラウザへ保存 of a data node under a name typed into
// the path window; false (and a failure) when the window did not show.
bool saveToTheBrowser(Workbench& w, int key, const std::string& name) {
  const std::string dialog = "オブジェクトパス選択";
  w.clickAt(installed::icon(key), -1, -1, "right");
  if (!w.waitShown("mnuWindowFile")) return ADD_FAILURE() << "no icon menu\n" << w.windows(), false;
  w.clickItem("mnuWindowFile", "保存");
  if (!w.waitShown("mnuDataSave")) return ADD_FAILURE() << "no save menu\n" << w.windows(), false;
  w.clickItem("mnuDataSave", "mnuDataSaveObjBrow");
  if (!w.waitShown(dialog)) return ADD_FAILURE() << "no path window\n" << w.windows(), false;
  w.type(dialog + "/QLineEdit", name);
  w.click(dialog + "/QPushButton[0]");
  return w.settle() && w.waitGone(dialog);
}

// A data node saved to the object browser as 保存先, then its larger table
// saved under the same name with the disk full, the question whether to
// replace it answered yes: the old entry stays whole on the disk and in the
// tree, and one box names the user's file and the reason.
TEST(InstalledFullDisk, AnObjectBrowserSaveOverAnEntryOnAFullDiskKeepsTheOldEntry) {
  ASSERT_TRUE(installed::makeUserRoot());
  const installed::Scratch& s = installed::scratch();
  writeTable(s.userRoot / "データ" / "小.csv", 2000);
  writeTable(s.userRoot / "データ" / "大.csv", 30000);
  UserFolderOnSmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  int small = 0, large = 0;
  for (auto [item, key, y] : {std::tuple{"データ\\小.csv", &small, 40}, std::tuple{"データ\\大.csv", &large, 160}}) {
    *key = installed::place(w, item, 60, y);
    ASSERT_GT(*key, 0) << w.messages();
    ASSERT_TRUE(installed::importData(w, *key)) << installed::stateOf(w);
  }
  ASSERT_TRUE(w.settle());
  const fs::path entry = s.userRoot / "データ" / "保存先.qdt";
  const std::string item = "データ\\保存先";
  ASSERT_TRUE(saveToTheBrowser(w, small, "保存先"));
  ASSERT_TRUE(installed::waitFor([&] { return fs::exists(entry); }, 60)) << installed::stateOf(w);
  const std::string old = readAll(entry);
  ASSERT_FALSE(old.empty());
  // The tree's items that stand for the entry (its caption, with or without
  // the extension).
  const auto listed = [&] {
    std::vector<std::string> found;
    for (const std::string& i : w.items("frmMain/TreeView1"))
      if (i.rfind(item, 0) == 0) found.push_back(i);
    return found;
  };
  const std::vector<std::string> before = listed();
  EXPECT_EQ(before.size(), 1u) << ::testing::PrintToString(w.items("frmMain/TreeView1"));

  const fs::path filler = s.userRoot / "filler.bin";
  testsupport::fillDiskTo(filler, 0);
  const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
  ASSERT_TRUE(saveToTheBrowser(w, large, "保存先"));
  ASSERT_TRUE(installed::waitFor([&] { return w.boxes().size() >= boxesBefore + 2; }, 120)) << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
  const std::vector<std::string> all = w.boxes();
  const std::vector<std::string> boxes(all.begin() + static_cast<std::ptrdiff_t>(boxesBefore), all.end());
  EXPECT_EQ(boxes, (std::vector<std::string>{"同名データが存在しています．上書きしますか？",
                                             "結果を保存できませんでした。\r\n" + entry.string() +
                                                 "に書き込めません(ディスクに空きがありません)。"}));
  EXPECT_EQ(installed::countOf(toldSince(w, from, boxesBefore), "ディスクに空きがありません"), 1u);
  EXPECT_EQ(readAll(entry), old);
  EXPECT_EQ(listed(), before);
  fs::remove(filler);
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

// A division run once, then again through its dialog with 4 KB left on the
// disk: the run fails, and the disk's refusal is told in one line, in the
// message window or a box, not once for each file the run's tables met; the
// line names the node and the reason, not a file of the workbench's own temp
// folder (its data store's paging files).
TEST(InstalledFullDisk, ADivisionRunAgainOnAFullDiskTellsTheRefusalOnce) {
  ASSERT_TRUE(installed::makeUserRoot());
  const installed::Scratch& s = installed::scratch();
  writeTable(s.userRoot / "データ" / "分割.csv", 20000);
  UserFolderOnSmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, "データ\\分割.csv", 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  ASSERT_TRUE(installed::importData(w, data)) << installed::stateOf(w);
  const int divide = installed::place(w, "データ操作\\ファイル分割", 60, 160);
  ASSERT_GT(divide, 0) << w.messages();
  installed::link(w, data, divide);
  ASSERT_NO_FATAL_FAILURE(runDivision(w, divide));
  ASSERT_TRUE(w.waitMessage("：OK")) << w.messages();

  const fs::path filler = s.userRoot / "filler.bin";
  testsupport::fillDiskTo(filler, 4096);
  const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
  ASSERT_NO_FATAL_FAILURE(runDivision(w, divide));
  std::string told = w.messages().substr(from);
  const std::vector<std::string> boxes = w.boxes();
  for (size_t b = boxesBefore; b < boxes.size(); ++b) told += boxes[b] + "\n";
  EXPECT_EQ(told.find("：OK"), std::string::npos) << told;
  EXPECT_EQ(installed::countOf(told, "ディスクに空きがありません"), 1u) << told;
  const size_t reason = told.find("(ディスクに空きがありません)");
  ASSERT_NE(reason, std::string::npos) << told;
  const size_t line = told.rfind('\n', reason);
  EXPECT_EQ(told.find("ファイル分割：", line == std::string::npos ? 0 : line + 1), line == std::string::npos ? 0 : line + 1)
      << "the line names not the node:\n" << told;
  EXPECT_EQ(told.find((s.userRoot / "temp").string()), std::string::npos) << told;
  fs::remove(filler);
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

// A KBX script node made from the canvas's menu (its script passes its
// input on as its result) and linked after the data node: its key.
int placeScriptNode(Workbench& w, int data) {
  const std::set<int> before = installed::icons(w);
  w.clickAt("frmMain/Picture2", 300, 160, "right");
  if (!w.waitShown("mnuPrjFlow")) return 0;
  w.clickItem("mnuPrjFlow", "新規アイコン作成");
  if (!w.waitShown("mnuPrjCreateIcon")) return 0;
  w.clickItem("mnuPrjCreateIcon", "スクリプト");
  if (!w.waitShown("dummyScript")) return 0;
  w.clickItem("dummyScript", "mnuPrjCreateIconScript");
  if (!w.settle()) return 0;
  const int script = installed::newIcon(w, before);
  if (script > 0) installed::link(w, data, script);
  return script;
}

// A decision tree's run through its program's window, once, then again, and
// a script node's first run, with the disk too full for the run's result
// table (a table written over an older one of its size would fit) or, full,
// for the run's own small work files:
// the run fails, and the refusal is told once, in one line that names the
// node and the reason, not a file of the workbench's own (its temp folder,
// its work folder); no line says the run went well.
TEST(InstalledFullDisk, ANodeProgramsRunOnAFullDiskTellsTheRefusalOnceByTheNode) {
  ASSERT_TRUE(installed::makeUserRoot());
  const installed::Scratch& s = installed::scratch();
  writeTable(s.userRoot / "データ" / "表.csv", 20000);
  UserFolderOnSmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  int data = 0, tree = 0;
  ASSERT_NO_FATAL_FAILURE(placeTableAndTree(w, data, tree));
  const int script = placeScriptNode(w, data);
  ASSERT_GT(script, 0) << installed::stateOf(w);

  const std::string scriptEnd = "の実行が終了しました。";
  const auto runScript = [&] {
    const size_t ends = installed::countOf(w.messages(), scriptEnd);
    installed::iconCommand(w, script, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    ASSERT_TRUE(installed::waitFor([&] { return installed::countOf(w.messages(), scriptEnd) > ends; }, 300))
        << installed::stateOf(w);
    ASSERT_TRUE(w.settle());
  };
  const auto runTreeAgainHere = [&] { runTreeAgain(w, tree); };

  const fs::path filler = s.userRoot / "filler.bin";
  struct Row {
    const char* what;
    std::function<void()> run;
    uintmax_t left;  // bytes left: room for the run's small files, not for its result table
  };
  for (const Row& row : {Row{"decision tree", runTreeAgainHere, 64 * 1024}, Row{"script", runScript, 16 * 1024},
                         Row{"script, the disk full", runScript, 0}}) {
    SCOPED_TRACE(row.what);
    fs::remove(filler);
    testsupport::fillDiskTo(filler, row.left);
    const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
    ASSERT_NO_FATAL_FAILURE(row.run());
    const std::string told = toldSince(w, from, boxesBefore);
    EXPECT_EQ(told.find("：OK"), std::string::npos) << told;
    EXPECT_EQ(installed::countOf(told, "ディスクに空きがありません"), 1u) << told;
    const size_t reason = told.find("(ディスクに空きがありません)");
    ASSERT_NE(reason, std::string::npos) << told;
    const size_t start = told.rfind('\n', reason), end = told.find('\n', reason);
    const std::string line = told.substr(start == std::string::npos ? 0 : start + 1, end - (start == std::string::npos ? 0 : start + 1));
    // The node's name, not a file of the workbench's own.
    EXPECT_EQ(line.find('/'), std::string::npos) << line;
    EXPECT_NE(line.find("："), std::string::npos) << line;
    EXPECT_EQ(told.find((s.userRoot / "temp").string()), std::string::npos) << told;
  }
  fs::remove(filler);
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

// The line of a refusal told since a point (the message window and the
// boxes): it is told once, names the node (and no file: no "/"), and no
// line says the run went well.
void expectToldOnceByTheNode(Workbench& w, size_t from, size_t boxesBefore, const std::string& node) {
  const std::string told = toldSince(w, from, boxesBefore);
  EXPECT_EQ(told.find("：OK"), std::string::npos) << told;
  EXPECT_EQ(installed::countOf(told, "ディスクに空きがありません"), 1u) << told;
  const size_t reason = told.find("(ディスクに空きがありません)");
  ASSERT_NE(reason, std::string::npos) << told;
  const size_t start = told.rfind('\n', reason) == std::string::npos ? 0 : told.rfind('\n', reason) + 1;
  const std::string line = told.substr(start, told.find('\n', reason) - start);
  EXPECT_EQ(line, node + "：出力ファイルの書き込みに失敗しました(ディスクに空きがありません)。") << told;
  EXPECT_EQ(told.find("作業フォルダ"), std::string::npos) << told;
}

// A project saved, then a division and a decision tree run again on a
// full disk: as in a project never saved, the refusal is told once by the
// node and the reason, never by a file of the workbench's own work folder.
TEST(InstalledFullDisk, ASavedProjectsRunOnAFullDiskNamesTheNodeNotAWorkFile) {
  ASSERT_TRUE(installed::makeUserRoot());
  const installed::Scratch& s = installed::scratch();
  writeTable(s.userRoot / "データ" / "表.csv", 20000);
  UserFolderOnSmallDisk disk;
  if (!disk.mounted()) GTEST_SKIP() << "this machine gives no private mount";

  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  int data = 0, tree = 0;
  ASSERT_NO_FATAL_FAILURE(placeTableAndTree(w, data, tree));
  const int divide = installed::place(w, "データ操作\\ファイル分割", 300, 160);
  ASSERT_GT(divide, 0) << w.messages();
  installed::link(w, data, divide);
  ASSERT_NO_FATAL_FAILURE(runDivision(w, divide));
  ASSERT_TRUE(w.waitMessage("ファイル分割：OK")) << w.messages();
  ASSERT_TRUE(installed::saveProject(w));

  const fs::path filler = s.userRoot / "filler.bin";
  struct Row {
    const char* node;
    std::function<void()> run;
  };
  // A double click on the icon: the refusal may come before the node's
  // window, or from its run once the window is answered.
  const auto runOrRefused = [&](int key, const std::function<bool()>& windowShows, const std::function<void(size_t)>& answer) {
    const size_t from = w.messages().size();
    w.click(installed::icon(key), 2);
    const auto refused = [&] { return w.messages().find("失敗", from) != std::string::npos; };
    ASSERT_TRUE(installed::waitFor([&] { return refused() || windowShows(); }, 300)) << installed::stateOf(w);
    if (!refused()) ASSERT_NO_FATAL_FAILURE(answer(from));
    ASSERT_TRUE(w.settle());
  };
  const auto divisionShows = [&] {
    std::istringstream lines(w.windows());
    for (std::string line; std::getline(lines, line);)
      if (line.find("\tファイル分割\t") != std::string::npos && line.find("QDialog") != std::string::npos &&
          line.find("\tvisible") != std::string::npos && line.rfind("PrgrssForm", 0) != 0)
        return true;
    return false;
  };
  const auto treeShows = [&] { return !installed::programProcesses(s.home, "treeBench").empty(); };
  for (const Row& row : {Row{"ファイル分割", [&] { runOrRefused(divide, divisionShows, [&](size_t) { answerDivision(w); }); }},
                         Row{"Decision Tree", [&] { runOrRefused(tree, treeShows, [&](size_t from) { answerTreeAgain(w, from); }); }}}) {
    SCOPED_TRACE(row.node);
    fs::remove(filler);
    testsupport::fillDiskTo(filler, 4096);
    const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
    ASSERT_NO_FATAL_FAILURE(row.run());
    expectToldOnceByTheNode(w, from, boxesBefore, row.node);
  }
  fs::remove(filler);
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
}

}  // namespace
