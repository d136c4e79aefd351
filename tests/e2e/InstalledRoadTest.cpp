// The user's roads through the installed workbench, started as its own
// program from a login shell and driven through its windows offscreen.
#include <QRect>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>

#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/XvfbDisplay.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;
using installed::icon;
using installed::icons;
using installed::link;
using installed::place;
using installed::tempFiles;

// The public data set of these tests (tests/data/e2e/README.md).
const char* kDataFile = "乳腺診断.csv";
// A user's larger table of the same shape, made by the test (see
// writeLargeData).
const char* kLargeFile = "大量診断.csv";

// Each model's right predictions among the 166 rows of the test part (see
// the road); scikit-learn's same methods on the same rows give the same
// figures (tests/data/e2e/reference.py).
const std::map<std::string, int> kReference = {
    {"Decision Tree", 151}, {"Support Vector Machine", 156}, {"k-NN分析", 154}};

// `rows` rows with the columns of the public data set, their values made
// from the row's number.
void writeLargeData(const fs::path& file, int rows) {
  std::ofstream out(file, std::ios::binary);
  out << "番号,半径,きめ,周囲長,面積,滑らかさ,緻密さ,凹み,凹点,対称性,フラクタル次元,診断\n";
  for (int r = 1; r <= rows; ++r) {
    out << r;
    for (int c = 1; c <= 10; ++c) out << ',' << c * 10 + (r * (7 + c) % 1000) / 100.0 + 0.125;
    out << ',' << (r % 3 ? "良性" : "悪性") << '\n';
  }
}

class InstalledRoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
  }
  // The user's data: the first start makes the user's folder, the file is
  // copied into its data area.
  void copyDataIn() {
    ASSERT_TRUE(installed::makeUserRoot());
    fs::copy_file(fs::path(KBX_TEST_DATA_DIR) / "e2e" / kDataFile, installed::scratch().userRoot / "データ" / kDataFile,
                  fs::copy_options::overwrite_existing);
  }
  // A node's dialog by a double click on its icon; the path of the dialog.
  bool openDialog(Workbench& w, int key, const std::string& dialog) {
    w.click(icon(key), 2);
    return w.waitShown(dialog);
  }
  // The lines of the message window that end a run well ("<name>：OK").
  int okLines(Workbench& w) {
    const std::string m = w.messages();
    int n = 0;
    for (size_t at = 0; (at = m.find("：OK", at)) != std::string::npos; at += 3) ++n;
    return n;
  }
  bool waitOk(Workbench& w, int before, double seconds = 120) {
    return installed::waitFor([&] { return !w.running() || okLines(w) > before; }, seconds) && w.running();
  }
  // A data view the workbench opened (a viewer process not seen before,
  // its window shown with the data), closed as the user closes it: the
  // viewer ends and the workbench reaps it.
  void viewAndClose(Workbench& w, std::set<long>& seen) {
    const installed::Scratch& s = installed::scratch();
    automation::ObjectPtr viewer;
    long pid = 0;
    ASSERT_TRUE(installed::waitFor(
        [&] {
          for (long p : installed::programProcesses(s.home, "DataSheetViewer"))
            if (!seen.count(p) && (viewer = installed::driverOf(p))) return (pid = p) > 0;
          return false;
        },
        60))
        << w.messages();
    seen.insert(pid);
    std::string windows;
    ASSERT_TRUE(installed::waitFor(
        [&] { return !(windows = automation::call(viewer, "Windows").toString()).empty(); }, 60));
    const std::string window = windows.substr(0, windows.find('\t'));
    EXPECT_EQ(window, "kbxDataSheetViewer") << windows;
    EXPECT_NE(automation::call(viewer, "Items", {window + "/grid"}).toString().find("悪性"), std::string::npos);
    automation::call(viewer, "Close", {window});
    viewer.reset();
    const fs::path entry = fs::path("/proc") / std::to_string(pid);
    EXPECT_TRUE(installed::waitFor([&] { return !fs::exists(entry); }, 60))
        << "the viewer " << pid << " still runs or was not reaped";
  }
  // A CSV file of the user's data area placed from the browser and imported
  // through the dialog of a double click on its icon (`data` its key); the
  // data view that shows after the import is closed.
  void importData(Workbench& w, const std::string& file, int& data, std::set<long>& viewers) {
    data = place(w, "データ\\" + file, 60, 40);
    ASSERT_GT(data, 0) << w.messages();
    ASSERT_TRUE(openDialog(w, data, "Data Import*")) << w.windows();
    w.click("Data Import*/Command2");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.waitGone("Data Import*"));
    ASSERT_NO_FATAL_FAILURE(viewAndClose(w, viewers));
  }
  // The fixed matching grid of a node with one input: the parent output
  // whose name ends so chosen in its list, then OK.
  void chooseInput(Workbench& w, const std::string& ending) {
    const std::string form = "入出力名マッチング定義";
    ASSERT_TRUE(w.waitShown(form)) << w.windows() << w.messages();
    const std::vector<std::string> rows = w.items(form + "/m_matchingCnt");
    ASSERT_FALSE(rows.empty());
    w.clickItem(form + "/m_matchingCnt", rows[0].substr(rows[0].find('\t') + 1));
    ASSERT_TRUE(w.settle());
    std::string choice;
    for (const std::string& item : w.items(form + "/m_userInputCnt"))
      if (item.size() >= ending.size() && item.compare(item.size() - ending.size(), ending.size(), ending) == 0)
        choice = item;
    ASSERT_FALSE(choice.empty()) << ::testing::PrintToString(w.items(form + "/m_userInputCnt"));
    w.clickItem(form + "/m_userInputCnt", choice);
    w.click(form + "/m_OKButton");
    ASSERT_TRUE(w.settle());
  }
  // The variable matching grid: the row whose data name ends so clicked and
  // deleted with the Delete key, then OK.
  void dropInput(Workbench& w, const std::string& ending) {
    const std::string form = "入出力名マッチング定義";
    ASSERT_TRUE(w.waitShown(form)) << w.windows() << w.messages();
    std::string cell;
    for (const std::string& row : w.items(form + "/m_matchingCnt")) {
      const std::string name = row.substr(row.find('\t') + 1);
      if (name.size() >= ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
        cell = name;
    }
    ASSERT_FALSE(cell.empty()) << ::testing::PrintToString(w.items(form + "/m_matchingCnt"));
    w.clickItem(form + "/m_matchingCnt", cell);
    w.call("Key", {form + "/m_matchingCnt", "Delete"});
    ASSERT_TRUE(w.settle());
    for (const std::string& row : w.items(form + "/m_matchingCnt"))
      EXPECT_EQ(row.find(ending), std::string::npos) << row;
    w.click(form + "/m_OKButton");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.waitGone(form));
  }
  // The tree program's parameter window: the target, every measurement
  // checked as an explanatory column, then 実行.
  void growTree(Workbench& w, const std::string& target = "診断") {
    const installed::Scratch& s = installed::scratch();
    automation::ObjectPtr bench;
    ASSERT_TRUE(installed::waitFor(
        [&] {
          for (long p : installed::programProcesses(s.home, "treeBench"))
            if ((bench = installed::driverOf(p))) return true;
          return false;
        },
        60))
        << w.messages();
    const std::string window = "Decision Tree";
    ASSERT_TRUE(installed::waitFor(
        [&] { return automation::call(bench, "Exists", {window + "/lstInputs"}).toBool(); }, 60));
    automation::call(bench, "ClickItem", {window + "/cmbTarget", target, "left", 1});
    for (const char* column : {"半径", "きめ", "周囲長", "面積", "滑らかさ", "緻密さ", "凹み", "凹点", "対称性",
                               "フラクタル次元"}) {
      automation::call(bench, "ClickItem", {window + "/lstInputs", column, "left", 1});
      automation::call(bench, "Key", {window + "/lstInputs", "Space"});
    }
    ASSERT_TRUE(installed::waitFor([&] { return automation::call(bench, "Busy").toLong() == 0; }, 60));
    ASSERT_EQ(automation::call(bench, "Errors").toString(), "");
    EXPECT_EQ(automation::call(bench, "Text", {window + "/cmbTarget"}).toString(), target);
    // The program ends after its run: nothing more is asked of it.
    automation::call(bench, "Click", {window + "/cmdOK", -1, -1, "left", 1});
  }
  // The tree program's parameter window as it opens on the node's stored
  // settings: the target it shows, then 実行 with nothing changed.
  std::string runTreeAsShown(Workbench& w) {
    const installed::Scratch& s = installed::scratch();
    automation::ObjectPtr bench;
    const bool found = installed::waitFor(
        [&] {
          for (long p : installed::programProcesses(s.home, "treeBench"))
            if ((bench = installed::driverOf(p))) return true;
          return false;
        },
        60);
    EXPECT_TRUE(found) << w.messages();
    if (!found) return "";
    const std::string window = "Decision Tree";
    EXPECT_TRUE(installed::waitFor(
        [&] { return automation::call(bench, "Exists", {window + "/lstInputs"}).toBool(); }, 60));
    const std::string target = automation::call(bench, "Text", {window + "/cmbTarget"}).toString();
    automation::call(bench, "Click", {window + "/cmdOK", -1, -1, "left", 1});
    return target;
  }
  // The text of the node's parameter file in the open project's work folder.
  std::string parameterFile(int key) {
    const std::string name = "qelNode" + std::to_string(key) + ".par";
    for (const fs::path& file : installed::filesUnder(installed::scratch().userRoot))
      if (file.filename() == name && file.parent_path().filename().string().rfind("Work_", 0) == 0)
        return testsupport::readFile(file.string());
    return "";
  }
  // The prediction node's dialog: the mode's option, then OK; the run ends
  // with its line in the message window.
  void runPrediction(Workbench& w, int predict, const std::string& mode) {
    const auto start = fs::file_time_type::clock::now() - std::chrono::milliseconds(500);
    ASSERT_TRUE(openDialog(w, predict, "Prediction")) << w.windows() << w.messages();
    ASSERT_TRUE(w.settle()) << w.call("Describe", {"Prediction"});
    w.click("Prediction/" + mode);
    const int oks = okLines(w);
    w.click("Prediction/Command1");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(waitOk(w, oks, 300)) << mode << "\n" << w.messages();
    ASSERT_TRUE(w.waitGone("Prediction")) << w.windows();
    // The tables each mode writes.  The first "OK" is a step's (the join of
    // the answers): the run goes on writing its tables after it.
    const std::set<std::string> validated = {"result", "agreement", "summary", "recall", "precision"};
    const std::set<std::string> expected = mode == "Option1" ? std::set<std::string>{"result"} : validated;
    std::set<std::string> written;
    EXPECT_TRUE(installed::waitFor([&] { return (written = tablesWritten(predict, start)) == expected; }, 300))
        << mode << " " << ::testing::PrintToString(written);
    ASSERT_TRUE(w.settle());
  }
  // The names of the node's tables ("qelNode<key>.<name>.qdt") written
  // since then.
  std::set<std::string> tablesWritten(int predict, fs::file_time_type since) {
    std::set<std::string> names;
    const std::string head = "qelNode" + std::to_string(predict) + ".";
    for (const fs::path& file : installed::filesUnder(installed::scratch().userRoot)) {
      const std::string name = file.filename().string();
      if (name.rfind(head, 0) == 0 && file.extension() == ".qdt" && installed::timeOf(file) >= since &&
          installed::sizeOf(file) > 0)
        names.insert(name.substr(head.size(), name.size() - head.size() - 4));
    }
    return names;
  }
  // The prediction's result tables of the node (in the work folder and the
  // saved project).
  std::vector<fs::path> results(int predict) { return tables(predict, "result"); }
  // A node's tables of that name, written, anywhere in the user's folder.
  std::vector<fs::path> tables(int key, const std::string& table, const fs::path& under = installed::scratch().userRoot) {
    std::vector<fs::path> found;
    const std::string name = "qelNode" + std::to_string(key) + "." + table + ".qdt";
    for (const fs::path& file : installed::filesUnder(under))
      if (file.filename() == name && installed::sizeOf(file) > 0) found.push_back(file);
    return found;
  }
  // The newest result table of the node, written after `since`.
  bool newestResult(int predict, fs::file_time_type since, dslib::DataSheet& sheet) {
    std::vector<fs::path> found = results(predict);
    if (found.empty()) return false;
    std::sort(found.begin(), found.end(),
              [](const fs::path& a, const fs::path& b) { return fs::last_write_time(a) < fs::last_write_time(b); });
    EXPECT_GE(fs::last_write_time(found.back()), since) << found.back() << " is older than the run";
    return installed::readSheet(found.back(), sheet);
  }
  // Each model's right predictions in the newest result table (166 rows),
  // written after `since`: the target column against each model's
  // prediction column.
  std::map<std::string, int> accuracies(int predict, fs::file_time_type since = fs::file_time_type::min()) {
    std::map<std::string, int> out;
    dslib::DataSheet sheet(100);
    EXPECT_TRUE(newestResult(predict, since, sheet)) << "no result of node " << predict;
    // The target, then one prediction column per model, then their
    // agreement.
    const std::vector<std::string> names = sheet.column_names();
    EXPECT_EQ(names, (std::vector<std::string>{"診断", "Decision Tree", "Support Vector Machine", "k-NN分析",
                                               "全モデル一致"}));
    EXPECT_EQ(sheet.row_count(), 166);
    if (names.size() < 4) return out;
    for (int c = 1; c <= 3; ++c) {
      int right = 0;
      for (int r = 0; r < sheet.row_count(); ++r) right += sheet.string_cell(r, c) == sheet.string_cell(r, 0);
      out[names[c]] = right;
    }
    return out;
  }
  // What the program left: its processes, its run-time and temp files.
  void expectNothingLeft(long pid) {
    const std::vector<std::string> left = installed::leftovers();
    EXPECT_TRUE(left.empty()) << "left after exit of " << pid << ": " << ::testing::PrintToString(left);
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

// The main road: the CSV file imported (its data view opens by itself and
// is closed; a second one from the icon's menu too), filtered, divided 7 : 3
// with the seed 7, a decision tree, an SVM and a kNN learnt on the learning
// part, one prediction node that all three models share run with 予測, 検証
// and 評価 on the test part; saved, ended, started again and the prediction
// run once more.  The division's seed fixes its rows (the generator is the
// C library's, seeded by the setting), and the learners are deterministic, so
// each model's accuracy on the test part is a stored figure.
TEST_F(InstalledRoadTest, CsvViewFilterDivisionLearnPredictSaveExitRestart) {
  ASSERT_NO_FATAL_FAILURE(copyDataIn());
  const installed::Scratch& s = installed::scratch();
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();

  // ---- the CSV file placed from the browser and imported; its data view
  // shows after the import
  int data = 0;
  std::set<long> viewers;
  ASSERT_NO_FATAL_FAILURE(importData(w, kDataFile, data, viewers));

  // ---- its data view again, from the icon's menu, and closed
  w.clickAt(icon(data), -1, -1, "right");
  ASSERT_TRUE(w.waitShown("mnuWindowFile"));
  w.clickItem("mnuWindowFile", "mnuDataView");
  ASSERT_TRUE(w.settle());
  ASSERT_NO_FATAL_FAILURE(viewAndClose(w, viewers));
  // The workbench idles once the views have gone.
  EXPECT_LT(idleCpuShare(w), 0.05);

  // ---- a filter on the data: 面積 < 1500
  const int filter = place(w, "データ操作\\フィルタリング", 60, 160);
  ASSERT_GT(filter, 0) << w.messages();
  link(w, data, filter);
  ASSERT_TRUE(openDialog(w, filter, "フィルタリング")) << w.messages();
  w.clickItem("フィルタリング/List1", "面積", 2);
  w.type("フィルタリング/Text1", "<1500");
  int oks = okLines(w);
  w.click("フィルタリング/Command1");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(waitOk(w, oks)) << w.messages();

  // ---- a division into learning and test parts, 7 : 3 with the seed 7
  const int divide = place(w, "データ操作\\ファイル分割", 60, 280);
  ASSERT_GT(divide, 0) << w.messages();
  link(w, filter, divide);
  ASSERT_TRUE(openDialog(w, divide, "ファイル分割")) << w.messages();
  w.type("ファイル分割/Text1", "7");
  w.type("ファイル分割/Text2", "3");
  w.click("ファイル分割/Option5");
  w.type("ファイル分割/Text5", "7");
  oks = okLines(w);
  w.click("ファイル分割/Command1");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(waitOk(w, oks)) << w.messages();

  // ---- the learners on the learning part, chosen in the matching grid
  const std::string classes = "データ探索\\分類分析\\";
  const int tree = place(w, classes + "Decision Tree", 60, 400);
  const int svm = place(w, classes + "Support Vector Machine", 200, 400);
  const int knn = place(w, classes + "k-NN分析", 340, 400);
  ASSERT_TRUE(tree > 0 && svm > 0 && knn > 0) << w.messages();
  for (int learner : {tree, svm, knn}) link(w, divide, learner);

  oks = okLines(w);
  w.click(icon(tree), 2);
  ASSERT_NO_FATAL_FAILURE(chooseInput(w, ".学習用Data"));
  ASSERT_NO_FATAL_FAILURE(growTree(w));
  ASSERT_TRUE(waitOk(w, oks, 300)) << w.messages();

  for (const auto& [key, dialog] : {std::pair{svm, "Support Vector Machine"}, std::pair{knn, "kNN分析"}}) {
    oks = okLines(w);
    w.click(icon(key), 2);
    ASSERT_NO_FATAL_FAILURE(chooseInput(w, ".学習用Data"));
    ASSERT_TRUE(w.waitShown(dialog)) << w.windows() << w.messages();
    w.clickItem(std::string(dialog) + "/Combo1", "診断");
    w.click(std::string(dialog) + "/Command1");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(waitOk(w, oks, 300)) << dialog << "\n" << w.messages();
  }

  // ---- one prediction node for the three models and the division: the
  // learning part is dropped in its matching grid
  const int predict = place(w, classes + "予測", 480, 280);
  ASSERT_GT(predict, 0) << w.messages();
  for (int parent : {divide, tree, svm, knn}) link(w, parent, predict);
  w.clickAt(icon(predict), -1, -1, "right");
  ASSERT_TRUE(w.waitShown("mnuPrjIconFunc")) << w.windows();
  w.clickItem("mnuPrjIconFunc", "mnuPrjIconFuncIOMatching");
  ASSERT_NO_FATAL_FAILURE(dropInput(w, ".学習用Data"));

  std::map<std::string, int> accuracy;
  const std::set<std::string> tempBefore = tempFiles();
  for (const char* mode : {"Option1", "Option2", "Option3"}) {
    ASSERT_NO_FATAL_FAILURE(runPrediction(w, predict, mode));
  }
  // The prediction runs took their temp files away when they ended.
  std::set<std::string> madeByRuns;
  for (const std::string& name : tempFiles())
    if (!tempBefore.count(name)) madeByRuns.insert(name);
  EXPECT_TRUE(madeByRuns.empty()) << ::testing::PrintToString(madeByRuns);
  ASSERT_NO_FATAL_FAILURE(accuracy = accuracies(predict));
  EXPECT_EQ(accuracy, kReference) << ::testing::PrintToString(accuracy);
  EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();

  // ---- saved under the proposed name, the workbench ended
  ASSERT_TRUE(installed::saveProject(w, installed::SaveWindow::Shows));
  // The save ends with its line in the message window.
  const std::string saved = "プロジェクト(Project1.pr0)が「プロジェクト」に保存されました。";
  ASSERT_NE(w.messages().find(saved), std::string::npos) << w.messages();
  EXPECT_TRUE(fs::is_directory(s.userRoot / "プロジェクト" / "Project1.pr0")) << w.messages();
  EXPECT_LT(idleCpuShare(w), 0.05);
  ASSERT_EQ(w.exit(), 0) << w.output();
  expectNothingLeft(w.pid());
  EXPECT_EQ(tempFiles(), std::set<std::string>{}) << "left in the temp folder after the end";

  // ---- the next start brings the project back; the learners run again
  // (再実行) and the prediction runs again on the data the project keeps,
  // with the same figures.  The runs write into the work copy only: until the
  // save the saved project stays byte for byte as it was saved.
  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  EXPECT_EQ(again.text("frmMain"), "Kobix Studio - [プロジェクト\\Project1.pr0]");
  EXPECT_EQ(icons(again), (std::set<int>{data, filter, divide, tree, svm, knn, predict}));
  const fs::path project = installed::savedProject();
  const auto asSaved = testsupport::contentsUnder(project);
  for (int key : {tree, svm, knn}) {
    oks = okLines(again);
    installed::iconCommand(again, key, "mnuPrjIconFunc", "mnuPrjIconFuncReRun");
    ASSERT_TRUE(waitOk(again, oks, 300)) << key << "\n" << again.messages();
    ASSERT_TRUE(again.settle());
    EXPECT_EQ(testsupport::changedFiles(asSaved, testsupport::contentsUnder(project)), "")
        << "the saved project changed by the run of node " << key;
  }
  // (The file system's clock is coarser than the program's.)
  const auto rerun = fs::file_time_type::clock::now() - std::chrono::milliseconds(500);
  ASSERT_NO_FATAL_FAILURE(runPrediction(again, predict, "Option2"));
  EXPECT_EQ(accuracies(predict, rerun), kReference);
  EXPECT_EQ(testsupport::changedFiles(asSaved, testsupport::contentsUnder(project)), "")
      << "the saved project changed by the prediction's run";
  ASSERT_TRUE(installed::saveProject(again, installed::SaveWindow::DoesNotShow));
  ASSERT_NE(again.messages().find(saved), std::string::npos) << again.messages();
  EXPECT_LT(idleCpuShare(again), 0.05);
  const size_t boxesBefore = again.boxes().size();
  EXPECT_EQ(again.exit(), 0);
  expectNothingLeft(again.pid());
  EXPECT_EQ(tempFiles(), std::set<std::string>{}) << "left in the temp folder after the end";
  // The session asked nothing but whether to end.
  const std::vector<std::string> boxes = again.boxes();
  EXPECT_EQ(std::vector<std::string>(boxes.begin() + std::min(boxesBefore, boxes.size()), boxes.end()),
            std::vector<std::string>{"Kobix Studio を終了してよろしいですか？"});
}

// The public data set with its target named 予測値, the name the learners
// give their prediction column: a decision tree and a kNN learnt on it, one
// prediction node for both.  Each model column of 予測 holds that model's own
// predictions, the same, row by row, as the 検証 of the same node gives them.
TEST_F(InstalledRoadTest, ATargetNamedLikeThePredictionColumnIsNeverShownAsAModelsPrediction) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  const std::string file = "予測値診断.csv";
  {
    std::ifstream in(fs::path(KBX_TEST_DATA_DIR) / "e2e" / kDataFile, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    std::string csv = text.str();
    const size_t target = csv.find(",診断\r\n");
    ASSERT_NE(target, std::string::npos);
    csv.replace(target, 7, ",予測値");
    std::ofstream(s.userRoot / "データ" / file, std::ios::binary) << csv;
  }
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  int data = 0;
  std::set<long> viewers;
  ASSERT_NO_FATAL_FAILURE(importData(w, file, data, viewers));

  const std::string classes = "データ探索\\分類分析\\";
  const int tree = place(w, classes + "Decision Tree", 60, 200);
  const int knn = place(w, classes + "k-NN分析", 240, 200);
  ASSERT_TRUE(tree > 0 && knn > 0) << w.messages();
  link(w, data, tree);
  link(w, data, knn);
  int oks = okLines(w);
  w.click(icon(tree), 2);
  ASSERT_NO_FATAL_FAILURE(growTree(w, "予測値"));
  ASSERT_TRUE(waitOk(w, oks, 300)) << w.messages();
  oks = okLines(w);
  ASSERT_TRUE(openDialog(w, knn, "kNN分析")) << w.windows() << w.messages();
  w.clickItem("kNN分析/Combo1", "予測値");
  w.click("kNN分析/Command1");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(waitOk(w, oks, 300)) << w.messages();

  const int predict = place(w, classes + "予測", 150, 340);
  ASSERT_GT(predict, 0) << w.messages();
  for (int parent : {data, tree, knn}) link(w, parent, predict);
  // The columns of those names in the newest result.
  const auto modelColumns = [&](fs::file_time_type since, const std::vector<std::string>& wanted) {
    std::map<std::string, std::vector<std::string>> columns;
    dslib::DataSheet sheet(100);
    EXPECT_TRUE(newestResult(predict, since, sheet));
    const std::vector<std::string> names = sheet.column_names();
    for (const std::string& model : wanted) {
      const auto at = std::find(names.begin(), names.end(), model);
      EXPECT_NE(at, names.end()) << model << " not in " << ::testing::PrintToString(names);
      if (at == names.end()) continue;
      for (int r = 0; r < sheet.row_count(); ++r) columns[model].push_back(sheet.string_cell(r, int(at - names.begin())));
    }
    return columns;
  };
  const auto justNow = [] { return fs::file_time_type::clock::now() - std::chrono::milliseconds(500); };
  auto since = justNow();
  // 予測: the models' columns alone; 検証: the target before them.
  ASSERT_NO_FATAL_FAILURE(runPrediction(w, predict, "Option1"));
  const auto predicted = modelColumns(since, {"Decision Tree", "k-NN分析"});
  since = justNow();
  ASSERT_NO_FATAL_FAILURE(runPrediction(w, predict, "Option2"));
  const auto validated = modelColumns(since, {"予測値", "Decision Tree", "k-NN分析"});
  ASSERT_EQ(validated.size(), 3u);
  const std::vector<std::string>& target = validated.at("予測値");
  ASSERT_EQ(target.size(), 569u);
  for (const char* model : {"Decision Tree", "k-NN分析"}) {
    SCOPED_TRACE(model);
    ASSERT_EQ(predicted.count(model), 1u);
    const std::vector<std::string>& mine = predicted.at(model);
    const std::vector<std::string>& checked = validated.at(model);
    ASSERT_EQ(mine.size(), target.size());
    ASSERT_EQ(checked.size(), target.size());
    int same = 0, wrong = 0;
    for (size_t r = 0; r < target.size(); ++r) {
      same += mine[r] == checked[r];
      wrong += checked[r] != target[r];
    }
    EXPECT_EQ(same, 569) << "rows where 予測 and 検証 agree";
    // A model of its own: right on most rows, not on all.
    EXPECT_GT(wrong, 0);
    EXPECT_LT(wrong, 57);
  }
  EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();
  // Ended without keeping the project: the save's dialog cancelled.
  w.trigger("frmMain/mnuFileExit");
  if (w.waitShown("オブジェクトパス選択", 30)) w.click("オブジェクトパス選択/QPushButton[1]");
  EXPECT_TRUE(installed::waitFor([&] { return !w.running(); }, 60)) << installed::stateOf(w);
  EXPECT_EQ(w.exit(), 0) << w.output();
}

// A node run onto a disk that refuses its result: every process of the
// session under a file-size limit of 256 KB, which the parts of the large
// table's division pass.  The division run from its dialog and from the
// icon's menu fails each time in one line of the message window, naming the
// node and the reason, and leaves no part of a result as the node's; with the limit lifted
// the same node runs to OK with every row in its parts.  A save under a
// limit of 64 bytes then keeps the version saved before and says why; lifted,
// it saves.
TEST_F(InstalledRoadTest, ARunAndASaveTheDiskRefusesFailWithTheReasonAndTheWorkbenchGoesOn) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  const int rows = 20000;
  writeLargeData(s.userRoot / "データ" / kLargeFile, rows);
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  int data = 0;
  std::set<long> viewers;
  ASSERT_NO_FATAL_FAILURE(importData(w, kLargeFile, data, viewers));
  const int divide = place(w, "データ操作\\ファイル分割", 60, 160);
  ASSERT_GT(divide, 0) << w.messages();
  link(w, data, divide);
  ASSERT_TRUE(installed::saveProject(w, installed::SaveWindow::Shows));

  // What a refused run shows: its failure line with the file and the
  // reason, no line of a run that ended well, the dialog gone, no table of
  // the node written; the workbench goes on.
  const auto refused = [&](size_t from, fs::file_time_type since) {
    const auto said = [&] { return w.messages().substr(std::min(from, w.messages().size())); };
    ASSERT_TRUE(installed::waitFor(
        [&] { return !w.running() || said().find("ファイル分割：") != std::string::npos; }, 300))
        << said() << "\n" << w.output();
    ASSERT_TRUE(w.waitGone("ファイル分割"));
    const std::string lines = said();
    // One line names the node and the reason; the refused file, a part's
    // row store in the workbench's own data stores, is not the user's.
    EXPECT_EQ(installed::countOf(lines, "ファイル分割：出力ファイルの書き込みに失敗しました(ファイルが大きすぎます)。"), 1u)
        << lines;
    EXPECT_EQ(installed::countOf(lines, "ファイルが大きすぎます"), 1u) << lines;
    EXPECT_EQ(lines.find((s.userRoot / "temp").string()), std::string::npos) << lines;
    EXPECT_EQ(lines.find("：OK"), std::string::npos) << lines;
    EXPECT_EQ(lines.find("の実行が終了しました。"), std::string::npos) << lines;
    EXPECT_EQ(tablesWritten(divide, since), std::set<std::string>{}) << lines;
    EXPECT_TRUE(w.running()) << w.output();
  };
  const auto justNow = [] { return fs::file_time_type::clock::now() - std::chrono::milliseconds(500); };

  // ---- the disk refuses: the run from the node's dialog (7 : 3, seed 7)
  ASSERT_TRUE(installed::limitFileSizes(256 * 1024));
  size_t from = w.messages().size();
  auto since = justNow();
  ASSERT_TRUE(openDialog(w, divide, "ファイル分割")) << w.messages();
  w.type("ファイル分割/Text1", "7");
  w.type("ファイル分割/Text2", "3");
  w.click("ファイル分割/Option5");
  w.type("ファイル分割/Text5", "7");
  w.click("ファイル分割/Command1");
  ASSERT_TRUE(w.settle());
  ASSERT_NO_FATAL_FAILURE(refused(from, since)) << "from the dialog";
  // ---- and again from the icon's menu (再実行: the settings kept)
  from = w.messages().size();
  since = justNow();
  installed::iconCommand(w, divide, "mnuPrjIconFunc", "mnuPrjIconFuncReRun");
  ASSERT_NO_FATAL_FAILURE(refused(from, since)) << "from the menu";

  // ---- the limit lifted, the same node runs to OK: its parts hold every row
  ASSERT_TRUE(installed::limitFileSizes(-1));
  since = justNow();
  int oks = okLines(w);
  installed::iconCommand(w, divide, "mnuPrjIconFunc", "mnuPrjIconFuncReRun");
  ASSERT_TRUE(waitOk(w, oks, 300)) << w.messages();
  // The parts are put in place as the run's line shows.
  std::set<std::string> parts;
  EXPECT_TRUE(installed::waitFor([&] { return (parts = tablesWritten(divide, since)).size() == 2; }, 60))
      << ::testing::PrintToString(parts);
  int divided = 0;
  for (const std::string& part : parts) {
    const std::vector<fs::path> found = tables(divide, part);
    ASSERT_EQ(found.size(), 1u) << part;
    dslib::DataSheet sheet(100);
    EXPECT_TRUE(installed::readSheet(found[0], sheet)) << found[0];
    divided += sheet.row_count();
  }
  EXPECT_EQ(divided, rows);

  // ---- a save onto a disk that refuses every file past 64 bytes (256 KB
  // refuse nothing the save writes) keeps the version saved before the runs
  // whole and says why
  const fs::path project = s.userRoot / "プロジェクト" / "Project1.pr0";
  const auto saved = [&] {
    std::map<std::string, std::pair<uintmax_t, fs::file_time_type>> files;
    for (const auto& e : fs::recursive_directory_iterator(project))
      if (e.is_regular_file()) files[e.path().string()] = {e.file_size(), e.last_write_time()};
    return files;
  };
  const auto before = saved();
  ASSERT_TRUE(installed::limitFileSizes(64));
  from = w.messages().size();
  w.trigger("frmMain/mnuProjSave");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(installed::waitFor(
      [&] { return !w.running() || w.messages().find("保存", from) != std::string::npos; }, 300))
      << w.messages() << w.output();
  const std::string said = w.messages().substr(from);
  EXPECT_NE(said.find("Project1.pr0)を保存できませんでした。"), std::string::npos) << said;
  EXPECT_NE(said.find("に書き込めません(ファイルが大きすぎます)"), std::string::npos) << said;
  EXPECT_EQ(said.find("に保存されました。"), std::string::npos) << said;
  EXPECT_TRUE(saved() == before) << "the saved version changed";
  for (const std::string& part : parts) EXPECT_EQ(tables(divide, part, project), std::vector<fs::path>{}) << part;

  // ---- lifted, the save goes through
  ASSERT_TRUE(installed::limitFileSizes(-1));
  ASSERT_TRUE(installed::saveProject(w, installed::SaveWindow::DoesNotShow));
  for (const std::string& part : parts) EXPECT_EQ(tables(divide, part, project).size(), 1u) << part;
  EXPECT_EQ(w.exit(), 0) << w.output();
  expectNothingLeft(w.pid());
}

}  // namespace

