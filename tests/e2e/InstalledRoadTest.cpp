// The user's roads through the installed workbench, started as its own
// program from a login shell and driven through its windows offscreen.
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>

#include "platform/automation/Automation.h"
#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

// The public data set of these tests (tests/data/e2e/README.md).
const char* kDataFile = "乳腺診断.csv";

std::string icon(int key) { return "frmMain/Picture2/UsrIcon1_" + std::to_string(key) + "/Image1"; }

class InstalledRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
  }
  // The user's data: the first start makes the user's folder, the file is
  // copied into its data area.
  void copyDataIn() {
    const installed::Scratch& s = installed::scratch();
    if (!fs::exists(s.userRoot)) {
      Workbench first;
      ASSERT_TRUE(first.start()) << first.output();
      ASSERT_EQ(first.exit(), 0) << first.output();
    }
    fs::copy_file(fs::path(KBX_TEST_DATA_DIR) / "e2e" / kDataFile, s.userRoot / "データ" / kDataFile,
                  fs::copy_options::overwrite_existing);
  }
  // The keys of the icons on the canvas.
  std::set<int> icons(Workbench& w) {
    std::set<int> keys;
    std::istringstream in(w.call("Describe", {"frmMain/Picture2"}));
    for (std::string line; std::getline(in, line);)
      if (line.rfind("UsrIcon1_", 0) == 0) keys.insert(std::stoi(line.substr(9, line.find('\t') - 9)));
    return keys;
  }
  // An item of the object browser clicked, then the canvas at (x, y): the
  // new icon's key, 0 when none came.
  int place(Workbench& w, const std::string& item, int x, int y) {
    const std::set<int> before = icons(w);
    w.clickItem("frmMain/TreeView1", item);
    w.clickAt("frmMain/Picture2", x, y);
    w.settle();
    for (int k : icons(w))
      if (!before.count(k)) return k;
    return 0;
  }
  // A middle-button drag from one icon released over the other.
  void link(Workbench& w, int from, int to) {
    w.drag(icon(from), "middle", icon(to));
    w.settle();
  }
  // A node's dialog by a double click on its icon; the path of the dialog.
  bool openDialog(Workbench& w, int key, const std::string& dialog) {
    w.click(icon(key), 2);
    return w.waitShown(dialog);
  }
  // What the program left: its processes, its run-time and temp files.
  void expectNothingLeft(long pid) {
    const installed::Scratch& s = installed::scratch();
    EXPECT_TRUE(installed::processesWithHome(s.home).empty())
        << ::testing::PrintToString(installed::processesWithHome(s.home));
    // The table of active objects is the user's; the program's entries go.
    for (const fs::path& folder : {s.tmp, s.runtime, s.runningObjects}) {
      std::vector<std::string> left;
      for (const auto& e : fs::directory_iterator(folder))
        if (e.path() != s.runningObjects) left.push_back(e.path().filename().string());
      EXPECT_TRUE(left.empty()) << folder << ": " << ::testing::PrintToString(left);
    }
    const fs::path ds = s.userRoot / "temp" / "ds";
    std::vector<std::string> stores;
    if (fs::is_directory(ds))
      for (const auto& e : fs::directory_iterator(ds)) stores.push_back(e.path().filename().string());
    EXPECT_TRUE(stores.empty()) << "data stores left after exit of " << pid << ": "
                                << ::testing::PrintToString(stores);
  }
  // The CPU share of a core the program used over a few idle seconds (a
  // measurement over time: nothing to wait for).
  double idleCpuShare(Workbench& w, double seconds = 3) {
    const double before = installed::cpuSeconds(w.pid());
    const auto t0 = std::chrono::steady_clock::now();
    installed::waitFor([] { return false; }, seconds);
    const double used = installed::cpuSeconds(w.pid()) - before;
    return used / std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }
};

TEST_F(InstalledRoadTest, StartAndExitLeaveNothing) {
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  EXPECT_TRUE(w.exists("frmMain/TreeView1"));
  EXPECT_LT(idleCpuShare(w), 0.05);
  EXPECT_EQ(w.exit(), 0) << w.output();
  expectNothingLeft(w.pid());
}

