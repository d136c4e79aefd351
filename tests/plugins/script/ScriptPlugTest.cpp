// ScriptPlug's "script" export, loaded from the command folder as the node-run
// server loads it, running a script node over its input sheets.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>

#include "tests/outside/norvex/Harness.h"
#include "tests/plugins/dslib/TestRoot.h"
#include "platform/ProgramFolders.h"
#include "tests/support/ServerEnvironment.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

using namespace enginetest;
namespace fs = std::filesystem;

namespace {

// Runs script nodes through the plug-in with the engine from the build's command folder and checks
// the sheets, files and messages that come out. A test writes a node file with paramFile, puts
// sheet pointers into lngArgs and calls the function found by scriptEntry with the status object
// of a RunFiles. The slots serve both ways, inputs before the call and outputs after it. Ownership
// of the inputs passes to the export once the script is run, but a fault in the parameters or
// inputs leaves them with the caller.
const std::string kCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";

// The library is opened on the first call and the handle kept for the life of the process, so
// later calls just look the symbol up. RTLD_NOW makes an unresolved symbol show as a load failure
// here instead of in the middle of a run.
PluginEntryFn* scriptEntry() {
  static void* lib = ::dlopen((kCmd + "/ScriptPlug.so").c_str(), RTLD_NOW);
  EXPECT_NE(lib, nullptr) << ::dlerror();
  return lib ? reinterpret_cast<PluginEntryFn*>(::dlsym(lib, "script")) : nullptr;
}

// Writes a node parameter file and returns its path. The counter gives each call a file of its
// own, so one test can hold several.
std::string paramFile(const std::string& type, const std::string& inputs, const std::string& outputs,
                      const std::string& script) {
  static int n = 0;
  std::string file = path("node" + std::to_string(++n) + ".edf");
  writeText(file, "##Script\nfunction=edf\nkey=3\nicon_name=スクリプト\nmemo=\ntype_line\n"
                  "タイプ=" + type + "\nmax_memory=20\n入力テーブル名=" + inputs + "\n出力テーブル名=" +
                      outputs + "\n定義=\n$$$start\n" + script + "\n$$$end\n");
  std::string text = readText(file);
  // Takes the 10 characters of "type_line" and its line end out again, so that the タイプ entry
  // follows memo directly. The first match is the one in the fixed header, which stands before any
  // text from the caller.
  text.replace(text.find("type_line\n"), 10, "");
  writeText(file, text);
  return file;
}

// Run files of a status object in "<ROOTDIR>/temp".
struct RunFiles {
  std::string temp = dslibtest::rootDir() + "/temp";
  std::string status = temp + "/st.txt", result = temp + "/res.txt", stop = temp + "/stop.txt",
              pub = temp + "/pub.txt";
  std::unique_ptr<dslib::KbxRunStatus> object;
  // The old result file goes first, so that a line from an earlier run cannot pass for this one's.
  // The stop file is in place before the status object receives its path.
  RunFiles() {
    fs::remove(result);
    writeText(stop, " ");
    object = std::make_unique<dslib::KbxRunStatus>("script", status.c_str(), result.c_str(), stop.c_str(),
                                                   pub.c_str(), 0, 0, 20);
  }
  std::string resultText() { return fs::exists(result) ? readText(result) : "<none>"; }
};

// Names of the files directly in "<ROOTDIR>/temp" besides the run files (the
// script files live there).
std::set<std::string> tempFiles() {
  // These files can come and go with a run by themselves and would upset a comparison of the
  // folder before and after.
  static const std::set<std::string> runFiles = {"st.txt", "res.txt", "stop.txt", "pub.txt"};
  // Directory order is unspecified; a sorted set makes two listings comparable.
  std::set<std::string> out;
  for (const auto& e : fs::directory_iterator(dslibtest::rootDir() + "/temp"))
    if (e.is_regular_file() && !runFiles.count(e.path().filename())) out.insert(e.path().filename());
  return out;
}

class ScriptExport : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::setProgramFolders(dslibtest::rootDir(), kCmd);
    testsupport::takeOnServerEnvironment();
  }
};

}  // namespace

