// The kbxScriptPub console runner, started as a user starts it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "tests/plugins/dslib/TestRoot.h"
#include "plugins/runners/ScriptStore.h"

namespace fs = std::filesystem;
using dslibtest::readAll;
using dslibtest::writeAll;

namespace {

// Starts the runner through a shell and compares its exit code, its printed text and the files it
// leaves; the ScriptStore test instead calls the scrambling functions in-process. The fixture
// empties one root folder before each of its tests, and pub() turns an argument string into a Ran.
// app() builds on pub() for the form that takes an application library, passing the fixture
// library and the table from SetUp. Within a test the runs share that folder, so files left by one
// run decide what the next one finds.
const std::string kCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";
const std::string kFixture = KBX_APP_FIXTURE;

std::string root() { return (fs::current_path() / "pubroot").string(); }
// Keeps spaces and shell characters in a path literal. The text must hold no single quote itself,
// since that would end the quoting early.
std::string q(const std::string& s) { return "'" + s + "'"; }

// The code is -1 when the process did not exit normally, for instance when a signal ended it, so
// it cannot be mistaken for an exit code of 0 to 255.
struct Ran {
  int code;
  std::string out;
};

// The arguments go to the shell as they are, so a caller quotes each path with q(). The 2>&1 is
// needed because popen reads standard output alone, and the tests compare error texts too.
Ran pub(const std::string& args, const std::string& program = kCmd + "/kbxScriptPub") {
  FILE* p = ::popen((q(program) + " " + args + " 2>&1").c_str(), "r");
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  // Called once the loop has read to the end of the output, so the program is not cut off by a
  // closed pipe while it still writes. The value is a wait status, not an exit code, hence the two
  // macros below.
  int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

class KbxScriptPub : public ::testing::Test {
 protected:
  // Only the root and the table are made here. The temp folder is left out, so files expected in
  // it show that a run can start without one.
  void SetUp() override {
    fs::remove_all(root());
    fs::create_directories(root());
    writeAll(option(), "k,v\nx,1\ny,2\n");
  }
  std::string option() { return root() + "/table.csv"; }
  std::string temp(const std::string& name) { return root() + "/temp/" + name; }
  Ran app(const std::string& entry, const std::string& cmd = kCmd) {
    return pub(q(root()) + " " + q(cmd) + " " + q(kFixture) + " " + entry + " " + q(option()));
  }
};

TEST(ScriptStore, EveryPeriodGivesTheTextBack) {
  const std::string text = "a=read_file(\"x.qdt\");\n// 日本語のコメント\r\nb=1;\n";
  for (int p = 2; p <= 15; ++p) {
    const std::string stored = runners::scrambleScript(text, p);
    // The stored form is one byte longer than the text, whatever the period.
    ASSERT_EQ(stored.size(), text.size() + 1);
    EXPECT_EQ(stored.find("read_file"), std::string::npos);
    EXPECT_EQ(runners::unscrambleScript(stored), text) << p;
  }
  EXPECT_NE(runners::scrambleScript(text, 2), runners::scrambleScript(text, 3));
  EXPECT_EQ(runners::unscrambleScript(runners::scrambleScript("", 7)), "");
  // The string is built from a counted zero byte because a literal starting with \0 would convert
  // to an empty string and test something else.
  EXPECT_EQ(runners::unscrambleScript(std::string(1, '\0') + "abc"), std::nullopt);  // no period
}

TEST_F(KbxScriptPub, ConversionAndReconversionGiveTheTextBack) {
  const std::string text = "x=1;\ny=\"東京\";\n\nz=2;\n";
  writeAll(root() + "/s.txt", text);
  EXPECT_EQ(pub("-ScriptOfKbxConversion20061205 " + q(root() + "/s.txt") + " " + q(root() + "/s.kbs")).code, 0);
  EXPECT_EQ(readAll(root() + "/s.kbs").size(), text.size() + 1);
  EXPECT_EQ(readAll(root() + "/s.kbs").find("東京"), std::string::npos);
  EXPECT_EQ(pub("-ScriptOfKbxReConversion20061205 " + q(root() + "/s.kbs") + " " + q(root() + "/back.txt")).code, 0);
  EXPECT_EQ(readAll(root() + "/back.txt"), text);
  // A stored file of one byte holds the empty text.
  writeAll(root() + "/one.kbs", readAll(root() + "/s.kbs").substr(0, 1));
  EXPECT_EQ(pub("-ScriptOfKbxReConversion20061205 " + q(root() + "/one.kbs") + " " + q(root() + "/one.txt")).code, 0);
  // Checked apart from the contents, so that the empty text compared next is that of a file really
  // written.
  EXPECT_TRUE(fs::exists(root() + "/one.txt"));
  EXPECT_EQ(readAll(root() + "/one.txt"), "");
  // A missing source leaves no target.
  EXPECT_EQ(pub("-ScriptOfKbxConversion20061205 " + q(root() + "/none") + " " + q(root() + "/t")).code, 1);
  EXPECT_FALSE(fs::exists(root() + "/t"));
}

TEST_F(KbxScriptPub, UsageTexts) {
  const std::string general = "kbxScriptPub.exe <usr_root_dir> <cmd_dir> <app_dll_path> <app_fun_name> [option_file]\n";
  const struct {
    std::string args, out;
  } cases[] = {
      {"", general},
      {"a b c", general},
      {"-ScriptOfKbxConversion20061205", "kbxScriptPub.exe -ScriptOfKbxConversion20061205 <src_script> <target_script>\n"},
      {"-ScriptOfKbxReConversion20061205 x",
       "kbxScriptPub.exe -ScriptOfKbxReConversion20061205 <src_script> <target_script>\n"},
      {"-VdrPnhjmuGktaPXJWnmn a b c",
       "kbxScriptPub.exe -VdrPnhjmuGktaPXJWnmn <usr_root_dir> <cmd_dir> <script_file> <memory_size>\n"},
  };
  // Each case has too few arguments for its form: three where the general form needs four, none or
  // one where a conversion needs two, three where the script run needs four. The usage text is the
  // whole output, and the exit code is still 0.
  for (const auto& c : cases) {
    Ran r = pub(c.args);
    EXPECT_EQ(r.code, 0) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
}

TEST_F(KbxScriptPub, StoredScriptRuns) {
  writeAll(root() + "/run.txt", "a=read_file(\"" + option() + "\");\ndump_to_file(a,\"" + root() + "/out.qdt\");\n");
  ASSERT_EQ(pub("-ScriptOfKbxConversion20061205 " + q(root() + "/run.txt") + " " + q(root() + "/run.kbs")).code, 0);
  Ran r = pub("-VdrPnhjmuGktaPXJWnmn " + q(root()) + " " + q(kCmd) + " " + q(root() + "/run.kbs") + " 10000000");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("KobixStudioスクリプト実行正常終了\n"), std::string::npos) << r.out;
  EXPECT_TRUE(fs::exists(root() + "/out.qdt"));
  // The numbered script file in temp must not remain after a successful run of a stored script.
  EXPECT_FALSE(fs::exists(temp("stTmp.1.tmp")));
  EXPECT_EQ(readAll(temp("resultFileName.txt")), "kbxPubScript,0\n");
  EXPECT_EQ(readAll(temp("stopFile.txt")), " ");
}

TEST_F(KbxScriptPub, ReleaseAndDebugApplicationLibraries) {
  // Put in the root beforehand to prove that a run leaves an existing file of this name unchanged.
  writeAll(root() + "/systemInformationsForActiveX.txt", "kept\n");
  Ran release = app("appRelease");
  EXPECT_EQ(release.code, 0) << release.out;
  EXPECT_NE(release.out.find("KobixStudioスクリプト実行正常終了\n"), std::string::npos) << release.out;
  EXPECT_TRUE(fs::exists(option() + ".qdt"));
  EXPECT_FALSE(fs::exists(temp("stTmp.1.tmp")));
  EXPECT_EQ(readAll(root() + "/systemInformationsForActiveX.txt"), "kept\n");

  // The debug script stays; a taken name is skipped.
  fs::create_directories(temp("stTmp.1.tmp"));
  // The release run wrote this file. Without the removal the check after the debug run would pass
  // even if that run wrote nothing.
  fs::remove(option() + ".qdt");
  Ran debug = app("appDebug");
  EXPECT_EQ(debug.code, 0) << debug.out;
  EXPECT_TRUE(fs::exists(option() + ".qdt"));
  // Number 1 is taken by the folder made above, so the script is kept under number 2.
  EXPECT_NE(readAll(temp("stTmp.2.tmp")).find("dump_to_file"), std::string::npos);
  // Also when the engine cannot be loaded.
  const std::string noEngine = root() + "/cmd";
  fs::create_directories(noEngine);
  Ran missing = app("appDebug", noEngine);
  EXPECT_EQ(missing.code, 1);
  // The whole output is compared, so the message must come alone and without a line end.
  EXPECT_EQ(missing.out, "run_dll: DLLパス(" + noEngine + "/Norvex.so)を見つかりませんでした.");
  // Number 1 is the folder and number 2 the script kept from the previous debug run, so this run
  // takes 3.
  EXPECT_TRUE(fs::exists(temp("stTmp.3.tmp")));
}

TEST_F(KbxScriptPub, ErrorsEndWithOne) {
  // The cases fail one step further each time: the root folder, the library file, the entry name,
  // and last an entry that is found but whose library is rejected.
  const struct {
    std::string args, out;
  } cases[] = {
      {q(root() + "/none") + " " + q(kCmd) + " x f", "Error: folder (\"" + root() + "/none\") が存在してません.\n"},
      {q(root()) + " " + q(kCmd) + " " + q(root() + "/no.so") + " f", "Error: DLLパス(" + root() + "/no.so)を見つかりませんでした."},
      {q(root()) + " " + q(kCmd) + " " + q(kFixture) + " noSuchEntry", "Error: 関数名(noSuchEntry)を見つかりませんでした."},
      {q(root()) + " " + q(kCmd) + " " + q(kFixture) + " appUnknown", "Error: DLL(" + kFixture + ")は適正なプログラムではありません."},
  };
  for (const auto& c : cases) {
    Ran r = pub(c.args);
    EXPECT_EQ(r.code, 1) << c.args;
    EXPECT_EQ(r.out, c.out) << c.args;
  }
  // None of the four failures above may leave a result file. This stands before the failing script
  // below, which gets further.
  EXPECT_FALSE(fs::exists(temp("resultFileName.txt")));
  // A script that fails.
  writeAll(option(), "");
  // A folder now stands where the application writes its result, so that path cannot be written as
  // a file.
  fs::create_directories(option() + ".qdt");
  Ran failed = app("appRelease");
  EXPECT_EQ(failed.code, 1) << failed.out;
  EXPECT_NE(failed.out.find("KobixStudioスクリプト実行異常終了!\n"), std::string::npos) << failed.out;
}

}  // namespace
