// Library runs through the node-run server created by ProgID: a sheet through
// a plug-in and back, the stop file, loader failures and crashes, the
// environment and folder of a run, messages, the main server's members.
#include <chrono>
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <thread>

#include "NodeRunTestKit.h"
#include "ProbeSheets.h"

namespace fs = std::filesystem;
using namespace noderuntest;
using automation::Variant;

namespace {

std::string serverFolder(const automation::ObjectPtr& server) {
  return fs::read_symlink("/proc/" + std::to_string(automation::serverProcessId(server)) + "/cwd")
      .string();
}

TEST(NodeRun, SheetThroughPluginAndBack) {
  kbxtest::NodeRunTestKit kit;
  writeMixedQdt("mixed.qdt");
  const int32_t in = kit.readQdt(fs::absolute("mixed.qdt").string());
  ASSERT_NE(in, 0);
  const std::string go = fs::absolute("go.flag").string();
  fs::remove(go);

  EXPECT_FALSE(kit.isRunning());
  kit.startExport(probeLibrary(".dll"), "passThrough", {0}, {1.5}, {in}, "", go);
  EXPECT_TRUE(kit.isRunning());
  // The plug-in waits for the go file: the server keeps answering meanwhile,
  // and the plug-in's first message reaches the message window during the run.
  const auto& lines = kit.messageWindow().lines;
  auto started = [&] { return std::find(lines.begin(), lines.end(), "probe: start") != lines.end(); };
  while (!started()) {
    ASSERT_TRUE(kit.isRunning());
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  }
  EXPECT_TRUE(kit.isRunning());
  std::ofstream(go) << "go";
  kbxtest::ExportRun run = kit.waitExport();

  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.answerLine, "passThrough,0");
  EXPECT_EQ(std::stod(run.statusText), 101.0);
  EXPECT_EQ(run.intArgs[0], 7);
  EXPECT_EQ(run.dblArgs[0], 3.0);
  const int32_t out = run.lngArgs[0];
  ASSERT_NE(out, 0);
  EXPECT_NE(out, in);
  ASSERT_EQ(kit.writeText(out, "out.csv", "%.2f"), 0);
  EXPECT_EQ(testsupport::readFile("out.csv"), "id,名前,\"値,x\"\n8,あ,3.00\n-2,bc,-4.50\n1,あ,0.25\n");
  // The input sheet is still there, unchanged.
  ASSERT_EQ(kit.writeText(in, "in.csv", "%.3f"), 0);
  EXPECT_EQ(testsupport::readFile("in.csv"), "id,名前,\"値,x\"\n7,あ,1.500\n-3,bc,-2.250\n0,あ,0.125\n");

  EXPECT_NE(std::find(lines.begin(), lines.end(), "second line"), lines.end());
}

TEST(NodeRun, ResultBeforeTheTickIsTheCallersValue) {
  kbxtest::NodeRunTestKit kit;
  using automation::Args;
  Args args{Variant("passThrough"), Variant(probeLibrary()), Variant(int16_t{0}),
            Variant(int16_t{0}), Variant(int16_t{0}), Variant(""), Variant(""),
            Variant(automation::makeArray(std::vector<int16_t>{0})),
            Variant(automation::makeArray(std::vector<double>{0})),
            Variant(automation::makeArray(std::vector<int32_t>{0})), Variant(int32_t{-77}),
            Variant(kit.statusFile()), Variant(kit.answerFile()), Variant(kit.stopFile())};
  automation::call(kit.server(), "startRuning", args);
  EXPECT_EQ(automation::call(kit.server(), "getResult").toLong(), -77);
  kit.waitExport();

  // A negative count arms nothing.
  args.positional[2] = Variant(int16_t{-1});
  EXPECT_THROW(automation::call(kit.server(), "startRuning", args), automation::Error);
  EXPECT_FALSE(kit.isRunning());
}

// waitForRun answers at its limit while the run goes on and as soon as the
// run has ended otherwise; with no run it answers at once.
TEST(NodeRun, WaitForRunAnswersWhenTheRunEnds) {
  kbxtest::NodeRunTestKit kit;
  auto waitForRun = [&](int32_t limit) {
    return automation::call(kit.server(), "waitForRun", automation::Args{Variant(limit)}).toBool();
  };
  // The limits below are guards only: each wait ends by the run's end.
  constexpr int32_t kGuard = 10 * 60 * 1000;
  EXPECT_FALSE(waitForRun(kGuard));
  writeMixedQdt("mixed.qdt");
  const int32_t in = kit.readQdt(fs::absolute("mixed.qdt").string());
  const std::string go = fs::absolute("go.flag").string();
  fs::remove(go);
  kit.startExport(probeLibrary(), "passThrough", {0}, {1.5}, {in}, "", go);
  // The routine waits for the go file: a wait of no time, or a short one,
  // finds it running.
  EXPECT_TRUE(waitForRun(0));
  EXPECT_TRUE(waitForRun(20));
  std::ofstream(go) << "go";
  EXPECT_FALSE(waitForRun(kGuard));
  EXPECT_FALSE(kit.isRunning());
  EXPECT_EQ(automation::call(kit.server(), "getResult").toLong(), 0);
  std::ifstream answer(kit.answerFile());
  std::string line;
  std::getline(answer, line);
  EXPECT_EQ(line, "passThrough,0");
}

