// The network module's nodes on the installed workbench's road: rows drawn
// from asia in the user's data folder, the learning node placed from the
// object browser's add-on folder and run through the module program's
// windows (the structure-learning dialog, then the network editor, saved and
// closed), the inference node after it on a table of evidence cases, run
// through its dialog; the beliefs it writes are those of asia.  A user's
// older add-on files that name the old identifiers of the two nodes go
// through the forwarding program to the same module: the same network, the
// same beliefs.  Nothing the workbench started outlives it.
#include <signal.h>

#include <algorithm>
#include <fstream>
#include <optional>
#include <sstream>

#include "platform/automation/Automation.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/e2e/AsiaData.h"
#include "tests/e2e/InstalledWorkbench.h"
#include "tests/support/ScratchFiles.h"

namespace {

namespace fs = std::filesystem;
using installed::programWindow;
using installed::stateOf;
using installed::waitServersGone;
using installed::Workbench;
using Table = std::vector<std::vector<std::string>>;

// The add-on folder's learning and inference nodes, and the names of a
// user's older add-on files of them.
const char* kLearning = "ベイジアンネット構築";
const char* kInference = "ベイジアンネット推論";
const char* kOldLearning = "ベイジアンネット構築(旧)";
const char* kOldInference = "ベイジアンネット推論(旧)";

// A data-sheet file's cells as texts, the column names first.
Table cellsOf(const fs::path& qdt) {
  dslib::DataSheet sheet(100);
  if (qdt.empty() || !installed::readSheet(qdt, sheet)) return {};
  Table t{sheet.column_names()};
  for (int r = 0; r < sheet.row_count(); ++r) {
    std::vector<std::string> row;
    for (int c = 0; c < sheet.column_count(); ++c) {
      double v = 0;
      row.push_back(sheet.get_real_cell(r, c, &v) ? installed::cellText(automation::Variant(v))
                                                   : sheet.string_cell(r, c));
    }
    t.push_back(row);
  }
  return t;
}

// A node's newest table of that output name.
Table tableOf(int key, const std::string& output) {
  return cellsOf(installed::newestFile("qelNode" + std::to_string(key) + "." + output + ".", ".qdt"));
}

// The network a learning node learned: the text of its network file.
std::string networkOf(int key) {
  const std::string name = "qelNode" + std::to_string(key) + ".result.mod";
  return testsupport::readFile(installed::newestFile(name, name));
}

// A network file without its first NAME element, the network's own name.
std::string withoutNetworkName(std::string network) {
  const size_t from = network.find("<NAME>"), to = network.find("</NAME>", from);
  if (from != std::string::npos && to != std::string::npos) network.erase(from, to - from);
  return network;
}

class InstalledBayesNetTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const installed::Scratch& s = installed::scratch();
    ASSERT_TRUE(fs::exists(s.kbxHome / "KBX")) << "no install in " << s.kbxHome;
    cases_ = asiadata::referenceCases();
    ASSERT_EQ(cases_.size(), 3);
    // The user's data, as a user brings it into the data folder.
    ASSERT_TRUE(installed::makeNewUser());
    ASSERT_TRUE(asiadata::writeUserFiles(s.userRoot / "データ" / "asia", cases_));
  }

  // The user's older add-on files of the learning and the inference node
  // in the user's add-on folder: the shipped ones with the old identifiers
  // in place of the module's.
  void writeOldAddOnFiles() {
    const fs::path addOns = installed::scratch().userRoot / "アドオン";
    const struct {
      const char *item, *oldItem, *id, *oldId;
    } files[] = {{kLearning, kOldLearning, "CVModule.clsKBXILearning", "Corvane_Pro.clsKBXILearning"},
                 {kInference, kOldInference, "CVModule.clsKBXIInference", "Corvane_Pro.clsKBXIInference"}};
    for (const auto& f : files) {
      std::string text = testsupport::readFile(addOns / (std::string(f.item) + ".ado"));
      const size_t at = text.find(f.id);
      ASSERT_NE(at, std::string::npos) << text;
      text.replace(at, std::string(f.id).size(), f.oldId);
      std::ofstream(addOns / (std::string(f.oldItem) + ".ado"), std::ios::binary) << text;
    }
  }

  // A CSV file of the user's asia folder placed from the browser and
  // imported through the dialog of a double click on its icon; the data
  // view that shows after the import is closed as the user closes it.
  int importCsv(Workbench& w, const std::string& file, int x, int y) {
    const std::set<long> viewersBefore = viewers();
    const int data = installed::place(w, "データ\\asia\\" + file, x, y);
    if (data == 0 || !installed::importData(w, data)) return 0;
    automation::ObjectPtr viewer;
    long pid = 0;
    std::string windows;
    installed::waitFor(
        [&] {
          for (long p : viewers()) {
            if (viewersBefore.count(p)) continue;
            try {
              auto d = installed::driverOf(p);
              if (d && !(windows = automation::call(d, "Windows").toString()).empty()) {
                viewer = d;
                return (pid = p) > 0;
              }
            } catch (const automation::Error&) {
              // A data view that ended under the look is not the one that
              // shows the import's result; the others are looked at again.
            }
          }
          return !w.running();
        },
        60);
    if (!viewer) {
      ADD_FAILURE() << "no data view shows a window after the import of " << file << "\n" << stateOf(w);
      return 0;
    }
    automation::call(viewer, "Close", {windows.substr(0, windows.find('\t'))});
    viewer.reset();
    if (!installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }, 60)) {
      ADD_FAILURE() << "the data view " << pid << " still runs";
      return 0;
    }
    return data;
  }
  std::set<long> viewers() {
    const auto found = installed::programProcesses(installed::scratch().home, "DataSheetViewer");
    return {found.begin(), found.end()};
  }

  // The learning node's run from its menu: the module's structure-learning
  // dialog with every column chosen, AIC with the threshold 1 for the
  // independence test and BIC for the quality; its 実行 learns and opens
  // the network editor, whose save writes the node's tables and whose end
  // (the exit question answered) ends the run.  `alongside` names a program
  // that must run meanwhile (the forwarder).
  void learn(Workbench& w, int node, const std::string& alongside = "") {
    const std::string endLine = "「" + std::string(kLearning) + "」の実行が終了しました。";
    const size_t ends = installed::countOf(w.messages(), endLine),
                 steps = installed::countOf(w.messages(), "終了: モデル学習");
    installed::iconCommand(w, node, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    long pid = 0;
    automation::ObjectPtr module = moduleWindow(w, "frmMakeNetwork", alongside, pid);
    ASSERT_TRUE(module) << stateOf(w);
    const auto call = [&](const std::string& member, automation::Args args) {
      return automation::call(module, member, std::move(args)).toString();
    };
    // A row a column of the table (its name in the row header): its kind,
    // its mark of choice, its count of divisions.
    const std::string grid = "frmMakeNetwork/grdNodes";
    const auto rows = [&] {
      std::vector<std::string> out;
      std::istringstream lines(call("Items", {grid}));
      for (std::string row; std::getline(lines, row);) out.push_back(row);
      return out;
    };
    ASSERT_EQ(rows(), std::vector<std::string>(8, "カテゴリ\t\t")) << call("Items", {grid});
    for (int r = 0; r < 8; ++r) call("ClickCell", {grid, r, 1, "left", 1});
    call("ClickItem", {"frmMakeNetwork/cmbInfoType", "AIC", "left", 1});
    call("Type", {"frmMakeNetwork/txtInfoThresh", "1"});
    call("ClickItem", {"frmMakeNetwork/cmbQMType", "BIC", "left", 1});
    call("Type", {"frmMakeNetwork/txtQMThresh", "0"});
    ASSERT_TRUE(installed::settle(module));
    EXPECT_EQ(rows(), std::vector<std::string>(8, "カテゴリ\t■\t"));
    call("Click", {"frmMakeNetwork/cmdRun", -1, -1, "left", 1});

    // The editor shows the learned network; saved, it writes the tables.
    ASSERT_TRUE(installed::waitFor(
        [&] { return !w.running() || automation::call(module, "Exists", {"frmMain"}).toBool(); }, 300))
        << stateOf(w);
    ASSERT_TRUE(installed::settle(module));
    call("Trigger", {"frmMain/mnuFileSave"});
    ASSERT_TRUE(installed::settle(module)) << stateOf(w);
    call("Trigger", {"frmMain/mnuFileExit"});
    ASSERT_TRUE(installed::settle(module));
    ASSERT_NO_FATAL_FAILURE(answerQuestion(w, module, pid, "終了してよろしいですか"));
    ASSERT_TRUE(installed::waitFor(
        [&] { return !w.running() || installed::countOf(w.messages(), endLine) > ends; }, 120))
        << stateOf(w);
    // The module's own lines of the step reached the message window.
    EXPECT_EQ(installed::countOf(w.messages(), "終了: モデル学習"), steps + 1) << w.messages();
    // The module's driver held here would keep the module.
    module.reset();
    ASSERT_TRUE(waitServersGone(w, {"CVModule", "cvpro-gui"})) << stateOf(w);
  }
  // The module program's driver once it shows the window (null when it
  // does not), and its process id; `alongside` names a program that must run
  // meanwhile.
  automation::ObjectPtr moduleWindow(Workbench& w, const std::string& window, const std::string& alongside,
                                     long& pid) {
    automation::ObjectPtr module = programWindow(w, "CVModule", window, pid);
    if (module && !alongside.empty()) {
      EXPECT_EQ(installed::programProcesses(installed::scratch().home, alongside).size(), 1u) << stateOf(w);
    }
    return module;
  }
  // The module's modal question (a message box that asks so) answered with
  // its first button (はい).  The answer may end the run, and with an older
  // node the forwarder and so the module (process pid).
  void answerQuestion(Workbench& w, const automation::ObjectPtr& module, long pid, const std::string& question) {
    std::string title;
    ASSERT_TRUE(installed::waitFor(
        [&] {
          std::istringstream lines(automation::call(module, "Windows").toString());
          for (std::string line; std::getline(lines, line);) {
            std::vector<std::string> f;
            std::istringstream fields(line);
            for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
            if (f.size() >= 4 && f[1] == "QMessageBox" && f[3] == "1") return !(title = f[2]).empty();
          }
          return !w.running();
        },
        60))
        << stateOf(w);
    ASSERT_FALSE(title.empty()) << stateOf(w);
    EXPECT_NE(automation::call(module, "Describe", {title}).toString().find(question), std::string::npos)
        << automation::call(module, "Describe", {title}).toString();
    automation::call(module, "Click", {title + "/QPushButton[0]", -1, -1, "left", 1});
    ASSERT_TRUE(installed::settleOrEnded(module, pid));
  }

  // The matching grid the run of a node with several inputs asks first:
  // for each input in order, the parent output whose name holds the part
  // chosen in its list, then OK.
  void matchInputs(Workbench& w, const std::vector<std::string>& parts) {
    const std::string form = "入出力名マッチング定義";
    ASSERT_TRUE(w.waitShown(form)) << stateOf(w);
    ASSERT_EQ(w.items(form + "/m_matchingCnt").size(), parts.size()) << stateOf(w);
    for (size_t r = 0; r < parts.size(); ++r) {
      w.clickCell(form + "/m_matchingCnt", int(r), 1);
      ASSERT_TRUE(w.settle());
      std::string choice;
      for (const std::string& item : w.items(form + "/m_userInputCnt"))
        if (item.find(parts[r]) != std::string::npos) choice = item;
      ASSERT_FALSE(choice.empty()) << parts[r] << " " << ::testing::PrintToString(w.items(form + "/m_userInputCnt"));
      w.clickItem(form + "/m_userInputCnt", choice);
      ASSERT_TRUE(w.settle());
    }
    const std::vector<std::string> rows = w.items(form + "/m_matchingCnt");
    for (size_t r = 0; r < parts.size(); ++r)
      EXPECT_NE(rows[r].find(parts[r]), std::string::npos) << ::testing::PrintToString(rows);
    w.click(form + "/m_OKButton");
    ASSERT_TRUE(w.settle());
    ASSERT_TRUE(w.waitGone(form));
  }

  // The inference node's run from its menu: its dialog with the sampling
  // method at 200000 samples, OK; the run ends with its line.  `alongside`
  // names a program that must run meanwhile (the forwarder).
  void infer(Workbench& w, int node, const std::string& alongside = "") {
    const std::string endLine = "「" + std::string(kInference) + "」の実行が終了しました。";
    const size_t ends = installed::countOf(w.messages(), endLine),
                 steps = installed::countOf(w.messages(), "終了: 確率推論");
    installed::iconCommand(w, node, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    ASSERT_NO_FATAL_FAILURE(matchInputs(w, {".result", "(2)"}));
    long pid = 0;
    automation::ObjectPtr module = moduleWindow(w, "frmInferenceDlg", alongside, pid);
    ASSERT_TRUE(module) << stateOf(w);
    const auto call = [&](const std::string& member, automation::Args args) {
      return automation::call(module, member, std::move(args)).toString();
    };
    EXPECT_EQ(call("Text", {"frmInferenceDlg/cmbAlgo"}), "Modified Systematic Sampling Method");
    call("ClickItem", {"frmInferenceDlg/cmbType", "Sample", "left", 1});
    call("Type", {"frmInferenceDlg/txtValue", "200000"});
    ASSERT_TRUE(installed::settle(module));
    call("Click", {"frmInferenceDlg/OKButton", -1, -1, "left", 1});
    module.reset();
    ASSERT_TRUE(installed::waitFor(
        [&] { return !w.running() || installed::countOf(w.messages(), endLine) > ends; }, 300))
        << stateOf(w);
    EXPECT_EQ(installed::countOf(w.messages(), "終了: 確率推論"), steps + 1) << w.messages();
    ASSERT_TRUE(waitServersGone(w, {"CVModule", "cvpro-gui"})) << stateOf(w);
  }

  // The workbench started, the rows imported and a learning node on them
  // that has learned: its key in `learning`.
  void startWithALearnedNetwork(Workbench& w, int& learning) {
    ASSERT_NO_FATAL_FAILURE(start(w));
    const int rows = importCsv(w, "rows.csv", 60, 40);
    ASSERT_GT(rows, 0) << stateOf(w);
    learning = placeOnRows(w, rows, kLearning, 60);
    ASSERT_GT(learning, 0) << stateOf(w);
    ASSERT_NO_FATAL_FAILURE(learn(w, learning));
  }

  // A learning node of that add-on item placed at (x, 200) and linked to
  // the rows: its key once the steps' programs have ended.
  int placeOnRows(Workbench& w, int rows, const char* item, int x) {
    const int learning = installed::placeAddOn(w, item, x, 200);
    if (learning == 0) return 0;
    installed::link(w, rows, learning);
    return waitServersGone(w, {"CVModule", "cvpro-gui"}) ? learning : 0;
  }
  // The evidence cases imported, an inference node of that add-on item
  // placed after the learning node and the cases and run: its beliefs are
  // asia's.
  void inferFromCases(Workbench& w, int learning, int& inference, const char* item = kInference,
                      const std::string& alongside = "") {
    const int evidence = importCsv(w, "cases.csv", 540, 40);
    ASSERT_GT(evidence, 0) << stateOf(w);
    inference = installed::placeAddOn(w, item, 300, 360);
    ASSERT_GT(inference, 0) << stateOf(w);
    installed::link(w, learning, inference);
    installed::link(w, evidence, inference);
    ASSERT_TRUE(waitServersGone(w, {"CVModule", "cvpro-gui"})) << stateOf(w);
    ASSERT_NO_FATAL_FAILURE(infer(w, inference, alongside));
    ASSERT_NO_FATAL_FAILURE(expectBeliefs(w, inference));
    EXPECT_EQ(w.messages().find("失敗"), std::string::npos) << w.messages();
  }

  // The inference node after the learning node and the evidence table:
  // the beliefs it writes are asia's posteriors of each case.
  void expectBeliefs(Workbench& w, int inference) {
    const Table beliefs = tableOf(inference, "Belief");
    ASSERT_EQ(beliefs.size(), size_t(cases_.size()) + 1) << stateOf(w) << ::testing::PrintToString(beliefs);
    const std::vector<std::string>& columns = beliefs[0];
    asiadata::expectPosteriors(cases_, [&](int r, const std::string& column) -> std::optional<std::string> {
      const auto at = std::find(columns.begin(), columns.end(), column);
      if (at == columns.end()) return std::nullopt;
      return beliefs[size_t(r) + 1][size_t(at - columns.begin())];
    });
  }

  // Saved under the proposed name and ended from the main menu: nothing of
  // it runs afterwards, and the session asked nothing but whether to end.
  void saveExitAndExpectNothingLeft(Workbench& w) {
    const size_t boxesBefore = boxesAtStart_;
    ASSERT_EQ(installed::saveAndExit(w), 0) << w.output();
    EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
        << ::testing::PrintToString(installed::leftovers());
    for (const char* program : {"CVModule", "cvpro-gui"})
      EXPECT_EQ(installed::programProcesses(installed::scratch().home, program), std::vector<long>{}) << program;
    const std::vector<std::string> boxes = w.boxes();
    EXPECT_EQ(std::vector<std::string>(boxes.begin() + std::min(boxesBefore, boxes.size()), boxes.end()),
              std::vector<std::string>{"Kobix Studio を終了してよろしいですか？"});
  }
  // Started, with the count of the message boxes before.
  void start(Workbench& w) {
    boxesAtStart_ = w.boxes().size();
    ASSERT_TRUE(w.start()) << w.output();
  }

  QJsonArray cases_;
  size_t boxesAtStart_ = 0;
};

// The learning node from the add-on folder on the rows, the inference node
// on its result and the evidence cases: the beliefs are asia's; again after
// save, exit and a new start.
TEST_F(InstalledBayesNetTest, LearningAndInferenceFromTheAddOnFolderGiveTheBeliefsOfTheSource) {
  Workbench w;
  int learning = 0;
  ASSERT_NO_FATAL_FAILURE(startWithALearnedNetwork(w, learning));
  int inference = 0;
  ASSERT_NO_FATAL_FAILURE(inferFromCases(w, learning, inference));
  const Table learnt = tableOf(learning, "result");
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));

  // ---- the next start shows the flow as saved; both nodes run again from
  // their kept settings (再実行: no window) and give the same network and
  // asia's beliefs again, in the work copy: until the save the saved
  // project's files stay as they were saved
  const auto saved = testsupport::contentsUnder(installed::savedProject());
  ASSERT_FALSE(saved.empty());
  Workbench again;
  ASSERT_NO_FATAL_FAILURE(start(again));
  const std::set<int> nodes = installed::icons(again);
  EXPECT_TRUE(nodes.count(learning) && nodes.count(inference)) << ::testing::PrintToString(nodes);
  const auto since = fs::file_time_type::clock::now() - std::chrono::seconds(1);
  for (const auto& [key, caption] : {std::pair{learning, kLearning}, std::pair{inference, kInference}}) {
    const std::string endLine = "「" + std::string(caption) + "」の実行が終了しました。";
    const size_t ends = installed::countOf(again.messages(), endLine);
    installed::iconCommand(again, key, "mnuPrjIconFunc", "mnuPrjIconFuncReRun");
    ASSERT_TRUE(installed::waitFor(
        [&] { return !again.running() || installed::countOf(again.messages(), endLine) > ends; }, 300))
        << caption << "\n" << stateOf(again);
    ASSERT_TRUE(waitServersGone(again, {"CVModule"})) << stateOf(again);
  }
  for (const auto& [key, output] : {std::pair{learning, "result"}, std::pair{inference, "Belief"}}) {
    const std::string name = "qelNode" + std::to_string(key) + "." + output + ".";
    EXPECT_GE(installed::timeOf(installed::newestFile(name, ".qdt")), since) << output << " not written again";
  }
  EXPECT_EQ(tableOf(learning, "result"), learnt);
  ASSERT_NO_FATAL_FAILURE(expectBeliefs(again, inference));
  EXPECT_EQ(again.messages().find("失敗"), std::string::npos) << again.messages();
  EXPECT_EQ(testsupport::changedFiles(saved, testsupport::contentsUnder(installed::savedProject())), "")
      << "the runs changed the saved project";
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(again));
}

