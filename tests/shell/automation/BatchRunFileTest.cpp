// The run file of an automation batch on a project window: records resolved
// by the captions of batch reference icons (also inside modules) or, in the
// last record, by a spreadsheet-link node's number; each operation's checks
// and messages.
#include "shell/automation/BatchRunFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>

#include <QApplication>
#include <QTimer>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "flow/IconCreation.h"
#include "flow/PrjFlow.h"
#include "flow/PrjFlowHost.h"
#include "flow/RunCommands.h"
#include "model/DataFormatLink.h"
#include "model/NodeIOData.h"
#include "model/CapType.h"
#include "model/NodeServices.h"
#include "model/qelNode.h"
#include "model/qelProject.h"
#include "platform/MsgBox.h"
#include "platform/automation/Dispatch.h"
#include "platform/automation/Object.h"
#include "system/OpenPrjFlows.h"
#include "system/ShellHooks.h"
#include "system/SystemParameters.h"
#include "shell/automation/AutomationHooks.h"
#include "tests/support/ScratchUserRoot.h"

namespace fs = std::filesystem;

namespace {

void app() {
  static int argc = 1;
  static char name[] = "shell_automation_tests";
  static char* argv[] = {name, nullptr};
  if (!qApp) new QApplication(argc, argv);
}

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

class BatchRunFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app();
    root = testsupport::freshUserRootForTest();
    Module1::maxOpenProjects = 0;
    nodeServices().prtMessage = [](const std::string&) {};
    flow::installFlowHost();
    auto& h = kbxautomation::hooks();
    h = {};
    h.runNode = [this](qelNode& n) {
      runs.push_back(n.captionN());
      for (const std::string& line : nodeSays) shellHooks::prtMessage(line);
      return runSucceeds;
    };
    h.saveResultToBinary = [this](qelNode& n, const std::string& file, bool confirm) {
      saves.push_back("binary " + n.captionN() + " " + file + (confirm ? " ask" : ""));
      return true;
    };
    h.saveResultToText = [this](qelNode& n, const std::string& file, bool confirm, const std::string& sep,
                                const std::string& precision, int16_t quote, bool header) {
      saves.push_back("text " + n.captionN() + " " + file + (confirm ? " ask" : "") + "[" + sep + precision + "]" +
                      std::to_string(quote) + (header ? " header" : ""));
      return true;
    };
    h.changeFileCore = [this](PrjFlow& f, const std::string& file, int16_t key) {
      changes.push_back(std::to_string(key) + " " + file + (&f == batch ? "" : " elsewhere"));
      return changeSucceeds;
    };
    batch = Module1::newPrjFlow();
    ASSERT_NE(batch, nullptr);
    batch->mnuPrjFlowNew();
    buildProject();
  }
  void TearDown() override {
    kbxautomation::hooks() = {};
    nodeServices().prtMessage = nullptr;
    for (PrjFlow* w : Module1::getOpenPrjFlows()) {
      w->closeWithOutSave = true;
      Module1::closePrjFlow(w);
    }
    QApplication::processEvents();
  }

  qelNode* node(ProjectFlow& f, int32_t kind, const std::string& caption) {
    qelNode* n = f.getProject()->newNode(caption, f.getWorkPath());
    n->capType = kind;
    n->setCaptionN(caption);
    n->setPrjFlow(&f);
    n->initEachCapType();
    n->capType = kind;
    return n;
  }
  // Node keys: 1 sampling "抽出" and 2 its reference icon "公開"; 3 a
  // spreadsheet-link node; 4 data node "データ" and 5 its reference icon
  // "データ公開"; 6 a module whose sampling node "内側抽出" has the
  // reference icon "内側".
  void buildProject() {
    qelNode* sampling = node(*batch, nodekind::Sampling, "抽出");
    writeFile(sampling->getMyInfoFullPath(), "function=x\r\n");
    qelNode* pub = node(*batch, nodekind::BatchRun, "公開");
    ASSERT_TRUE(batch->getProject()->addAafterB(pub->key(), sampling->key(), true));
    sheet = node(*batch, nodekind::AddOn64, "表");
    sheet->myIoMatchInfo->activeX_objectName = "SheetBridge.clsStart";
    writeFile(sheet->getMyInfoFullPath(), "##Sheet\r\nfunction=S\r\nkey=3\r\nicon_name=表\r\nmemo=\r\n"
                                          "# the book\r\nExcelファイル=/old/book.xls\r\n");
    qelNode* data = node(*batch, nodekind::DataFile, "データ");
    qelNode* dataPub = node(*batch, nodekind::BatchRun, "データ公開");
    ASSERT_TRUE(batch->getProject()->addAafterB(dataPub->key(), data->key(), true));
    qelNode* mod = nullptr;
    ASSERT_TRUE(iconcreate::makeNewIconOfKind(*batch, 5000, 1000, "Module.pr0", nodekind::Module, mod));
    ASSERT_EQ(mod->key(), 6);
    auto* sub = dynamic_cast<PrjFlow*>(ProjectFlow::subProjectOf(*mod));
    ASSERT_NE(sub, nullptr);
    inner = node(*sub, nodekind::Sampling, "内側抽出");
    writeFile(inner->getMyInfoFullPath(), "function=inner\r\n");
    qelNode* innerPub = node(*sub, nodekind::BatchRun, "内側");
    ASSERT_TRUE(sub->getProject()->addAafterB(innerPub->key(), inner->key(), true));
    ASSERT_EQ(sheet->key(), 3);
    ASSERT_EQ(data->key(), 4);
  }

  std::string run(const std::string& records) {
    const std::string file = root + "/run.txt";
    writeFile(file, "operation,icon,argument\r\n" + records);
    messages.clear();
    runs.clear();
    saves.clear();
    changes.clear();
    return kbxautomation::runBatchFile(batch, file, [this](const std::string& m) { messages.push_back(m); });
  }

  std::string root;
  PrjFlow* batch = nullptr;
  qelNode* sheet = nullptr;
  qelNode* inner = nullptr;
  bool runSucceeds = true;
  bool changeSucceeds = true;
  std::vector<std::string> messages, runs, saves, changes;
  std::vector<std::string> nodeSays;  // what a node's run prints
};