// The client's message window, handed the run's first message, waits for
// the run's end before it answers (the client's wait and the message cross):
// the server serves that wait inside its call to the window, and the run
// still ends, its later messages handed on before the wait is told the end.
TEST(NodeRun, AWaitForTheRunServedWhileAMessageIsHandedOnSeesTheEnd) {
  kbxtest::NodeRunTestKit kit;
  writeMixedQdt("mixed.qdt");
  const int32_t in = kit.readQdt(fs::absolute("mixed.qdt").string());
  ASSERT_NE(in, 0);
  // A guard only: the wait ends by the run's end (a run held by its own
  // message would answer "running" at the guard).
  constexpr int32_t kGuard = 60 * 1000;
  auto& window = kit.messageWindow();
  std::optional<bool> runningAfterWait;
  std::vector<std::string> linesAtTheEnd;
  window.onMessage = [&] {
    if (runningAfterWait) return;
    runningAfterWait = true;  // a wait that does not answer leaves this
    runningAfterWait =
        automation::call(kit.server(), "waitForRun", automation::Args{Variant(kGuard)}).toBool();
    linesAtTheEnd = window.lines;
  };
  // A server that held the wait for ever is ended (then the calls fail):
  // the test ends either way.
  struct Watchdog {
    explicit Watchdog(pid_t server)
        : thread([this, server] {
            std::unique_lock lock(m);
            if (!cv.wait_for(lock, std::chrono::milliseconds(2 * kGuard), [this] { return finished; }))
              ::kill(server, SIGKILL);
          }) {}
    std::mutex m;
    std::condition_variable cv;
    bool finished = false;
    std::thread thread;
    ~Watchdog() {
      {
        std::lock_guard lock(m);
        finished = true;
      }
      cv.notify_all();
      thread.join();
    }
  };
  kbxtest::ExportRun run;
  {
    Watchdog watchdog(static_cast<pid_t>(automation::serverProcessId(kit.server())));
    kit.startExport(probeLibrary(), "passThrough", {0}, {1.5}, {in});
    ASSERT_NO_THROW(run = kit.waitExport());
  }
  ASSERT_TRUE(runningAfterWait);
  EXPECT_FALSE(*runningAfterWait);
  EXPECT_EQ(linesAtTheEnd, (std::vector<std::string>{"probe: start", "probe: done", "second line"}));
  EXPECT_EQ(window.lines, linesAtTheEnd);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(run.answerLine, "passThrough,0");
  // Each message went in a file of its own, removed once read.
  for (const auto& e : fs::directory_iterator(kit.temp()))
    EXPECT_NE(e.path().filename().string().rfind("msg", 0), 0u) << e.path();
}

TEST(NodeRun, DeletingTheStopFileEndsTheRun) {
  kbxtest::NodeRunTestKit kit;
  kit.startExport(probeLibrary(), "slow", {0}, {0}, {0});
  while (!fs::exists(kit.statusFile())) QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  EXPECT_TRUE(kit.isRunning());
  fs::remove(kit.stopFile());
  kbxtest::ExportRun run = kit.waitExport();
  EXPECT_EQ(run.result, 9990);
  EXPECT_EQ(run.answerLine, "slow,9990");
  EXPECT_EQ(std::stod(run.statusText), 101.0);

  // The next run is served.
  writeMixedQdt("mixed.qdt");
  const int32_t in = kit.readQdt(fs::absolute("mixed.qdt").string());
  EXPECT_EQ(kit.runExport(probeLibrary(), "passThrough", in).result, 0);
}

TEST(NodeRun, RoutineThatIgnoresTheStopIsEnded) {
  kbxtest::NodeRunTestKit kit;
  kit.startExport(probeLibrary(), "deaf", {0}, {0}, {0});
  EXPECT_TRUE(kit.isRunning());
  fs::remove(kit.stopFile());
  kbxtest::ExportRun run = kit.waitExport();
  EXPECT_EQ(run.result, 9990);
  EXPECT_EQ(run.answerLine, "deaf,9990");
  EXPECT_EQ(std::stod(run.statusText), 101.0);
}

TEST(NodeRun, FailuresEndWithACodeAndTheFinishedStatus) {
  kbxtest::NodeRunTestKit kit;
  writeMixedQdt("mixed.qdt");
  const int32_t in = kit.readQdt(fs::absolute("mixed.qdt").string());
  struct Case {
    std::string library, function;
    int32_t code;
  };
  const Case cases[] = {
      {std::string(KBX_PROBE_PLUGIN_DIR) + "/Missing.dll", "passThrough", 9991},
      {probeLibrary(), "noSuchExport", 9992},
      {probeLibrary(), "crash", 1},
      {probeLibrary(), "exitEarly", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.function);
    kbxtest::ExportRun run = kit.runExport(c.library, c.function, in);
    EXPECT_EQ(run.result, c.code);
    EXPECT_EQ(run.answerLine, c.function + "," + std::to_string(c.code));
    EXPECT_EQ(std::stod(run.statusText), 101.0);
    EXPECT_EQ(run.lngArgs[0], in);  // nothing came back
  }
  // Only the routine that crashed is logged as a crash, with its library.
  EXPECT_EQ(kit.takeHostCrashes(), "kbxDllHost: crash (" + probeLibrary() + ") ended by signal 11\n");
  // The server and its sheets outlived the failures.
  EXPECT_EQ(kit.runExport(probeLibrary(), "passThrough", in).result, 0);
}