// A user's older add-on files of the learning and the inference node (the
// shipped ones naming the old identifiers) in the user's add-on folder: the
// older learning node, placed beside the current one on the same rows,
// starts the forwarding program, which drives the module through the same
// windows; it learns the same network (its tables equal the current node's,
// its network file too but for the name), and the older inference node on
// its result gives asia's beliefs, through the forwarder too.  The forwarder
// ends with each run and nothing runs after the workbench.
TEST_F(InstalledBayesNetTest, OlderAddOnFilesOfTheNetworkNodesLearnTheSameNetworkThroughTheForwarder) {
  ASSERT_NO_FATAL_FAILURE(writeOldAddOnFiles());
  Workbench w;
  ASSERT_NO_FATAL_FAILURE(start(w));
  const int rows = importCsv(w, "rows.csv", 60, 40);
  ASSERT_GT(rows, 0) << stateOf(w);
  const int current = placeOnRows(w, rows, kLearning, 60), old = placeOnRows(w, rows, kOldLearning, 300);
  ASSERT_TRUE(current > 0 && old > 0) << stateOf(w);
  ASSERT_NO_FATAL_FAILURE(learn(w, current));
  ASSERT_NO_FATAL_FAILURE(learn(w, old, "cvpro-gui"));
  for (const char* output : {"result", "cpt"}) {
    const Table learnt = tableOf(current, output);
    EXPECT_GT(learnt.size(), 1u) << output;
    EXPECT_EQ(tableOf(old, output), learnt) << output;
  }
  // The network file behind the result.  The current node names the network
  // after the data node; the older class has no setInputCaptionName (the
  // workbench's call of it fails and is passed over), so its network keeps
  // the module's own name.  Past the name the two files are the same.
  const std::string network = networkOf(current), oldNetwork = networkOf(old);
  EXPECT_NE(network.find("<NAME>rows</NAME>"), std::string::npos) << network.substr(0, 2000);
  EXPECT_EQ(oldNetwork.find("<NAME>rows</NAME>"), std::string::npos) << oldNetwork.substr(0, 2000);
  EXPECT_EQ(withoutNetworkName(oldNetwork), withoutNetworkName(network));

  int inference = 0;
  ASSERT_NO_FATAL_FAILURE(inferFromCases(w, old, inference, kOldInference, "cvpro-gui"));
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));
}

