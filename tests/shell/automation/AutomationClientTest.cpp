// Automation clients drive the workbench program out of process: a hidden
// workbench started by KBX.startKobixStudio runs an exported project's
// sampling node from a run file, prints to the client's message window,
// writes the results and ends; KBX.ApplicationForExternal works on its own
// workbench's flow windows.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/Encoding.h"

#include "ClientFixture.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;
using automation::Variant;

namespace clienttest {
namespace {

void writeFile(const std::string& path, const std::string& text) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  std::getline(in, line);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

class AutomationClient : public ClientFixture {};

TEST_F(AutomationClient, BatchRunOfAnExportedProjectOnAPrivateRoot) {
  const std::string prj = exportedProject();
  auto kbx = automation::createObject("KBX.startKobixStudio");
  ASSERT_TRUE(kbx);
  const long pid = automation::serverProcessId(kbx);
  EXPECT_GT(pid, 0);
  EXPECT_EQ(automation::get(kbx, "stopFilePath").toString(), "");
  ASSERT_TRUE(automation::call(kbx, "initialSet", {false, ""}).toBool()) << boxes();
  const std::string root = automation::call(kbx, "getSystemUserRoot").toString();
  EXPECT_EQ(fs::path(root).parent_path().filename().string(), "BatchUsers");
  EXPECT_TRUE(fs::is_directory(root));
  EXPECT_EQ(automation::call(kbx, "getLogPath").toString(), root + "/message_window.log");
  EXPECT_EQ(automation::call(kbx, "getAppTitle").toString().rfind("KBXForBatch(", 0), 0u);
  EXPECT_NE(automation::get(kbx, "statusFilePath").toString(), "");

  // A modal start runs the batch before it answers.
  const std::string out = base + "/out";
  fs::create_directories(out);
  writeFile(base + "/run.txt",
            "operation,icon,argument\r\nrun,公開," + out + "/res.QDT\r\nrun,公開," + out + "/res.csv\r\n");
  auto window = std::make_shared<ClientWindow>();
  ASSERT_TRUE(automation::call(kbx, "startUp", {true, prj, window, base + "/run.txt"}).toBool())
      << ::testing::PrintToString(window->lines) << boxes();
  EXPECT_TRUE(window->has("Batch: 「抽出:run」実行開始..."));
  EXPECT_TRUE(window->has("Batch: 「抽出:run」の実行が正常終了しました。"));
  EXPECT_EQ(dataRows(out + "/res.QDT"), kRows / 4);
  EXPECT_EQ(firstLine(out + "/res.csv"), "id,name");
  automation::Args ask{Variant(true)};
  EXPECT_FALSE(automation::call(kbx, "isRunning", ask).toBool());
  EXPECT_FALSE(automation::call(kbx, "closeBatchProject").toBool());

  // A deferred start answers at once and runs on the workbench's timer; the
  // batch counts as running until the client closes it.
  window->lines.clear();
  writeFile(base + "/run2.txt", "operation,icon,argument\r\nrun,公開,\r\n");
  ASSERT_TRUE(automation::call(kbx, "startUp", {false, prj, window, base + "/run2.txt"}).toBool());
  automation::Args result{Variant(true)};
  EXPECT_TRUE(automation::call(kbx, "isRunning", result).toBool());
  EXPECT_FALSE(result[0].toBool());
  ASSERT_TRUE(waitFor([&] { return window->has("Batch: 「抽出:run」の実行が正常終了しました。"); }))
      << ::testing::PrintToString(window->lines);
  EXPECT_TRUE(automation::call(kbx, "isRunning", result).toBool());
  EXPECT_EQ(automation::call(kbx, "re_runCore", {base + "/run2.txt"}).toString(), "");
  EXPECT_FALSE(automation::call(kbx, "closeBatchProject").toBool());
  EXPECT_FALSE(automation::call(kbx, "isRunning", result).toBool());
  EXPECT_EQ(automation::call(kbx, "re_runCore", {base + "/run2.txt"}).toString(), "再実行用プロジェクトが存在しません");

  // disconnect removes the private root and ends the process.
  automation::tryCall(kbx, "disconnect");
  kbx.reset();
  EXPECT_EQ(serverEnd(pid), 0);  // ended, and well
  EXPECT_FALSE(fs::exists(root));
  EXPECT_EQ(boxes(), "");
}

TEST_F(AutomationClient, ClosingABatchOnAClientRootKeepsItsOtherProjects) {
  const std::string prj = exportedProject();
  auto kbx = automation::createObject("KBX.startKobixStudio");
  ASSERT_TRUE(kbx);
  const long pid = automation::serverProcessId(kbx);
  const std::string root = base + "/client root";
  ASSERT_TRUE(automation::call(kbx, "initialSet", {false, root}).toBool()) << boxes();
  EXPECT_EQ(automation::call(kbx, "getSystemUserRoot").toString(), root);
  for (const char* other : {"A.pr0", "B.pr0"}) writeFile(root + "/プロジェクト/" + other + "/projDefFile.txt", "");
  auto window = std::make_shared<ClientWindow>();
  writeFile(base + "/run.txt", "operation,icon,argument\r\nrun,公開,\r\n");
  ASSERT_TRUE(automation::call(kbx, "startUp", {true, prj, window, base + "/run.txt"}).toBool())
      << ::testing::PrintToString(window->lines);
  EXPECT_TRUE(fs::exists(root + "/プロジェクト/Project1.pr0"));
  EXPECT_FALSE(automation::call(kbx, "closeBatchProject").toBool());
  EXPECT_FALSE(fs::exists(root + "/プロジェクト/Project1.pr0"));
  EXPECT_TRUE(fs::exists(root + "/プロジェクト/A.pr0/projDefFile.txt"));
  EXPECT_TRUE(fs::exists(root + "/プロジェクト/B.pr0/projDefFile.txt"));
  // A failing batch prints its message, closes itself and answers false.
  window->lines.clear();
  writeFile(base + "/bad.txt", "operation,icon,argument\r\nrun,無い,\r\n");
  EXPECT_FALSE(automation::call(kbx, "startUp", {true, prj, window, base + "/bad.txt"}).toBool());
  EXPECT_TRUE(window->has("指定されたアイコン（無い）が見つかりません"));
  EXPECT_FALSE(fs::exists(root + "/プロジェクト/Project1.pr0"));
  // A deferred batch whose project archive is missing ends as well, naming
  // the archive with its path.
  window->lines.clear();
  ASSERT_TRUE(automation::call(kbx, "startUp", {false, base + "/none.prj", window, base + "/run.txt"}).toBool());
  automation::Args result{Variant(false)};
  EXPECT_TRUE(waitFor([&] { return !automation::call(kbx, "isRunning", result).toBool(); }));
  EXPECT_TRUE(window->has("実行失敗：プロジェクトファイル「" + base + "/none.prj」がありません"))
      << ::testing::PrintToString(window->lines);
  // So does one whose run file cannot be read; its project goes.
  ASSERT_TRUE(automation::call(kbx, "startUp", {false, prj, window, base + "/missing.txt"}).toBool());
  EXPECT_TRUE(waitFor([&] { return !automation::call(kbx, "isRunning", result).toBool(); }));
  EXPECT_FALSE(fs::exists(root + "/プロジェクト/Project1.pr0"));
  // The client's own root stays when the process ends.
  automation::tryCall(kbx, "disconnect");
  kbx.reset();
  EXPECT_EQ(serverEnd(pid), 0);  // ended, and well
  EXPECT_TRUE(fs::exists(root + "/プロジェクト/A.pr0"));
}

// Nobody answers a batch: whatever would ask the user makes the node fail
// with its message, and a result that was not written is a failure; the
// message that stops the batch names the node and why.  A run file that
// asks for nothing is a failure too.
TEST_F(AutomationClient, AFailingBatchAnswersFalseWithTheNodesMessage) {
  const std::string prj = exportedProject();
  auto kbx = automation::createObject("KBX.startKobixStudio");
  ASSERT_TRUE(kbx);
  const long pid = automation::serverProcessId(kbx);
  ASSERT_TRUE(automation::call(kbx, "initialSet", {false, ""}).toBool()) << boxes();
  const std::string out = base + "/out";
  fs::create_directories(out);
  writeFile(base + "/blocked", "a file where a folder is needed");
  const std::string header = "operation,icon,argument\r\n";
  struct Case {
    std::string what, records;
    std::string message;  // how the stop message begins
    bool ran;             // the node itself ran to its end
    std::string detail;   // the reason the stop message gives after that
  };
  const std::string unwritten = "実行失敗：結果(抽出)ファイルを取得できません。";
  for (const Case& c : std::vector<Case>{
           {"parameters naming a column the data lacks",
            "set parameter,公開," + base + "/gone.par\r\nrun,公開," + out + "/gone.csv\r\n",
            "実行失敗(公開)：「抽出」：", false, "バッチ実行では画面「サンプリング」を表示できません。"},
           {"parameters the node refuses", "set parameter,公開," + base + "/zero.par\r\nrun,公開," + out + "/zero.csv\r\n",
            "実行失敗(公開)：「抽出」：", false, "サンプル数には1～40間の整数、または、％を指定して下さい."},
           {"a text result that cannot be written", "run,公開," + base + "/blocked/res.csv\r\n",
            unwritten + "「" + base + "/blocked」はフォルダではありません。", true, ""},
           {"a data-sheet result that cannot be written", "run,公開," + base + "/blocked/res.qdt\r\n",
            unwritten + "「" + base + "/blocked」はフォルダではありません。", true, ""},
           {"a result in a folder that is not there", "run,公開," + base + "/nowhere/res.csv\r\n",
            unwritten + "フォルダ「" + base + "/nowhere」がありません。", true, ""},
           {"a run file of its heading only", "", "実行失敗：実行指示ファイル(" + base + "/case.txt)に実行する指示がありません。",
            false, ""},
       }) {
    SCOPED_TRACE(c.what);
    writeFile(base + "/case.txt", header + c.records);
    auto window = std::make_shared<ClientWindow>();
    // The call ends with the failure (a box that waited for a click would
    // hang it to the test program's time limit).
    EXPECT_FALSE(automation::call(kbx, "startUp", {true, prj, window, base + "/case.txt"}).toBool())
        << ::testing::PrintToString(window->lines);
    EXPECT_TRUE(window->hasStarting(c.message, c.detail)) << ::testing::PrintToString(window->lines);
    EXPECT_EQ(window->has("Batch: 「抽出:run」の実行が正常終了しました。"), c.ran)
        << ::testing::PrintToString(window->lines);
  }
  EXPECT_TRUE(fs::is_empty(out));
  automation::Args ask{Variant(true)};
  EXPECT_FALSE(automation::call(kbx, "isRunning", ask).toBool());
  EXPECT_EQ(boxes(), "");
  automation::tryCall(kbx, "disconnect");
  kbx.reset();
  EXPECT_EQ(serverEnd(pid), 0);  // ended, and well
}

// "replace data" takes a text file with the data node's columns, as the data
// node's own import does; a file of other columns, or of columns that import
// as other types, is refused with the first column that differs.
TEST_F(AutomationClient, ReplaceDataTakesACsvWithTheNodesColumns) {
  const std::string prj = exportedProject();
  auto kbx = automation::createObject("KBX.startKobixStudio");
  ASSERT_TRUE(kbx);
  const long pid = automation::serverProcessId(kbx);
  ASSERT_TRUE(automation::call(kbx, "initialSet", {false, ""}).toBool()) << boxes();
  std::string rows = "id,name,score\r\n";
  for (int i = 0; i < 8; ++i) rows += std::to_string(100 + i) + ",m" + std::to_string(i) + ",2.5\r\n";
  writeFile(base + "/new.csv", rows);
  const std::string out = base + "/out";
  fs::create_directories(out);
  writeFile(base + "/run.txt", "operation,icon,argument\r\nreplace data,入力," + base + "/new.csv\r\nrun,公開," + out +
                                   "/res.QDT\r\nrun,公開," + out + "/res.csv\r\n");
  auto window = std::make_shared<ClientWindow>();
  ASSERT_TRUE(automation::call(kbx, "startUp", {true, prj, window, base + "/run.txt"}).toBool())
      << ::testing::PrintToString(window->lines) << boxes();
  EXPECT_EQ(dataRows(out + "/res.QDT"), 2);
  const auto lines = platform::readTextLines(out + "/res.csv").value_or(std::vector<std::string>{});
  EXPECT_EQ(lines, (std::vector<std::string>{"id,name", "100,m0", "101,m1"}));
  EXPECT_FALSE(automation::call(kbx, "closeBatchProject").toBool());

  // Another name, or a column whose cells import as another type.
  const std::pair<std::string, std::string> others[] = {
      {"id,nome,score\r\n1,a,2\r\n", "2列目「nome」がデータの「name」と違います"},
      {"id,name,score\r\n1,a,high\r\n2,b,low\r\n", "3列目「score」の型がデータと違います"},
  };
  for (const auto& [text, column] : others) {
    writeFile(base + "/other.csv", text);
    writeFile(base + "/bad.txt", "operation,icon,argument\r\nreplace data,入力," + base + "/other.csv\r\nrun,公開,\r\n");
    window->lines.clear();
    EXPECT_FALSE(automation::call(kbx, "startUp", {true, prj, window, base + "/bad.txt"}).toBool());
    EXPECT_TRUE(window->has("実行失敗：指定されたデータファイル(" + base + "/other.csv)が列の数・型が合致しません：" + column))
        << ::testing::PrintToString(window->lines);
  }
  automation::tryCall(kbx, "disconnect");
  kbx.reset();
  EXPECT_EQ(serverEnd(pid), 0);  // ended, and well
}

TEST_F(AutomationClient, ApplicationForExternalWorksOnTheActiveFlowWindow) {
  const std::string prj = exportedProject();
  auto app = automation::createObject("KBX.ApplicationForExternal");
  ASSERT_TRUE(app);
  const long pid = automation::serverProcessId(app);
  EXPECT_TRUE(automation::call(app, "connectIsOK").toBool()) << boxes();
  EXPECT_FALSE(automation::call(app, "guiIsVisible").toBool());
  EXPECT_EQ(automation::call(app, "getZeltoInstallDir").toString(), tree->root.string());
  ASSERT_TRUE(automation::call(app, "importProjectFile", {prj}).toBool()) << boxes();
  const std::string id = automation::call(app, "getCurrentProjectIDStr").toString();
  EXPECT_EQ(id, "プロジェクト\\Project1.pr0");
  // The same project opens once; a second window on it is refused.
  EXPECT_FALSE(automation::call(app, "loadProject", {id}).toBool());
  EXPECT_NE(boxes().find("既に同名のプロジェクト"), std::string::npos) << boxes();
  // Another project opens in a window of its own, which becomes the active one.
  ASSERT_TRUE(automation::call(app, "loadProject", {"プロジェクト\\サンプル.pr0"}).toBool()) << boxes();
  EXPECT_EQ(automation::call(app, "getCurrentProjectIDStr").toString(), "プロジェクト\\サンプル.pr0");
  // No run target chosen: the box, and false.
  automation::Args run{Variant(int32_t(0)), Variant(automation::SafeArray(0, 1)), Variant(base + "/res.xls")};
  EXPECT_FALSE(automation::call(app, "runTargetSabrelModelNode", run).toBool());
  EXPECT_NE(boxes().find("実行するSabrelモデルアイコンが指定されていません。\nZELTO-GUI で、実行するSabrelモデルアイコンを指定してください。"),
            std::string::npos)
      << boxes();
  app.reset();  // the last object released ends the server
  EXPECT_EQ(serverEnd(pid), 0);  // ended, and well
}

}  // namespace
}  // namespace clienttest