TEST(NodeRun, EnvironmentAndCurrentFolderOfARun) {
  kbxtest::NodeRunTestKit kit;
  const std::string before = serverFolder(kit.server());
  ASSERT_NE(before, fs::canonical(kit.commandFolder()).string());
  kit.setEnv("ROOTDIR_CMD", "/opt/some/cmd");
  const std::string report = fs::absolute("env.txt").string();
  kbxtest::ExportRun run = kit.runExport(probeLibrary(), "environment", 0, report);
  EXPECT_EQ(run.result, 0);
  EXPECT_EQ(testsupport::readFile(report),
            "/opt/some/cmd\n" + fs::canonical(kit.commandFolder()).string() + "\n");
  EXPECT_EQ(serverFolder(kit.server()), before);
}

// A routine's process asks the C library for huge pages for its large
// blocks, beside any tunable the server was given.
TEST(NodeRun, RunsAskForHugePages) {
  kbxtest::NodeRunTestKit kit;
  const std::string report = fs::absolute("tunables.txt").string();
  kit.setEnv("GLIBC_TUNABLES", "");
  EXPECT_EQ(kit.runExport(probeLibrary(), "libcTunables", 0, report).result, 0);
  EXPECT_EQ(testsupport::readFile(report), "glibc.malloc.hugetlb=1\n");
  kit.setEnv("GLIBC_TUNABLES", "glibc.malloc.arena_max=2");
  EXPECT_EQ(kit.runExport(probeLibrary(), "libcTunables", 0, report).result, 0);
  EXPECT_EQ(testsupport::readFile(report), "glibc.malloc.arena_max=2:glibc.malloc.hugetlb=1\n");
}

TEST(NodeRun, MembersOfTheTwoProgIds) {
  kbxtest::NodeRunTestKit zelto;
  try {
    automation::call(zelto.server(), "set_process_title", {Variant("KBX-DLL Run")});
    FAIL() << "the Zelto server has no set_process_title";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), automation::kMemberNotFound);
  }
  EXPECT_FALSE(automation::tryPut(zelto.server(), "isCalledByKBX", Variant(true)));

  kbxtest::NodeRunTestKit main("main-root", "kbxDLLNode.kbxNodeRun");
  automation::call(main.server(), "set_process_title", {Variant("KBX-DLL Run")});
  automation::put(main.server(), "isCalledByKBX", Variant(true));
  EXPECT_TRUE(automation::get(main.server(), "isCalledByKBX").toBool());
  automation::Args start{Variant(int32_t{1234})};
  start.add("debugMode", Variant(false));
  automation::call(main.server(), "startServer", start);
}

TEST(NodeRun, RunMembersNeedARunWindow) {
  kbxtest::NodeRunTestKit kit;
  EXPECT_THROW(automation::call(kit.server(), "getResult"), automation::Error);
  EXPECT_FALSE(kit.isRunning());
  automation::call(kit.server(), "disconnect");
  EXPECT_FALSE(kit.isRunning());
}

// S-PLUS commands: the command runs in the tick, then "101.0".
class SplusDouble : public automation::Dispatch {
 public:
  std::vector<std::string> commands;
  SplusDouble() {
    method("ExecuteString", [this](automation::Args& a) {
      commands.push_back(a[0].toString());
      return Variant(true);
    });
    method("ExecuteStringStatusAsync", [](automation::Args&) { return Variant(int32_t{3}); });
  }
};

TEST(NodeRun, SplusCommandWritesTheFinishedStatus) {
  kbxtest::NodeRunTestKit kit;
  auto splus = std::make_shared<SplusDouble>();
  const std::string status = fs::absolute("splus-status.txt").string();
  fs::remove(status);
  automation::call(kit.server(), "startRuningSplus",
                   {Variant(automation::ObjectPtr(splus)), Variant("x <- 1"), Variant(status)});
  EXPECT_FALSE(kit.isRunning());
  // The status file may exist before its line is written: wait for the line.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (testsupport::readFile(status).empty() && std::chrono::steady_clock::now() < deadline)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
  EXPECT_EQ(testsupport::readFile(status), "101.0\n");
  EXPECT_EQ(splus->commands, std::vector<std::string>{"x <- 1"});
  EXPECT_EQ(automation::call(kit.server(), "splusRunningStatus").toLong(), 3);
  fs::remove(status);
  automation::call(kit.server(), "killRunningSplus");
  EXPECT_EQ(testsupport::readFile(status), "101.0\n");
}

}  // namespace
