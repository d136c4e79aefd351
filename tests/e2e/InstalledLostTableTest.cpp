// A saved project whose tables went away under the installed workbench: its
// folder removed while it is open, or a table in it cut to nothing between
// two sessions.  What the user meets is driven through the windows: the save,
// the next start, the data views, a double click on the node that reads the
// table, its run from the menu.
#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <sstream>

#include "platform/automation/Automation.h"
#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/ScratchFiles.h"

namespace {

namespace fs = std::filesystem;
using installed::icon;
using installed::Workbench;

// The public data set of the installed tests (tests/data/e2e/README.md).
const char* kDataFile = "乳腺診断.csv";
// The caption the data node takes from its file.
const char* kDataCaption = "乳腺診断";

// The lines of a text, each without its line end.
std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// The lines of the message window that hold `part`.
std::vector<std::string> linesWith(Workbench& w, const std::string& part, size_t from = 0) {
  std::vector<std::string> found;
  for (const std::string& line : linesOf(w.messages().substr(std::min(from, w.messages().size()))))
    if (line.find(part) != std::string::npos) found.push_back(line);
  return found;
}

// The texts of the message window and the boxes that name a work folder or
// a project folder twice over: a file the user cannot find.
std::vector<std::string> pathsNoUserHas(Workbench& w) {
  std::vector<std::string> found;
  std::vector<std::string> texts = linesOf(w.messages());
  for (const std::string& box : w.boxes()) texts.push_back(box);
  for (const std::string& box : w.askedBoxes()) texts.push_back(box);
  for (const std::string& t : texts)
    if (t.find("/Work_") != std::string::npos || t.find(".pr0//") != std::string::npos ||
        t.find("Project1.pr0/Project1.pr0") != std::string::npos)
      found.push_back(t);
  return found;
}

class InstalledLostTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
    ASSERT_TRUE(installed::makeNewUser());
    fs::copy_file(fs::path(KBX_TEST_DATA_DIR) / "e2e" / kDataFile, s.userRoot / "データ" / kDataFile,
                  fs::copy_options::overwrite_existing);
  }
  // The lines of the message window that end a run well ("<name>：OK").
  static size_t okLines(Workbench& w) { return installed::countOf(w.messages(), "：OK"); }
  static bool waitOk(Workbench& w, size_t before, double seconds = 120) {
    return installed::waitFor([&] { return !w.running() || okLines(w) > before; }, seconds) && w.running();
  }
  // The data file placed and imported, a division 7 : 3 after it and run,
  // the project saved under its proposed name: the keys of both nodes.
  void makeSavedProject(Workbench& w, int& data, int& divide) {
    ASSERT_NO_FATAL_FAILURE(placeData(w, data));
    divide = installed::place(w, "データ操作\\ファイル分割", 60, 200);
    ASSERT_GT(divide, 0) << w.messages();
    installed::link(w, data, divide);
    w.click(icon(divide), 2);
    ASSERT_TRUE(w.waitShown("ファイル分割")) << installed::stateOf(w);
    w.type("ファイル分割/Text1", "7");
    w.type("ファイル分割/Text2", "3");
    const size_t oks = okLines(w);
    w.click("ファイル分割/Command1");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(waitOk(w, oks)) << w.messages();
    ASSERT_TRUE(installed::saveProject(w, installed::SaveWindow::Shows));
  }
  // The data file placed and imported, its data view closed: its key.
  static void placeData(Workbench& w, int& data) {
    data = installed::place(w, std::string("データ\\") + kDataFile, 60, 40);
    ASSERT_GT(data, 0) << w.messages();
    ASSERT_TRUE(installed::importData(w, data));
    ASSERT_NO_FATAL_FAILURE(closeTheView(w));
  }
  // The data view the import opens by itself, closed as the user closes it.
  static void closeTheView(Workbench& w) {
    automation::ObjectPtr viewer;
    long pid = 0;
    ASSERT_TRUE(installed::waitFor(
        [&] {
          for (long p : installed::programProcesses(installed::scratch().home, "DataSheetViewer")) {
            try {
              if ((viewer = installed::driverOf(p)) && automation::call(viewer, "Exists", {"kbxDataSheetViewer"}).toBool())
                return (pid = p) > 0;
            } catch (const automation::Error&) {
              // A viewer whose driver does not answer yet: looked at again.
            }
          }
          return false;
        },
        60))
        << installed::stateOf(w);
    automation::call(viewer, "Close", {"kbxDataSheetViewer"});
    viewer.reset();
    ASSERT_TRUE(installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }, 60));
  }
  // The saved tables of a node in the project folder.
  static std::vector<fs::path> savedTables(int key) {
    std::vector<fs::path> found;
    const std::string head = "qelNode" + std::to_string(key) + ".";
    for (const fs::path& file : installed::filesUnder(installed::savedProject()))
      if (file.filename().string().rfind(head, 0) == 0 && file.extension() == ".qdt") found.push_back(file);
    std::sort(found.begin(), found.end());
    return found;
  }
  // The "HasResult" lines of the saved project's files.
  static std::multiset<std::string> resultMarks() {
    std::multiset<std::string> marks;
    for (const fs::path& file : installed::filesUnder(installed::savedProject()))
      if (file.extension() != ".qdt")
        for (const std::string& line : linesOf(testsupport::readFile(file.string())))
          if (line.rfind("HasResult", 0) == 0) marks.insert(line);
    return marks;
  }
};