namespace clienttest {
namespace {

TEST_F(AutomationClient, KbxMsgBoxRunsOneNodeOnTheBatchFilesData) {
  const std::string prj = exportedProject();
  auto box = automation::createObject("KBX.kbxMsgBox");
  ASSERT_TRUE(box);
  const long pid = automation::serverProcessId(box);
  EXPECT_TRUE(automation::call(box, "connect").toBool()) << boxes();
  EXPECT_TRUE(automation::call(box, "printMessage", {"from the client"}).toBool());
  EXPECT_FALSE(automation::call(box, "visibleSet", {int16_t(0)}).toBool());

  const std::string keep = "title\r\n-\r\n1\r\n1\r\n-\r\nシステムにインポートされたデータを使用\r\n";
  writeFile(base + "/keep.bch", keep);
  automation::Args run{Variant(prj), Variant(kSamplingKey), Variant(base + "/out/res.dat"), Variant(base + "/keep.bch"),
                       Variant("unchanged")};
  fs::create_directories(base + "/out");
  EXPECT_TRUE(automation::call(box, "startUpFromVB", run).toBool());
  EXPECT_EQ(run[4].toString(), "") << boxes();
  EXPECT_EQ(firstLine(base + "/out/res.dat"), "id,name");

  // Data that does not fit the data node: the message, and no project left.
  writeFile(base + "/other.csv", "a,b,c,d\r\n1,2,3,4\r\n");
  writeFile(base + "/other.bch", "title\r\n-\r\n1\r\n1\r\n-\r\n" + base + "/other.csv\r\n");
  automation::Args other{Variant(prj), Variant(kSamplingKey), Variant(base + "/out/res2.dat"),
                         Variant(base + "/other.bch"), Variant("")};
  EXPECT_TRUE(automation::call(box, "startUpFromVB", other).toBool());
  EXPECT_EQ(other[4].toString(), "実行失敗：指定されたデータファイル(" + base +
                                     "/other.csv)が存在しないか，列の数・型が合致しません");
  EXPECT_FALSE(fs::exists(base + "/out/res2.dat"));

  // The profiler of the same program, in a process of its own.
  auto profiler = automation::createObject("KBX.Profiler");
  ASSERT_TRUE(profiler);
  automation::call(profiler, "processEnd", {"never"});
  profiler.reset();
  EXPECT_NE(boxes().find("error : Profiler.processEnd()"), std::string::npos) << boxes();

  automation::tryCall(box, "disconnect");
  box.reset();
  EXPECT_EQ(serverEnd(pid), 0);  // ended, and well
}

}  // namespace
}  // namespace clienttest