// ---- a newcomer's first steps on a desktop screen

namespace {

// The workbench on a desktop screen of 1600 x 1000 (the first of the
// test screens), where the start-up makes a main window of 1493 x 850.
void onDesktopScreen(Workbench& w) {
  w.setEnvironment("QT_QPA_PLATFORM",
                   "offscreen:configfile=" KBX_SOURCE_DIR "/tests/support/desktop-screens.json");
}

// "x y w h" of a widget in its window.
QRect geometryOf(Workbench& w, const std::string& path) {
  std::istringstream in(w.call("Geometry", {path}));
  int x = 0, y = 0, width = 0, height = 0;
  in >> x >> y >> width >> height;
  return QRect(x, y, width, height);
}

}  // namespace

// Nodes dragged from the object browser to a grid of places across the
// whole visible canvas of the first flow window, its edges included: each
// drop makes one node at the drop point (on its picture's left edge: Left =
// x - cx / 2, Top = y - cy / 2).  The drags are real ones, which need a
// window system: the workbench runs on an X server of its own (1600 x 1000).
TEST_F(InstalledRoadTest, ADropAnywhereOnTheVisibleCanvasPlacesTheNodeThere) {
  ASSERT_TRUE(installed::makeNewUser());
  const char* outerDisplay = std::getenv("DISPLAY");
  const std::string keptDisplay = outerDisplay ? outerDisplay : "";
  testsupport::XvfbEnvironment xvfb(false, "1600x1000x24");
  xvfb.SetUp();
  Workbench w;
  w.setEnvironment("QT_QPA_PLATFORM", "xcb");
  w.setEnvironment("DISPLAY", std::getenv("DISPLAY"));
  const bool started = w.start();
  // The test's own process keeps its display.
  if (keptDisplay.empty()) ::unsetenv("DISPLAY");
  else ::setenv("DISPLAY", keptDisplay.c_str(), 1);
  ASSERT_TRUE(started) << w.output();
  const QRect seen = geometryOf(w, "frmMain/Picture1/qt_scrollarea_viewport");
  const QRect canvas = geometryOf(w, "frmMain/Picture2");
  ASSERT_GT(seen.width(), 900) << "not a desktop-sized main window";
  const std::vector<std::string> items = {"データ探索\\分類分析\\Decision Tree", "データ探索\\分類分析\\予測"};
  const QRect places = seen.adjusted(8, 8, -8, -8);
  int n = 0;
  for (int y = places.top(); y <= places.bottom(); y += places.height() / 3)
    for (int x = places.left(); x <= places.right(); x += places.width() / 5, ++n) {
      const QPoint at(x - canvas.x(), y - canvas.y());  // on the canvas
      SCOPED_TRACE("drop at " + std::to_string(at.x()) + "," + std::to_string(at.y()) + " of the canvas");
      const std::set<int> before = icons(w);
      w.dragItem("frmMain/TreeView1", items[n % 2], "frmMain/Picture2", at.x(), at.y());
      ASSERT_TRUE(w.settle());
      const int key = installed::newIcon(w, before, 10);
      EXPECT_GT(key, 0) << "no node and no word why\n" << w.messages() << installed::stateOf(w);
      if (key == 0) continue;
      const QRect picture = geometryOf(w, icon(key));
      EXPECT_LE(std::abs(picture.left() - x), 1) << "picture at " << picture.x() << "," << picture.y();
      EXPECT_LE(std::abs(picture.top() + picture.height() / 4 - y), 1)
          << "picture at " << picture.x() << "," << picture.y();
    }
  EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();
  // Ended without keeping the project: the save's dialog cancelled.
  w.trigger("frmMain/mnuFileExit");
  if (w.waitShown("オブジェクトパス選択", 30)) w.click("オブジェクトパス選択/QPushButton[1]");
  EXPECT_TRUE(installed::waitFor([&] { return !w.running(); }, 60)) << installed::stateOf(w);
  EXPECT_EQ(w.exit(), 0) << w.output();
  xvfb.TearDown();
}

