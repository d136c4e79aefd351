/*
 * Runs external programs, library calls and S-PLUS commands through callExe and checks the files
 * that tie starter and program together. The status, result and stop files lie in
 * serverGlobals::systemTemp, which the fixture points to a fresh folder before each test. A start
 * clears old status and result files; status() then reads progress while the program runs, and
 * stopRuning() closes it by its window title. In client mode the same calls go through the
 * modClient services, which one test replaces with recording lambdas.
 */
#include "framework/callExe.h"

#include <filesystem>
#include <vector>

#include "ExtRunSupport.h"
#include "framework/ServerGlobals.h"
#include "framework/ServerObjects.h"
#include "platform/Encoding.h"
#include "platform/Process.h"
#include "platform/automation/Dispatch.h"
#include "framework/DllCallRecord.h"
#include "framework/modClient.h"

namespace fs = std::filesystem;
using namespace extrun;

namespace {

// Gives each test its own root folder and the stand-alone mode. The temp folder has to be set
// before a callExe starts, because the paths of the run files are built from it.
class callExeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ensureApp();
    // Blanks and a quote in every path handed to the program.
    root = freshFolder("callexe");
    temp = root + "/temp \"dir\"";
    fs::create_directories(temp);
    serverGlobals::systemTemp = temp;
    serverGlobals::isStandAlone = true;
  }

  // The probe program copied to a path with a blank and a quote.
  std::string probeCopy() {
    const std::string dir = root + "/pro gram's \"bin\"";
    fs::create_directories(dir);
    const std::string path = dir + "/ext run probe";
    // overwrite_existing lets a copy left in the folder be replaced instead of failing the call.
    fs::copy_file(EXTRUN_PROBE, path, fs::copy_options::overwrite_existing);
    return path;
  }

  std::string root, temp;
};

// A file that cannot be read gives an empty list, so the comparison in the test fails with a
// readable message.
std::vector<std::string> lines(const std::string& path) {
  return platform::readTextLines(path).value_or(std::vector<std::string>{});
}

}  // namespace

TEST_F(callExeTest, StatusKeepsTheLastValueAboveZero) {
  callExe run;
  // The program does not exist, so nothing but this test writes the status file read below.
  run.startRuning2("/nonexistent/program", "p", temp + "/r.txt");
  const std::string status = callExe::statusFilePath();
  EXPECT_EQ(run.status(), 0.0f);  // missing before any progress
  struct Step {
    const char* bytes;
    float expected;
  };
  // The rows run in order on one callExe and each starts from the value kept by the rows before
  // it. "12.5\r\n101" gives 101 because the last value counts, and "10,20,45.5" gives 45.5 for the
  // same reason. Empty text, 0, -1 and "abc" leave the kept 30. "7,x" leaves 45.5: the 7 is not
  // taken, since the last field is no number.
  const std::vector<Step> steps = {
      {"12.5", 12.5f}, {"12.5\r\n101", 101.0f}, {"30\n", 30.0f},   {"", 30.0f},
      {"0", 30.0f},    {"-1", 30.0f},           {"abc", 30.0f},    {"10,20,45.5", 45.5f},
      {"7,x", 45.5f},  {"60.25\r\n", 60.25f},
  };
  for (const auto& s : steps) {
    writeFile(status, s.bytes);
    EXPECT_EQ(run.status(), s.expected) << s.bytes;
  }
  fs::remove(status);
  // With the file gone, the value from the last row is still returned.
  EXPECT_EQ(run.status(), 60.25f);
}

TEST_F(callExeTest, ProgramGetsItsFiveArgumentsIntact) {
  const std::string probe = probeCopy();
  const std::string param = root + "/pro gram's \"bin\"/param file.txt";
  const std::string argsOut = root + "/args.txt";
  // The probe takes its orders from the parameter file: the first line names what to do, the
  // second the file it writes its arguments to.
  writeFile(param, "args\n" + argsOut + "\n");
  const std::string result = temp + "/result \"x\".txt";
  // An old result is put in place so that the check on the result file below also shows that
  // nothing of it remains.
  writeFile(result, "stale,5\r\n");

  callExe run;
  run.startRuning2(probe, param, result);
  EXPECT_EQ(run.stopF, temp + "/qelRuNExeStopFile.txt");
  EXPECT_EQ(readFile(run.stopF), "0\r\n");
  // A status above 100 marks the end of the run, but the process may still be there. Waiting for
  // its window to go as well makes sure the files are complete before they are read.
  ASSERT_TRUE(spinUntil([&] { return run.status() > 100; }));
  ASSERT_TRUE(spinUntil([&] { return !platform::process::findWindow(probe); }));
  EXPECT_EQ(lines(argsOut), (std::vector<std::string>{probe, param, temp + "/qelRunExeStatusFile.txt",
                                                      temp + "/qelRuNExeStopFile.txt", result}));
  EXPECT_EQ(readFile(result), "probe,0\r\n");
  // The program never deletes the stop file; the starter neither.
  EXPECT_TRUE(exists(run.stopF));
}

TEST_F(callExeTest, StopRuningClosesTheProgramStartedUnderItsPath) {
  const std::string probe = probeCopy();
  const std::string param = root + "/wait.txt";
  writeFile(param, "wait\n\n");
  callExe run;
  EXPECT_FALSE(run.isRunningNow());
  run.startRuning2(probe, param, temp + "/r.txt");
  // Status 10 shows that the probe is up and has begun to wait. Stopping earlier could find no
  // window to close and the test would prove nothing.
  ASSERT_TRUE(spinUntil([&] { return run.status() == 10.0f; }));
  ASSERT_TRUE(platform::process::findWindow(probe).has_value());
  run.stopRuning();
  EXPECT_FALSE(run.isRunningNow());
  EXPECT_FALSE(platform::process::findWindow(probe).has_value());

  // No window of that title: nothing closed, isRunningNow stays false.
  callExe none;
  none.startRuning2(root + "/missing program", param, temp + "/r.txt");
  none.stopRuning();
  EXPECT_FALSE(none.isRunningNow());
}