// The open project's folder removed (rm -rf), then 上書き保存: the save
// tells, node by node, that it keeps no result whose table is gone, naming
// the project's files; the saved project holds no result; the next start
// tells nothing false, and the data views name no work file.
TEST_F(InstalledLostTableTest, ASaveAfterTheProjectFolderWentKeepsNoResultWhoseTableIsGone) {
  int data = 0, divide = 0;
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  ASSERT_NO_FATAL_FAILURE(makeSavedProject(w, data, divide));
  const fs::path project = installed::savedProject();
  std::map<int, std::vector<fs::path>> tables = {{data, savedTables(data)}, {divide, savedTables(divide)}};
  ASSERT_EQ(tables[data].size(), 1u);
  ASSERT_EQ(tables[divide].size(), 2u);
  EXPECT_EQ(resultMarks(), (std::multiset<std::string>{"HasResult = True", "HasResult = True"}));

  fs::remove_all(project);
  const size_t before = w.messages().size();
  ASSERT_TRUE(installed::saveProject(w, installed::SaveWindow::MayShow));
  // One line a node, naming each of its tables by the project's file.
  for (const int key : {data, divide}) {
    SCOPED_TRACE("node " + std::to_string(key));
    const std::vector<std::string> told = linesWith(w, "を結果なしで保存します：", before);
    std::vector<std::string> mine;
    for (const std::string& line : told)
      if (line.find("/qelNode" + std::to_string(key) + ".") != std::string::npos) mine.push_back(line);
    ASSERT_EQ(mine.size(), 1u) << w.messages();
    for (const fs::path& table : tables[key])
      EXPECT_NE(mine[0].find("「" + table.string() + "」がありません"), std::string::npos) << mine[0];
  }
  EXPECT_EQ(resultMarks(), (std::multiset<std::string>{"HasResult = False", "HasResult = False"}));
  EXPECT_EQ(pathsNoUserHas(w), std::vector<std::string>{});
  ASSERT_EQ(w.exit(), 0) << w.output();

  // ---- the next start: nothing to tell of the nodes, which have no result
  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  ASSERT_TRUE(again.settle());
  EXPECT_EQ(installed::icons(again), (std::set<int>{data, divide}));
  EXPECT_EQ(linesWith(again, "結果を開けません"), std::vector<std::string>{}) << again.messages();
  EXPECT_EQ(linesWith(again, "がありません"), std::vector<std::string>{}) << again.messages();
  // The data views from the icons' menus: no table to show, and no file
  // named that the user never had.
  again.clickAt(icon(data), -1, -1, "right");
  ASSERT_TRUE(again.waitShown("mnuWindowFile")) << again.windows();
  again.clickItem("mnuWindowFile", "mnuDataView");
  ASSERT_TRUE(again.settle());
  installed::iconCommand(again, divide, "mnuPrjIconFunc", "mnuPrjIconFuncTableView");
  ASSERT_TRUE(again.settle());
  EXPECT_EQ(installed::programProcesses(installed::scratch().home, "DataSheetViewer"), std::vector<long>{});
  EXPECT_EQ(pathsNoUserHas(again), std::vector<std::string>{});
  EXPECT_EQ(linesWith(again, "見つかりません"), std::vector<std::string>{}) << again.messages();
  EXPECT_EQ(again.exit(), 0) << again.output();
}