// A session that ends without saving its project leaves nothing for the
// next start to tell: it begins a new project without a word about the one
// that was never saved.
TEST_F(InstalledRoadTest, TheStartAfterASessionThatNeverSavedTellsNothing) {
  ASSERT_TRUE(installed::makeNewUser());
  {
    Workbench w;
    w.leaveBoxesUnanswered();
    ASSERT_TRUE(w.start()) << w.output();
    ASSERT_GT(place(w, "データ操作\\サンプリング", 60, 40), 0) << w.messages();
    ASSERT_EQ(w.exitWithoutSave(), 0) << w.output();
  }
  for (int start = 1; start <= 2; ++start) {
    SCOPED_TRACE("start " + std::to_string(start) + " after the unsaved session");
    Workbench w;
    ASSERT_TRUE(w.start()) << w.output();
    ASSERT_TRUE(w.settle());
    EXPECT_EQ(w.text("frmMain"), "Kobix Studio - [プロジェクト\\Project1.pr0]");
    EXPECT_EQ(w.messages().find("前回のプロジェクトを開けません"), std::string::npos) << w.messages();
    EXPECT_EQ(w.exit(), 0) << w.output();
  }
}

// The decision tree keeps its settings (target 診断, the ten measurements)
// when its parent runs again: after the division's dialog is confirmed once
// more, and after a restart when the division runs again.  Its window opens
// on them, and 実行 grows the tree from the same parameter file.
TEST_F(InstalledRoadTest, TheTreeKeepsItsSettingsWhenItsParentRunsAgain) {
  ASSERT_NO_FATAL_FAILURE(copyDataIn());
  int data = 0, divide = 0, tree = 0;
  std::string settings;
  {
    Workbench w;
    ASSERT_TRUE(w.start()) << w.output();
    std::set<long> viewers;
    ASSERT_NO_FATAL_FAILURE(importData(w, kDataFile, data, viewers));
    divide = place(w, "データ操作\\ファイル分割", 60, 200);
    ASSERT_GT(divide, 0) << w.messages();
    link(w, data, divide);
    ASSERT_TRUE(openDialog(w, divide, "ファイル分割")) << w.messages();
    w.type("ファイル分割/Text1", "7");
    w.type("ファイル分割/Text2", "3");
    int oks = okLines(w);
    w.click("ファイル分割/Command1");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(waitOk(w, oks)) << w.messages();

    tree = place(w, "データ探索\\分類分析\\Decision Tree", 60, 360);
    ASSERT_GT(tree, 0) << w.messages();
    link(w, divide, tree);
    oks = okLines(w);
    w.click(icon(tree), 2);
    ASSERT_NO_FATAL_FAILURE(chooseInput(w, ".学習用Data"));
    ASSERT_NO_FATAL_FAILURE(growTree(w));
    ASSERT_TRUE(waitOk(w, oks, 300)) << w.messages();
    settings = parameterFile(tree);
    ASSERT_NE(settings.find("目的変数=診断"), std::string::npos) << settings;

    // The division confirmed again runs again: its children lose their
    // results, not their settings.
    ASSERT_TRUE(openDialog(w, divide, "ファイル分割")) << w.messages();
    oks = okLines(w);
    w.click("ファイル分割/Command1");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(waitOk(w, oks)) << w.messages();
    EXPECT_EQ(parameterFile(tree), settings);
    oks = okLines(w);
    w.click(icon(tree), 2);
    EXPECT_EQ(runTreeAsShown(w), "診断");
    ASSERT_TRUE(waitOk(w, oks, 300)) << w.messages();
    EXPECT_EQ(parameterFile(tree), settings);
    ASSERT_TRUE(installed::saveProject(w, installed::SaveWindow::Shows));
    ASSERT_EQ(w.exit(), 0) << w.output();
  }
  // After a restart the division runs again (再実行), then the tree.
  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  int oks = okLines(again);
  installed::iconCommand(again, divide, "mnuPrjIconFunc", "mnuPrjIconFuncReRun");
  ASSERT_TRUE(waitOk(again, oks)) << again.messages();
  ASSERT_TRUE(again.settle());
  EXPECT_EQ(parameterFile(tree), settings);
  oks = okLines(again);
  again.click(icon(tree), 2);
  EXPECT_EQ(runTreeAsShown(again), "診断");
  ASSERT_TRUE(waitOk(again, oks, 300)) << again.messages();
  EXPECT_EQ(parameterFile(tree), settings);
  EXPECT_EQ(again.messages().find("保存されていた設定を削除しました"), std::string::npos) << again.messages();
  EXPECT_EQ(again.exit(), 0) << again.output();
}

