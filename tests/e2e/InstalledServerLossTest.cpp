// The installed workbench's node-run server ended by a signal while a
// division runs through it (the run's host held, so that the run is still
// under way whatever the machine's speed): the run fails, told once in the
// workbench's own words with the node's name, no box and no text of the
// automation layer; the workbench goes on, and the next run connects a new
// server and ends as usual.
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/e2e/InstalledWorkbench.h"

namespace {

namespace fs = std::filesystem;
using installed::Workbench;

// The first process of a program of the session, waited for; 0 when none
// came.
long processOf(const std::string& program) {
  std::vector<long> found;
  installed::waitFor([&] { return !(found = installed::programProcesses(installed::scratch().home, program)).empty(); },
                     120);
  return found.empty() ? 0 : found.front();
}

// The parent of a process (0 when it is gone): the node-run server that
// started a run's host (a second, idle server may stand by beside it).
long parentOf(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), {});
  const size_t end = stat.rfind(')');
  if (end == std::string::npos) return 0;
  std::istringstream rest(stat.substr(end + 1));
  char state = 0;
  long parent = 0;
  rest >> state >> parent;
  return parent;
}

// 400,000 rows of the user's in the data folder: a run on them lasts long
// enough for its host to be found and held.
void writeRows(const fs::path& csv) {
  std::ofstream out(csv, std::ios::binary);
  out << "番号,長さ,重さ\n";
  for (int r = 1; r <= 400000; ++r) out << r << ',' << r % 17 + 0.5 << ',' << r % 5 * 3 << '\n';
}

// The node-run server of the run under way ended by the signal while the
// run's host is held; false (with the failure added) when no run was found.
bool endServerUnderTheRun(Workbench& w, int sig) {
  const long host = processOf("kbxDllHost");
  EXPECT_GT(host, 0) << "no run\n" << installed::stateOf(w);
  if (host <= 0) return false;
  ::kill(static_cast<pid_t>(host), SIGSTOP);
  const long server = parentOf(host);
  EXPECT_GT(server, 1) << installed::stateOf(w);
  if (server > 1) ::kill(static_cast<pid_t>(server), sig);
  ::kill(static_cast<pid_t>(host), SIGCONT);
  return server > 1;
}

// The workbench started with a table of long rows of the user's placed and
// imported: the data node's key.
void startWithImportedRows(Workbench& w, const std::string& name, int& data) {
  writeRows(installed::scratch().userRoot / "データ" / name);
  ASSERT_TRUE(w.start()) << w.output();
  data = installed::place(w, "データ\\" + name, 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  ASSERT_TRUE(installed::importData(w, data)) << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
}

TEST(InstalledServerLoss, AServerEndedDuringADivisionIsToldOnceWithTheNodesName) {
  ASSERT_TRUE(installed::makeNewUser());
  Workbench w;
  int data = 0;
  ASSERT_NO_FATAL_FAILURE(startWithImportedRows(w, "分割.csv", data));
  const int divide = installed::place(w, "データ操作\\ファイル分割", 60, 160);
  ASSERT_GT(divide, 0) << w.messages();
  installed::link(w, data, divide);
  const auto startDivision = [&] {
    w.click(installed::icon(divide), 2);
    ASSERT_TRUE(w.waitShown("ファイル分割")) << installed::stateOf(w);
    w.type("ファイル分割/Text1", "7");
    w.type("ファイル分割/Text2", "3");
    w.click("ファイル分割/Command1");
  };

  for (const int sig : {SIGKILL, SIGTERM}) {
    SCOPED_TRACE(sig == SIGKILL ? "SIGKILL" : "SIGTERM");
    const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
    ASSERT_NO_FATAL_FAILURE(startDivision());
    ASSERT_TRUE(endServerUnderTheRun(w, sig));
    ASSERT_TRUE(installed::waitFor([&] { return w.messages().find("ファイル分割：", from) != std::string::npos; }, 120))
        << installed::stateOf(w);
    ASSERT_TRUE(w.waitGone("PrgrssForm")) << installed::stateOf(w);
    ASSERT_TRUE(w.waitGone("ファイル分割")) << installed::stateOf(w);
    ASSERT_TRUE(w.settle());
    const std::string told = w.messages().substr(from);
    EXPECT_EQ(w.boxes().size(), boxesBefore) << ::testing::PrintToString(w.boxes());
    // Killed, the server leaves no result: the forced end.  Ended by SIGTERM
    // it may first end the run as a stopped one.
    EXPECT_EQ(installed::countOf(told, sig == SIGKILL ? "ファイル分割：強制終了" : "ファイル分割："), 1u) << told;
    for (const char* wrong : {"：OK", "PrgrssForm", "server", "unavailable"}) EXPECT_EQ(told.find(wrong), std::string::npos) << told;
    EXPECT_TRUE(w.running()) << w.output();
  }

  // A new server runs the division again.
  const size_t oks = installed::countOf(w.messages(), "ファイル分割：OK");
  ASSERT_NO_FATAL_FAILURE(startDivision());
  EXPECT_TRUE(installed::waitFor([&] { return installed::countOf(w.messages(), "ファイル分割：OK") > oks; }, 300))
      << installed::stateOf(w);
  ASSERT_TRUE(w.waitGone("ファイル分割")) << installed::stateOf(w);
  // The data stores of the killed servers went with their losses: every
  // store left ("nr<pid>") is that of a server still running.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(installed::scratch().userRoot / "temp" / "ds", ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind("nr", 0) == 0)
      EXPECT_TRUE(fs::exists("/proc/" + name.substr(2))) << "the store of an ended server stays: " << e.path();
  }
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
      << ::testing::PrintToString(installed::leftovers());
}