TEST_F(ScriptExport, RunsTheNodeScriptOverItsInputsAndHandsBackItsOutputs) {
  makeQdt(path("a.qdt"), "k,v\na,1\nb,2\nc,3\n");
  makeQdt(path("b.qdt"), "w\n10\n20\n30\n");
  auto a = loadQdt(path("a.qdt"));
  auto b = loadQdt(path("b.qdt"));
  RunFiles files;
  // Taken before the call, so files left by other tests do not count against this one.
  auto before = tempFiles();
  int16_t intArgs[2] = {-1, 0};
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(a.release()), reinterpret_cast<intptr_t>(b.release()),
                         0, 0};  // the export takes the inputs over
  // The second statement builds on the first. The condition v>=2 keeps the rows b and c, and the
  // column list drops v, which leaves b,20 and c,30.
  std::string params = paramFile("スクリプト", "a,b", "c,d",
                                 "c=cbind(a,b(\"w\"));\nd=sel(c(\"v\")>=2,c(\"k\",\"w\"));\n");
  scriptEntry()(intArgs, nullptr, lngArgs, params.c_str(), "", files.object.get());
  EXPECT_EQ(intArgs[0], 0);
  EXPECT_EQ(files.resultText(), "script,0\n");
  // The outputs come back in the order of the output names, over the slots that held the inputs.
  // The test owns them from here on.
  std::unique_ptr<dslib::DataSheet> c(reinterpret_cast<dslib::DataSheet*>(lngArgs[0]));
  std::unique_ptr<dslib::DataSheet> d(reinterpret_cast<dslib::DataSheet*>(lngArgs[1]));
  ASSERT_NE(c, nullptr);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(render(*c), "k,v,w\na,1,10\nb,2,20\nc,3,30\n");
  EXPECT_EQ(render(*d), "k,w\nb,20\nc,30\n");
  EXPECT_EQ(tempFiles(), before);  // the script file is gone
  EXPECT_EQ(files.object->nested, 0);
}

TEST_F(ScriptExport, NoInputsNoOutputsAndInputsOnly) {
  RunFiles files;
  int16_t intArgs[1] = {-1};
  intptr_t lngArgs[3] = {0, 0, 0};
  std::string p1 = paramFile("スクリプト", "", "", "x=1;\n\n");  // ends in two newlines: one stays
  scriptEntry()(intArgs, nullptr, lngArgs, p1.c_str(), "", files.object.get());
  EXPECT_EQ(intArgs[0], 0);
  EXPECT_EQ(files.resultText(), "script,0\n");

  makeQdt(path("a.qdt"), "k\nx\n");
  makeQdt(path("b.qdt"), "w\n1\n");
  lngArgs[0] = reinterpret_cast<intptr_t>(loadQdt(path("a.qdt")).release());
  lngArgs[1] = reinterpret_cast<intptr_t>(loadQdt(path("b.qdt")).release());
  // With no output names the script's effect has to show elsewhere, so it writes the joined table
  // to a file.
  std::string p2 = paramFile("スクリプト", "a,b", "", "dump_to_file(cbind(a,b),\"" + path("copy.csv") + "\");");
  scriptEntry()(intArgs, nullptr, lngArgs, p2.c_str(), "", files.object.get());
  EXPECT_EQ(intArgs[0], 0);
  EXPECT_EQ(readText(path("copy.csv")), "k,w\r\nx,1\r\n");
  // No input is left in a slot to pass for a result.
  EXPECT_EQ(lngArgs[0], 0);
  EXPECT_EQ(lngArgs[1], 0);
}