// 名前を付けて保存 of an unsaved project while another project is open
// behind it: the saved project stays in front under its new name, it is the
// last project at once and after the end, and the next start opens it.
TEST_F(InstalledRoadTest, SaveAsWithASecondProjectOpenKeepsTheSavedOneInFrontAndLast) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  const fs::path lastRecord = s.userRoot / "LastPrj.txt";
  const auto last = [&] {
    std::string line;
    std::ifstream in(lastRecord, std::ios::binary);
    std::getline(in, line);
    if (!line.empty() && line.back() == '\r') line.pop_back();  // a CR LF line
    return line;
  };
  // The project's dialog answered with a name, and the wait for its save.
  const auto saveAs = [](Workbench& w, const std::string& name) {
    w.trigger("frmMain/mnuProjSaveAs");
    ASSERT_TRUE(w.waitShown("オブジェクトパス選択")) << w.windows();
    w.type("オブジェクトパス選択/QLineEdit", name);
    w.click("オブジェクトパス選択/QPushButton[0]");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.waitGone("オブジェクトパス選択"));
    ASSERT_TRUE(w.waitMessage("プロジェクト(" + name + ".pr0)が「プロジェクト」に保存されました。")) << w.messages();
  };
  {
    // A first session leaves the project DietLP, opened by the next start.
    Workbench w;
    ASSERT_TRUE(w.start()) << w.output();
    ASSERT_GT(place(w, "データ操作\\サンプリング", 60, 40), 0) << w.messages();
    ASSERT_NO_FATAL_FAILURE(saveAs(w, "DietLP"));
    ASSERT_EQ(w.exit(), 0) << w.output();
  }
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  ASSERT_EQ(w.text("frmMain"), "Kobix Studio - [プロジェクト\\DietLP.pr0]");
  // A new project in front of it.
  w.trigger("frmMain/mnuProjNew");
  ASSERT_TRUE(w.settle());
  ASSERT_TRUE(installed::waitFor([&] { return w.text("frmMain") == "Kobix Studio - [プロジェクト\\Project1.pr0]"; }, 60))
      << w.text("frmMain");
  ASSERT_NO_FATAL_FAILURE(saveAs(w, "Bcancer1M"));
  ASSERT_TRUE(w.settle());
  EXPECT_EQ(w.text("frmMain"), "Kobix Studio - [プロジェクト\\Bcancer1M.pr0]");
  EXPECT_EQ(last(), "プロジェクト\\Bcancer1M.pr0");
  EXPECT_TRUE(fs::is_directory(s.userRoot / "プロジェクト" / "Bcancer1M.pr0"));
  ASSERT_EQ(w.exit(), 0) << w.output();
  EXPECT_EQ(last(), "プロジェクト\\Bcancer1M.pr0");

  Workbench again;
  ASSERT_TRUE(again.start()) << again.output();
  EXPECT_EQ(again.text("frmMain"), "Kobix Studio - [プロジェクト\\Bcancer1M.pr0]");
  EXPECT_EQ(again.exit(), 0) << again.output();
}