TEST_F(BatchRunFileTest, RecordsStopWithTheirMessages) {
  writeFile(root + "/new.csv", "a\r\n");
  const std::string missing = root + "/missing.csv";
  struct Case {
    std::string records;
    std::string result;
    std::vector<std::string> runs;
  };
  const Case cases[] = {
      {"", "実行失敗：実行指示ファイル(" + root + "/run.txt)に実行する指示がありません。", {}},
      {"\r\n \r\n", "実行失敗：実行指示ファイル(" + root + "/run.txt)に実行する指示がありません。", {}},
      // an unknown icon stops before any record runs
      {"run,公開,\r\nrun,無い,\r\n", "指定されたアイコン（無い）が見つかりません", {}},
      {"run,内側,\r\n", "Batch: module に含まれるアイコン「内側抽出」はパラメータ再設定（set parameter）のみ可能です。", {}},
      {"run,データ公開,\r\n", "Batch: 入力データアイコン「データ」はデータパス再設定（replace data）のみ可能です。", {}},
      {"replace data,データ公開," + missing + "\r\n", "Batch: 入力データパス「" + missing + "」が存在しません。", {}},
      {"set parameter,公開," + missing + "\r\n",
       "Batch: 指定されたパラメータファイル「" + missing + "」が存在しません。", {}},
      {"delete,公開,\r\n", "Batch: アイコン「抽出」に対する操作指示を解釈できません。", {}},
      // a number that is no spreadsheet-link node leaves the record without a target
      {"run,X,##1-" + root + "/new.xls\r\n", "指定されたアイコン（X）が見つかりません", {}},
      {"run,公開,\r\nrun,公開,\r\n", "", {"抽出", "抽出"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(run(c.records), c.result) << c.records;
    EXPECT_EQ(runs, c.runs) << c.records;
    if (!c.result.empty()) {
      EXPECT_EQ(messages.back(), c.result) << c.records;
    }
  }
  EXPECT_TRUE(changes.empty());
  // A file without even its heading line does nothing either.
  writeFile(root + "/empty.txt", "");
  EXPECT_EQ(kbxautomation::runBatchFile(batch, root + "/empty.txt", [](const std::string&) {}),
            "実行失敗：実行指示ファイル(" + root + "/empty.txt)に実行する指示がありません。");
  // The run fails, silently or in the node's words, and the data does not fit.
  runSucceeds = false;
  EXPECT_EQ(run("run,公開,\r\n"), "実行失敗(公開)：「抽出」は結果を出しませんでした。");
  nodeSays = {"抽出：パラメータファイルの読み込みに失敗しました。", "列「x」がありません"};
  EXPECT_EQ(run("run,公開,\r\n"),
            "実行失敗(公開)：「抽出」：抽出：パラメータファイルの読み込みに失敗しました。 列「x」がありません");
  nodeSays.clear();
  changeSucceeds = false;
  EXPECT_EQ(run("replace data,データ公開," + root + "/new.csv\r\n"),
            "実行失敗：指定されたデータファイル(" + root + "/new.csv)が列の数・型が合致しません");
  EXPECT_EQ(changes, std::vector<std::string>{"4 " + root + "/new.csv"});
  // A file whose import the disk refused is told as such, not as columns
  // that differ.
  kbxautomation::hooks().columnMismatch = [](PrjFlow&, const std::string&, int16_t) {
    return std::string("データとして取り込めません(ディスクに空きがありません)");
  };
  EXPECT_EQ(run("replace data,データ公開," + root + "/new.csv\r\n"),
            "実行失敗：指定されたデータファイル(" + root + "/new.csv)をデータとして取り込めません(ディスクに空きがありません)");
  // A run file that cannot be read is an error of the call.
  EXPECT_THROW(kbxautomation::runBatchFile(batch, root + "/none.txt", [](const std::string&) {}), automation::Error);
  // Without a batch window nothing runs.
  messages.clear();
  EXPECT_EQ(kbxautomation::runBatchFile(nullptr, root + "/run.txt", [this](const std::string& m) { messages.push_back(m); }),
            "再実行用プロジェクトが存在しません");
  EXPECT_EQ(messages, std::vector<std::string>{"再実行用プロジェクトが存在しません"});
}

TEST_F(BatchRunFileTest, RunCollectsResultsAndReportsEachStep) {
  EXPECT_EQ(run("run,公開," + root + "/res.QDT\r\nrun,公開," + root + "/res.csv\r\n"), "");
  EXPECT_EQ(saves, (std::vector<std::string>{"binary 抽出 " + root + "/res.QDT",
                                              "text 抽出 " + root + "/res.csv[]0 header"}));
  EXPECT_EQ(messages, (std::vector<std::string>{
                          "Batch: 「抽出:run」実行開始...", "Batch: 「抽出:run」の実行が正常終了しました。",
                          "Batch:「抽出」の結果を収集します...", "Batch: 「抽出:run」実行開始...",
                          "Batch: 「抽出:run」の実行が正常終了しました。", "Batch:「抽出」の結果を収集します..."}));
  // A result that cannot be written stops the run with the file and why,
  // before the node's writer is asked when the place itself refuses it.
  const std::string failed = "実行失敗：結果(抽出)ファイルを取得できません。";
  writeFile(root + "/blocked", "a file where a folder is needed");
  fs::create_directories(root + "/folder.csv");
  const std::pair<std::string, std::string> refused[] = {
      {root + "/none/res.csv", failed + "フォルダ「" + root + "/none」がありません。"},
      {root + "/blocked/res.qdt", failed + "「" + root + "/blocked」はフォルダではありません。"},
      {root + "/folder.csv", failed + root + "/folder.csvに書き込めません(エラー 21: Is a directory)。"},
  };
  for (const auto& [file, message] : refused) {
    saves.clear();
    EXPECT_EQ(run("run,公開," + file + "\r\n"), message);
    EXPECT_EQ(messages.back(), message);
    EXPECT_TRUE(saves.empty()) << file;
    EXPECT_FALSE(fs::exists(root + "/none"));
  }
  // The writer fails where nothing stood in the way: the file, and what the
  // writer said.
  kbxautomation::hooks().saveResultToText = [](qelNode&, const std::string&, bool, const std::string&,
                                               const std::string&, int16_t, bool) {
    shellHooks::prtMessage("出力ファイルの書き込みに失敗しました。");
    return false;
  };
  EXPECT_EQ(run("run,公開," + root + "/res.txt\r\n"),
            failed + "(" + root + "/res.txt) 出力ファイルの書き込みに失敗しました。");
  EXPECT_FALSE(fs::exists(root + "/res.txt")) << "the probe leaves no file";
}

// A node-run server whose disk takes the probe but refuses the table: its
// text writer answers as the data store does for a full disk.
class FullDiskServer : public automation::Dispatch {
 public:
  FullDiskServer() {
    method("ds_write_to_text_file", [](automation::Args&) { return automation::Variant(int32_t{1000 + ENOSPC}); });
  }
};

TEST_F(BatchRunFileTest, AResultTheDiskRefusesIsToldWithTheNodeTheFileAndTheReason) {
  auto& h = kbxautomation::hooks();
  h.saveResultToText = nullptr;
  kbxautomation::installDefaults();  // the node's own writer
  modTransDataFormat::setDllRunNode(std::make_shared<FullDiskServer>());
  // The node's words reach the message window, as in the workbench.
  nodeServices().prtMessage = [](const std::string& text) { shellHooks::prtMessage(text); };
  qelNode* sampling = runcmd::lookUpVNode(*batch, "公開")->getParent(1);
  auto result = std::make_shared<NodeIOData>();
  result->setDataSheetP(7);
  sampling->setMyResult(1, result);
  platform::ScriptedMsgBox boxes;
  const std::string file = root + "/res.csv";
  const std::string message = "実行失敗：結果(抽出)ファイルを取得できません。(" + file + ") 結果を保存できませんでした：" + file +
                              "に書き込めません(ディスクに空きがありません)。";
  EXPECT_EQ(run("run,公開," + file + "\r\n"), message);
  EXPECT_EQ(messages.back(), message);
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{}) << "a batch has nobody to answer a box";
  EXPECT_FALSE(fs::exists(file));

  // The data-sheet file copied where the disk takes only its first 4 KB: the
  // same message, and neither the copy nor a part of it is left.
  h.saveResultToBinary = nullptr;
  kbxautomation::installDefaults();
  const std::string table = sampling->myNodeQdtPathName(sampling->myIoMatchInfo->getMyOutputName(1));
  writeFile(table, std::string(64 * 1024, 'q'));
  result->setQdtPathName(table);
  const std::string copy = root + "/res.qdt";
  ::signal(SIGXFSZ, SIG_IGN);
  rlimit was{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &was), 0);
  const rlimit cap{4096, was.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &cap), 0);
  const std::string said = run("run,公開," + copy + "\r\n");
  ::setrlimit(RLIMIT_FSIZE, &was);
  EXPECT_EQ(said, "実行失敗：結果(抽出)ファイルを取得できません。(" + copy + ") 結果を保存できませんでした：" + copy +
                      "に書き込めません(ファイルが大きすぎます)。");
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{});
  EXPECT_FALSE(fs::exists(copy));
  EXPECT_FALSE(fs::exists(copy + ".new"));
}