TEST_F(ScriptExport, AFailedScriptLeavesNoOutputAndReportsOne) {
  makeQdt(path("a.qdt"), "k\nx\n");
  auto a = loadQdt(path("a.qdt"));
  RunFiles files;
  auto before = tempFiles();
  int16_t intArgs[1] = {-1};
  intptr_t lngArgs[3] = {reinterpret_cast<intptr_t>(a.release()), 0, 0};
  // The first statement succeeds and gives b a value before the second fails. Both slots must
  // still be empty, so outputs are handed back for the whole script or not at all.
  std::string params = paramFile("スクリプト", "a", "b,c", "b=a;\nc=nosuch(a);\n");
  testing::internal::CaptureStdout();
  scriptEntry()(intArgs, nullptr, lngArgs, params.c_str(), "", files.object.get());
  std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_NE(intArgs[0], 0);
  EXPECT_EQ(lngArgs[0], 0);
  EXPECT_EQ(lngArgs[1], 0);
  EXPECT_EQ(files.resultText(), "script,1\n");
  EXPECT_EQ(tempFiles(), before);  // neither the script file nor its answer file stays
  // The engine's message reaches standard output with the line number counted within the node's
  // script, here 2.
  EXPECT_NE(shown.find("2行目: 関数(nosuch)は定義されていません"), std::string::npos) << shown;
}

TEST_F(ScriptExport, ParameterAndInputFaultsEndWith9900) {
  // The type must match as a whole: a character in front or behind is refused. In the third case
  // an input is named but its slot is empty.
  struct Case {
    const char* what;
    std::string type, inputs;
    bool sheet;
  } cases[] = {
      {"other type", "Sスクリプト", "a", true},
      {"extra characters after the type", "スクリプト2", "a", true},
      {"empty input slot", "スクリプト", "a", false},
  };
  makeQdt(path("a.qdt"), "k\nx\n");
  auto a = loadQdt(path("a.qdt"));
  for (const auto& c : cases) {
    RunFiles files;
    // An arbitrary preset that shows whether the export touched the flag.
    int16_t intArgs[1] = {-7};
    // The sheet is lent with get() and not released, because these faults leave it with the caller
    // and the next case uses it again.
    intptr_t lngArgs[2] = {c.sheet ? reinterpret_cast<intptr_t>(a.get()) : 0, 0};
    std::string params = paramFile(c.type, c.inputs, "b", "b=a;");
    scriptEntry()(intArgs, nullptr, lngArgs, params.c_str(), "", files.object.get());
    EXPECT_EQ(files.resultText(), "script,9900\n") << c.what;
    EXPECT_EQ(intArgs[0], -7) << c.what;
    EXPECT_EQ(lngArgs[0], c.sheet ? reinterpret_cast<intptr_t>(a.get()) : 0) << c.what;
  }
  RunFiles files;
  int16_t intArgs[1] = {0};
  intptr_t lngArgs[1] = {0};
  // A parameter file that does not exist ends the same way as one with wrong contents.
  scriptEntry()(intArgs, nullptr, lngArgs, path("missing.edf").c_str(), "", files.object.get());
  EXPECT_EQ(files.resultText(), "script,9900\n");
}

TEST_F(ScriptExport, AMissingEngineFailsTheRunAndTheCommandFolderFollowsRootdir) {
  // No command folder: the engine is looked for in "<root>/cmd", where there is none.
  platform::setProgramFolders(dslibtest::rootDir(), "");
  testsupport::takeOnServerEnvironment();
  makeQdt(path("a.qdt"), "k\nx\n");
  auto a = loadQdt(path("a.qdt"));
  RunFiles files;
  // Starts at 0, so the nonzero value checked below must have been written by the export.
  int16_t intArgs[1] = {0};
  intptr_t lngArgs[3] = {reinterpret_cast<intptr_t>(a.release()), 0, 0};
  std::string params = paramFile("スクリプト", "a", "b,c", "b=a;c=a;");
  scriptEntry()(intArgs, nullptr, lngArgs, params.c_str(), "", files.object.get());
  EXPECT_NE(intArgs[0], 0);
  EXPECT_EQ(lngArgs[0], 0);
  EXPECT_EQ(lngArgs[1], 0);  // never the count left in the engine's argument vector
  EXPECT_EQ(files.resultText(), "script,1\n");
  ASSERT_NE(std::getenv("ROOTDIR_CMD"), nullptr);
  EXPECT_EQ(std::string(std::getenv("ROOTDIR_CMD")), dslibtest::rootDir() + "/cmd");
}