// A user who comes from the older product has its settings file in the
// home folder: the first run of an older learning node copies it to the
// module's settings file under the user root, the module's home, which the
// module then works in and keeps; the old file stays as it was.
TEST_F(InstalledBayesNetTest, AnOlderNodesFirstRunGivesTheModuleTheUsersOldSettings) {
  ASSERT_NO_FATAL_FAILURE(writeOldAddOnFiles());
  const installed::Scratch& s = installed::scratch();
  const fs::path old = s.home / ".corvane-pro" / "corvane-pro.ini",
                 moduleIni = s.userRoot / ".corvane module" / "CVModule.ini";
  fs::remove_all(moduleIni.parent_path());
  fs::create_directories(old.parent_path());
  const std::string settings = "[learning]\nmax_parents=3\n";
  std::ofstream(old, std::ios::binary) << settings;
  Workbench w;
  ASSERT_NO_FATAL_FAILURE(start(w));
  const int rows = importCsv(w, "rows.csv", 60, 40);
  ASSERT_GT(rows, 0) << stateOf(w);
  const int learning = placeOnRows(w, rows, kOldLearning, 60);
  ASSERT_GT(learning, 0) << stateOf(w);
  ASSERT_NO_FATAL_FAILURE(learn(w, learning, "cvpro-gui"));
  // The module worked in that home (its temporary folders are made there),
  // so the settings it read were those.
  EXPECT_TRUE(fs::is_directory(moduleIni.parent_path() / "temp" / "ds")) << moduleIni.parent_path();
  EXPECT_NE(testsupport::readFile(moduleIni).find("max_parents=3"), std::string::npos) << moduleIni;
  EXPECT_EQ(testsupport::readFile(old), settings);
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));
  fs::remove_all(old.parent_path());
}