// The file dialog of a data file's entry (the canvas menu's 外部データ入力 >
// ファイル) opens in the user's folder, shown as a path of this system, and
// prefills no name.
TEST_F(InstalledRoadTest, TheFileDialogOpensInTheUsersFolderWithNothingPrefilled) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  Workbench w;
  onDesktopScreen(w);
  ASSERT_TRUE(w.start()) << w.output();
  w.clickAt("frmMain/Picture2", 300, 200, "right");
  ASSERT_TRUE(w.waitShown("mnuPrjFlow")) << w.windows();
  w.clickItem("mnuPrjFlow", "新規アイコン作成");
  ASSERT_TRUE(w.waitShown("mnuPrjCreateIcon")) << w.windows();
  w.clickItem("mnuPrjCreateIcon", "外部データ入力");
  ASSERT_TRUE(w.waitShown("mnuPrjIconEntry")) << w.windows();
  w.clickItem("mnuPrjIconEntry", "mnuPrjIconEntryFile");
  ASSERT_TRUE(w.waitShown("CommonDialog1")) << w.windows();
  EXPECT_EQ(w.text("CommonDialog1/fileNameEdit"), "");
  EXPECT_EQ(w.text("CommonDialog1/lookInCombo"), s.userRoot.string());
  w.call("Close", {"CommonDialog1"});
  ASSERT_TRUE(w.waitGone("CommonDialog1"));
  EXPECT_EQ(w.exit(), 0) << w.output();
}