// The server killed while it imports a data node's file through the import
// window: the import fails in one line that names the node, in the
// workbench's words; no line of a failed import that says no more, no box,
// no text of the automation layer.
TEST(InstalledServerLoss, AServerEndedDuringAnImportIsToldOnceWithTheNodesName) {
  ASSERT_TRUE(installed::makeNewUser());
  const installed::Scratch& s = installed::scratch();
  writeRows(s.userRoot / "データ" / "取込.csv");
  Workbench w;
  ASSERT_TRUE(w.start()) << w.output();
  const int data = installed::place(w, "データ\\取込.csv", 60, 40);
  ASSERT_GT(data, 0) << w.messages();
  const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
  w.click(installed::icon(data), 2);
  ASSERT_TRUE(w.waitShown("Data Import*")) << installed::stateOf(w);
  w.click("Data Import*/Command2");
  ASSERT_TRUE(endServerUnderTheRun(w, SIGKILL));
  ASSERT_TRUE(w.waitGone("PrgrssForm")) << installed::stateOf(w);
  ASSERT_TRUE(w.waitGone("Data Import*")) << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
  const std::string told = w.messages().substr(from);
  EXPECT_EQ(w.boxes().size(), boxesBefore) << ::testing::PrintToString(w.boxes());
  EXPECT_EQ(installed::countOf(told, "取込"), 1u) << told;
  EXPECT_NE(told.find("実行サーバーが途中で終了したため"), std::string::npos) << told;
  for (const char* wrong : {"データ導入が失敗しました", "PrgrssForm", "server", "unavailable"})
    EXPECT_EQ(told.find(wrong), std::string::npos) << told;
  EXPECT_TRUE(w.running()) << w.output();
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
      << ::testing::PrintToString(installed::leftovers());
}

// A data node imported once, its table read again in the same form (同形式)
// while the server is killed under the import: the failure is told once, in
// the workbench's words with the node's name and the reason, and no box that
// says only that the read failed.
TEST(InstalledServerLoss, AServerEndedDuringAReadInTheSameFormIsToldOnceWithTheNodesName) {
  ASSERT_TRUE(installed::makeNewUser());
  Workbench w;
  int data = 0;
  ASSERT_NO_FATAL_FAILURE(startWithImportedRows(w, "再読.csv", data));
  const size_t from = w.messages().size(), boxesBefore = w.boxes().size();
  ASSERT_NO_FATAL_FAILURE(installed::readInTheSameForm(w, data));
  ASSERT_TRUE(endServerUnderTheRun(w, SIGKILL));
  const auto toldSince = [&] {
    std::string told = w.messages().substr(from);
    const std::vector<std::string> boxes = w.boxes();
    for (size_t b = boxesBefore; b < boxes.size(); ++b) told += boxes[b] + "\n";
    return told;
  };
  ASSERT_TRUE(installed::waitFor([&] { return toldSince().find("同形式") != std::string::npos; }, 120))
      << installed::stateOf(w);
  ASSERT_TRUE(w.waitGone("PrgrssForm")) << installed::stateOf(w);
  ASSERT_TRUE(w.settle());
  const std::string told = toldSince();
  EXPECT_EQ(installed::countOf(told, "実行サーバーが途中で終了したため"), 1u) << told;
  // The box that tells the failure names the node and the reason.
  const std::vector<std::string> boxes = w.boxes();
  for (size_t b = boxesBefore; b < boxes.size(); ++b)
    if (boxes[b].find("同形式") != std::string::npos) {
      EXPECT_NE(boxes[b].find("再読"), std::string::npos) << boxes[b];
      EXPECT_NE(boxes[b].find("実行サーバーが途中で終了したため"), std::string::npos) << boxes[b];
    }
  for (const char* wrong : {"データ導入が失敗しました", "PrgrssForm", "server", "unavailable"})
    EXPECT_EQ(told.find(wrong), std::string::npos) << told;
  EXPECT_TRUE(w.running()) << w.output();
  EXPECT_EQ(installed::saveAndExit(w), 0) << w.output();
  EXPECT_TRUE(installed::waitFor([] { return installed::leftovers().empty(); }, 60))
      << ::testing::PrintToString(installed::leftovers());
}

}  // namespace