TEST_F(callExeTest, RunsBeginWithoutOldFilesAndSplusMakesNoStopFile) {
  // An empty server pointer: the start still has to prepare the run files, and that is what is
  // checked here.
  automation::ObjectPtr noServer;
  int32_t pointer = 0;
  // In the second pass the stop file of the first is still there, so this also covers a start that
  // finds one.
  for (int i = 0; i < 2; ++i) {
    writeFile(callExe::resultFilePath(), "old,0\r\n");
    writeFile(callExe::statusFilePath(), "101");
    callExe run;
    DllCallRec callRecord;
    run.startDllRuning(noServer, callRecord, pointer);
    EXPECT_FALSE(exists(callExe::resultFilePath()));
    EXPECT_FALSE(exists(callExe::statusFilePath()));
    EXPECT_EQ(readFile(run.stopF), "0\r\n");
    EXPECT_EQ(run.programName(), "KBX-DLL Run");
    // The file held 101 before the start. Reading 0 shows that a new run does not take the end
    // mark of an earlier one for its own.
    EXPECT_EQ(run.status(), 0.0f);
  }

  // The text "earlier" would be replaced by "0\r\n" if this start wrote the stop file as the
  // others do.
  writeFile(callExe::stopFilePath(), "earlier");
  writeFile(callExe::resultFilePath(), "old,0\r\n");
  writeFile(callExe::statusFilePath(), "101");
  callExe splus;
  automation::ObjectPtr app;
  std::string cmd = "summary(x)";
  splus.startSplusRuning(noServer, app, cmd);
  EXPECT_EQ(readFile(callExe::stopFilePath()), "earlier");
  EXPECT_FALSE(exists(callExe::resultFilePath()));
  EXPECT_FALSE(exists(callExe::statusFilePath()));

  // The same start with no stop file present: none is created either.
  fs::remove(callExe::stopFilePath());
  callExe splus2;
  splus2.startSplusRuning(noServer, app, cmd);
  EXPECT_FALSE(exists(callExe::stopFilePath()));
  splus2.stopSPLUS();  // no S-PLUS window: nothing happens
  splus2.closeSPLUS();
}

namespace {
// Records the arguments of startRuning.
class StartRecorder : public automation::Dispatch {
 public:
  std::vector<std::string> args;
  StartRecorder() {
    // Arguments are stored as text at their own positions, with arrays reduced to the word
    // "array", so that the test can address them by index.
    method("startRuning", [this](automation::Args& a) {
      for (size_t i = 0; i < a.size(); ++i) args.push_back(a[i].isArray() ? "array" : a[i].toString());
      return automation::Variant();
    });
  }
};
}  // namespace

TEST_F(callExeTest, ClientModeHandsServerPathsAndReadsTheServerStatus) {
  serverGlobals::isStandAlone = false;
  auto& s = modClient::services();
  // The service table is shared by the whole program. The lambdas below hold references to this
  // test's locals, so the copy must be put back before the test returns.
  const auto saved = s;
  std::vector<std::string> uploads, fetches;
  std::vector<std::string> serverStatus;
  s.toServerPath = [](const std::string& p) { return "srv:" + p; };
  s.toServerRootPath = [](const std::string& p) { return "root:" + p; };
  s.putFileToServer = [&](const std::string& l, const std::string& r) {
    uploads.push_back(l + ">" + r);
    return true;
  };
  s.getFileFromServer = [&](const std::string& r, const std::string& l) {
    fetches.push_back(r + ">" + l);
    return true;
  };
  // An empty list is reported as false, which plays the server that gives no answer.
  s.getSharedFileMessages = [&](const std::string&, int, std::vector<std::string>& lines) {
    lines = serverStatus;
    return !serverStatus.empty();
  };

  DllCallRec callRecord;
  callRecord.funName = "sampling";
  callRecord.dllPath = "/cmd/lib.so";
  auto recorder = std::make_shared<StartRecorder>();
  automation::ObjectPtr server = recorder;
  int32_t pointer = 0;
  callExe run;
  run.startDllRuning(server, callRecord, pointer);
  ASSERT_EQ(recorder->args.size(), 14u);
  EXPECT_EQ(recorder->args[1], "root:/cmd/lib.so");
  // The caller's record is changed too, not just the argument handed to the server.
  EXPECT_EQ(callRecord.dllPath, "root:/cmd/lib.so");
  EXPECT_EQ(recorder->args[11], "srv:" + callExe::statusFilePath());
  EXPECT_EQ(recorder->args[12], "srv:" + callExe::resultFilePath());
  EXPECT_EQ(recorder->args[13], "srv:" + callExe::stopFilePath());
  // The stop file is the only upload. The status and result files are passed to the server as
  // paths only.
  EXPECT_EQ(uploads, std::vector<std::string>{callExe::stopFilePath() + ">srv:" + callExe::stopFilePath()});

  // The server's status is returned as read, not kept; no answer: the last kept value.
  serverStatus = {"40"};
  EXPECT_EQ(run.status(), 40.0f);
  EXPECT_EQ(fetches.size(), 1u);
  serverStatus.clear();
  EXPECT_EQ(run.status(), 0.0f);

  s = saved;
  serverGlobals::isStandAlone = true;
}