// Not run yet: the installed data view does not end when its window is
// closed, and the road beyond the filter (learners, prediction, the second
// start) is still being written.
TEST_F(InstalledRoadTest, DISABLED_CsvViewFilterDivisionSaveExitRestart) {
  ASSERT_NO_FATAL_FAILURE(copyDataIn());
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();

  // ---- the CSV file placed from the browser and imported
  const int data = place(w, std::string("データ\\") + kDataFile, 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  ASSERT_TRUE(openDialog(w, data, "Data Import*")) << w.windows();
  w.click("Data Import*/Command2");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("Data Import*"));

  // ---- its data view, opened from the icon's menu and closed
  w.clickAt(icon(data), -1, -1, "right");
  ASSERT_TRUE(w.waitShown("mnuWindowFile"));
  w.clickItem("mnuWindowFile", "mnuDataView");
  ASSERT_TRUE(w.settle());
  const installed::Scratch& s = installed::scratch();
  automation::ObjectPtr viewer;
  ASSERT_TRUE(installed::waitFor(
      [&] {
        for (long pid : installed::programProcesses(s.home, "DataSheetViewer"))
          if ((viewer = installed::driverOf(pid))) return true;
        return false;
      },
      60))
      << w.messages();
  std::string viewerWindows;
  ASSERT_TRUE(installed::waitFor(
      [&] { return !(viewerWindows = automation::call(viewer, "Windows").toString()).empty(); }, 60));
  const std::string viewerWindow = viewerWindows.substr(0, viewerWindows.find('\t'));
  EXPECT_EQ(viewerWindow, "kbxDataSheetViewer") << viewerWindows;
  EXPECT_NE(automation::call(viewer, "Items", {viewerWindow + "/grid"}).toString().find("悪性"), std::string::npos);
  // Its window closed as the user closes it: the viewer program ends.
  automation::call(viewer, "Close", {viewerWindow});
  viewer.reset();
  EXPECT_TRUE(installed::waitFor([&] { return installed::programProcesses(s.home, "DataSheetViewer").empty(); }, 60));
  // The workbench idles once the view has gone.
  EXPECT_LT(idleCpuShare(w), 0.05);

  // ---- a filter on the data: 面積 < 1500
  const int filter = place(w, "データ操作\\フィルタリング", 60, 160);
  ASSERT_GT(filter, 0) << w.messages();
  link(w, data, filter);
  ASSERT_TRUE(openDialog(w, filter, "フィルタリング")) << w.messages();
  w.clickItem("フィルタリング/List1", "面積", 2);
  w.type("フィルタリング/Text1", "<1500");
  w.click("フィルタリング/Command1");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitMessage("フィルタリング：OK")) << w.messages();

  // ---- a division into learning and test parts, 7 : 3 with the seed 7
  const int divide = place(w, "データ操作\\ファイル分割", 60, 280);
  ASSERT_GT(divide, 0) << w.messages();
  link(w, filter, divide);
  ASSERT_TRUE(openDialog(w, divide, "ファイル分割")) << w.messages();
  w.type("ファイル分割/Text1", "7");
  w.type("ファイル分割/Text2", "3");
  w.click("ファイル分割/Option5");
  w.type("ファイル分割/Text5", "7");
  w.click("ファイル分割/Command1");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitMessage("ファイル分割：OK")) << w.messages();

  // ---- saved under the proposed name, the workbench ended
  w.trigger("frmMain/mnuProjSave");
  ASSERT_TRUE(w.waitShown("オブジェクトパス選択"));
  w.click("オブジェクトパス選択/QPushButton[0]");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(w.waitGone("オブジェクトパス選択"));
  EXPECT_TRUE(fs::is_directory(s.userRoot / "プロジェクト" / "Project1.pr0")) << w.messages();
  EXPECT_LT(idleCpuShare(w), 0.05);
  ASSERT_EQ(w.exit(), 0) << w.output();
  expectNothingLeft(w.pid());

  // ---- the next start brings the project back with its nodes
  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  EXPECT_EQ(again.text("frmMain"), "Kobix Studio - [プロジェクト\\Project1.pr0]");
  EXPECT_EQ(icons(again), (std::set<int>{data, filter, divide}));
  EXPECT_EQ(again.exit(), 0);
  expectNothingLeft(again.pid());
  EXPECT_TRUE(again.boxes().empty()) << ::testing::PrintToString(again.boxes());
}

}  // namespace