TEST_F(BatchRunFileTest, SetParameterInsideAModuleReplacesTheInfoFile) {
  writeFile(root + "/par.ifo", "function=new\r\n");
  EXPECT_EQ(run("set parameter,内側," + root + "/par.ifo\r\n"), "");
  EXPECT_EQ(readFile(inner->getMyInfoFullPath()), "function=new\r\n");
  EXPECT_EQ(messages.back(), "Batch: 「内側抽出:set parameter」の実行が正常終了しました。");
  EXPECT_TRUE(runs.empty());
}

TEST_F(BatchRunFileTest, NumberedSpreadsheetLinkOfTheLastRecordGetsItsNewPath) {
  const std::string book = root + "/new book.xls";
  EXPECT_EQ(run("run,公開,\r\nrun,X,##3-" + book + "\r\n"), "");
  EXPECT_EQ(sheet->getExcelFilePath(), book);
  EXPECT_EQ(runs, (std::vector<std::string>{"抽出", "表"}));
  EXPECT_TRUE(saves.empty());  // the argument was the path, not a result file
  // Only the last record is read so.
  EXPECT_EQ(run("run,X,##3-" + book + "\r\nrun,公開,\r\n"), "指定されたアイコン（X）が見つかりません");
}

TEST_F(BatchRunFileTest, OpenDataViewsAreAwaitedWithTheWindowEvents) {
  int asked = 0;
  kbxautomation::hooks().hasUnClosedDataViewWin = [&](PrjFlow&) {
    if (++asked == 2) QTimer::singleShot(1, [] {});  // the view closes while the events run
    return asked < 3;
  };
  EXPECT_EQ(run("run,公開,\r\n"), "");
  EXPECT_EQ(messages.back(), "Ok");
  EXPECT_EQ(messages[messages.size() - 2], "開いているデータビューウィンドウを閉じるまで、バッチ実行が終了できません。");
}

}  // namespace