// The workbench ended by the system while the module's learning dialog
// waits, of the current node and of the older one (through the forwarder):
// the module, and the forwarder, end with it, and nothing asks the user (the
// boxes left unanswered, as on a desktop).
TEST_F(InstalledBayesNetTest, TheModuleAndTheForwarderEndWithTheWorkbenchWhileTheLearningDialogWaits) {
  ASSERT_NO_FATAL_FAILURE(writeOldAddOnFiles());
  const struct {
    const char* item;
    std::vector<std::string> programs;
  } nodes[] = {{kLearning, {"CVModule"}}, {kOldLearning, {"CVModule", "cvpro-gui"}}};
  for (const auto& node : nodes) {
    SCOPED_TRACE(node.item);
    Workbench w;
    w.leaveBoxesUnanswered();
    ASSERT_NO_FATAL_FAILURE(start(w));
    const int rows = importCsv(w, "rows.csv", 60, 40);
    ASSERT_GT(rows, 0) << stateOf(w);
    const int learning = placeOnRows(w, rows, node.item, 60);
    ASSERT_GT(learning, 0) << stateOf(w);
    installed::iconCommand(w, learning, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
    long module = 0;
    ASSERT_TRUE(programWindow(w, "CVModule", "frmMakeNetwork", module)) << stateOf(w);
    std::vector<long> started;
    for (const std::string& program : node.programs) {
      const std::vector<long> found = installed::programProcesses(installed::scratch().home, program);
      ASSERT_EQ(found.size(), 1u) << program << "\n" << stateOf(w);
      started.push_back(found[0]);
    }

    ::kill(static_cast<pid_t>(w.pid()), SIGTERM);
    ASSERT_TRUE(installed::waitFor([&] { return !w.running(); }, 300)) << "the workbench did not end";
    EXPECT_EQ(w.askedBoxes(), std::vector<std::string>{}) << w.output();
    for (long pid : started)
      EXPECT_TRUE(installed::waitFor([&] { return !fs::exists(fs::path("/proc") / std::to_string(pid)); }, 60))
          << "process " << pid << " outlived the workbench";
    EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
        << ::testing::PrintToString(installed::leftovers());
  }
}

// The inference node's run stopped in the workbench's progress window: the
// module program is held (SIGSTOP) while its settings window shows, so the
// run cannot end first.  The workbench's Stop ends the module, the run says
// it was stopped, no result table is left, and no program outlives it.
TEST_F(InstalledBayesNetTest, AnInferenceStoppedInTheWorkbenchsProgressWindowEndsWithoutAResult) {
  Workbench w;
  int learning = 0;
  ASSERT_NO_FATAL_FAILURE(startWithALearnedNetwork(w, learning));
  const int evidence = importCsv(w, "cases.csv", 540, 40);
  ASSERT_GT(evidence, 0) << stateOf(w);
  const int inference = installed::placeAddOn(w, kInference, 300, 360);
  ASSERT_GT(inference, 0) << stateOf(w);
  installed::link(w, learning, inference);
  installed::link(w, evidence, inference);
  ASSERT_TRUE(waitServersGone(w, {"CVModule"})) << stateOf(w);

  installed::iconCommand(w, inference, "mnuPrjIconFunc", "mnuPrjIconFuncRun");
  ASSERT_NO_FATAL_FAILURE(matchInputs(w, {".result", "(2)"}));
  long pid = 0;
  automation::ObjectPtr module = moduleWindow(w, "frmInferenceDlg", "", pid);
  ASSERT_TRUE(module) << stateOf(w);
  module.reset();
  ASSERT_GT(pid, 0);
  ASSERT_TRUE(w.waitShown("PrgrssForm")) << stateOf(w);
  ::kill(static_cast<pid_t>(pid), SIGSTOP);
  w.click("PrgrssForm/Command1");
  const std::string stopped = "「" + std::string(kInference) + "」の実行が中止されました。";
  ASSERT_TRUE(installed::waitFor([&] { return !w.running() || installed::countOf(w.messages(), stopped) == 1; }, 120))
      << stateOf(w);
  ::kill(static_cast<pid_t>(pid), SIGCONT);
  ASSERT_TRUE(waitServersGone(w, {"CVModule"})) << stateOf(w);
  EXPECT_EQ(tableOf(inference, "Belief"), Table{});
  EXPECT_EQ(tableOf(inference, "MAP"), Table{});
  EXPECT_EQ(installed::countOf(w.messages(), "終了: 確率推論"), 0u) << w.messages();
  ASSERT_NO_FATAL_FAILURE(saveExitAndExpectNothingLeft(w));
}

}  // namespace