// The data node's saved table cut to 0 bytes or removed between two
// sessions: the start names it once by the project's own file; the division
// that reads it says the same on its first use, whether a double click or
// 実行 from its menu, and runs nothing; no path is joined twice.
TEST_F(InstalledLostTableTest, ASavedTableCutToNothingOrGoneIsNamedAtTheStartAndAtTheFirstUse) {
  int data = 0, divide = 0;
  {
    Workbench w;
    ASSERT_TRUE(w.start()) << w.output();
    ASSERT_NO_FATAL_FAILURE(makeSavedProject(w, data, divide));
    ASSERT_EQ(w.exit(), 0) << w.output();
  }
  const std::vector<fs::path> tables = savedTables(data);
  ASSERT_EQ(tables.size(), 1u);
  const std::string saved = testsupport::readFile(tables[0].string());
  struct Harm {
    const char* what;
    bool removed;
  };
  struct Use {
    const char* what;
    std::function<void(Workbench&)> use;
  };
  const Use uses[] = {
      {"a double click", [&](Workbench& w) { w.click(icon(divide), 2); }},
      {"実行 from the menu", [&](Workbench& w) { installed::iconCommand(w, divide, "mnuPrjIconFunc", "mnuPrjIconFuncRun"); }},
  };
  for (const Harm& h : {Harm{"cut to nothing", false}, Harm{"removed", true}}) {
    const std::string told = "「" + std::string(kDataCaption) + "」の結果を開けません：「" + tables[0].string() +
                             (h.removed ? "」がありません。" : "」のサイズが０です。");
    for (const Use& u : uses) {
      SCOPED_TRACE(std::string(h.what) + ", " + u.what);
      if (h.removed)
        fs::remove(tables[0]);
      else
        fs::resize_file(tables[0], 0);
      // The session ends without a save, so that each use meets the table harmed.
      Workbench w;
      w.leaveBoxesUnanswered();
      ASSERT_TRUE(w.start()) << w.output();
      ASSERT_TRUE(w.settle());
      EXPECT_EQ(linesWith(w, "結果を開けません"), std::vector<std::string>{told}) << w.messages();
      const size_t before = w.messages().size(), oks = okLines(w);
      u.use(w);
      ASSERT_TRUE(installed::waitFor([&] { return !w.running() || !linesWith(w, "結果を開けません", before).empty(); }, 60))
          << installed::stateOf(w);
      ASSERT_TRUE(w.settle());
      EXPECT_EQ(linesWith(w, "結果を開けません", before), std::vector<std::string>{told}) << w.messages();
      EXPECT_EQ(linesWith(w, "見つかりません", before), std::vector<std::string>{}) << w.messages();
      EXPECT_FALSE(w.exists("ファイル分割")) << "the division's window opened on a table that is not there";
      EXPECT_EQ(okLines(w), oks) << w.messages();
      EXPECT_EQ(fs::exists(tables[0]), !h.removed);
      EXPECT_EQ(pathsNoUserHas(w), std::vector<std::string>{});
      EXPECT_EQ(w.exitWithoutSave(), 0) << w.output();
    }
    testsupport::writeFile(tables[0].string(), saved);
  }
}

// A filter between the data and the division, whose only saved table is
// removed between two sessions: the start names it; the filter is shown
// without a result; the division's double click names the table again and
// runs nothing (the filter is not run again behind the user's back), and so
// does a second double click.
TEST_F(InstalledLostTableTest, ANodeWhoseOnlyTableIsGoneIsNamedAndNotRunAgainSilently) {
  int data = 0, filter = 0, divide = 0;
  {
    Workbench w;
    ASSERT_TRUE(w.start()) << w.output();
    ASSERT_NO_FATAL_FAILURE(placeData(w, data));
    filter = installed::place(w, "データ操作\\フィルタリング", 60, 160);
    ASSERT_GT(filter, 0) << w.messages();
    installed::link(w, data, filter);
    w.click(icon(filter), 2);
    ASSERT_TRUE(w.waitShown("フィルタリング")) << installed::stateOf(w);
    w.clickItem("フィルタリング/List1", "面積", 2);
    w.type("フィルタリング/Text1", "<1500");
    const size_t oks = okLines(w);
    w.click("フィルタリング/Command1");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(waitOk(w, oks)) << w.messages();
    divide = installed::place(w, "データ操作\\ファイル分割", 60, 280);
    ASSERT_GT(divide, 0) << w.messages();
    installed::link(w, filter, divide);
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(installed::saveProject(w, installed::SaveWindow::Shows));
    ASSERT_EQ(w.exit(), 0) << w.output();
  }
  const std::vector<fs::path> tables = savedTables(filter);
  ASSERT_EQ(tables.size(), 1u);
  fs::remove(tables[0]);

  Workbench w;
  w.leaveBoxesUnanswered();
  ASSERT_TRUE(w.start()) << w.output();
  ASSERT_TRUE(w.settle());
  const std::vector<std::string> told = linesWith(w, "結果を開けません");
  ASSERT_EQ(told.size(), 1u) << w.messages();
  EXPECT_NE(told[0].find("の結果を開けません：「" + tables[0].string() + "」がありません。"), std::string::npos) << told[0];
  for (const char* click : {"the first double click", "the second"}) {
    SCOPED_TRACE(click);
    const size_t before = w.messages().size(), oks = okLines(w);
    w.click(icon(divide), 2);
    ASSERT_TRUE(installed::waitFor([&] { return !w.running() || !linesWith(w, "結果を開けません", before).empty(); }, 60))
        << installed::stateOf(w);
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(linesWith(w, "結果を開けません", before), told) << w.messages();
    EXPECT_EQ(okLines(w), oks) << w.messages();
    EXPECT_FALSE(w.exists("ファイル分割")) << "the division's window opened on a table that is not there";
  }
  EXPECT_FALSE(fs::exists(tables[0]));
  EXPECT_EQ(pathsNoUserHas(w), std::vector<std::string>{});
  EXPECT_EQ(w.exitWithoutSave(), 0) << w.output();
}

}  // namespace
