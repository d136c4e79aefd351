// The kbxScript console runner, started as its callers start it.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include "tests/plugins/dslib/TestRoot.h"
#include "platform/ProgramFolders.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;

namespace {

// Runs the kbxScript program on scripts written by the tests and checks its exit code, its output
// and the files it leaves in the user root. SetUp rebuilds that root for each test and points this
// process at it; the child gets the same root as its first argument. makeSales supplies the binary
// table for the one test that needs data, and that test reads the result back through DataSheet.
const std::string kCmd = std::string(KBX_BUILD_ROOT) + "/Cmd";

std::string root() { return (fs::current_path() / "userroot").string(); }

using dslibtest::readAll;
using dslibtest::writeAll;

// As a signal gives no exit code, such an end is recorded as -1.
struct Ran {
  int code;
  std::string out;
};

// The program path is a parameter so that a copy of the runner in another folder can be started
// the same way. The arguments reach the shell unchanged, so callers put the quotes in.
Ran runner(const std::string& program, const std::string& args) {
  // ROOTDIR points elsewhere: the runner sets its own from its first argument.
  std::string cmd = "ROOTDIR=/nonexistent/elsewhere '" + program + "' " + args + " 2>&1";
  FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buf[512];
  while (size_t n = std::fread(buf, 1, sizeof buf, p)) out.append(buf, n);
  int status = ::pclose(p);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out};
}

Ran kbxScript(const std::string& args) { return runner(kCmd + "/kbxScript", args); }

// A sales table of 6 rows in a binary data-sheet file.
void makeSales(const std::string& path) {
  dslib::DataSheet s(10);
  ASSERT_TRUE(s.create(3, {"shop", "qty", "price"}, {1, 2, 3}, 6));
  // Texts are interned between begin_strings and end_strings, and the sheet is finished before it
  // is written. Keep this order when adding rows.
  s.begin_strings();
  const char* shops[] = {"東京", "大阪", "東京", "名古屋", "大阪", "東京"};
  for (int r = 0; r < 6; ++r) {
    // The buffer follows the column types: a 4-byte string index at 0, a 4-byte integer at 4 and
    // an 8-byte real at 8, 16 bytes with no gaps. A change of the columns must change the offsets
    // too.
    char row[16];
    // The cell holds the index of the interned text, not the text. Quantities run 0, 3, 6, 9, 12,
    // 15 and prices 100.5 to 105.5, which the expected amounts rest on.
    int32_t shop = s.intern_string(shops[r], 0), qty = r * 3;
    double price = 100.5 + r;
    std::memcpy(row, &shop, 4);
    std::memcpy(row + 4, &qty, 4);
    std::memcpy(row + 8, &price, 8);
    ASSERT_TRUE(s.append_row(row));
  }
  s.end_strings();
  ASSERT_TRUE(s.finish());
  ASSERT_TRUE(s.write_to_binary_file(path));
}

class KbxScript : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::remove_all(root());
    fs::create_directories(root() + "/temp/ds");
    platform::setProgramFolders(root(), "");
  }
  std::string temp(const std::string& name) { return root() + "/temp/" + name; }
};

}  // namespace

TEST_F(KbxScript, RunsAScriptThatFiltersBindsAndDumps) {
  makeSales(root() + "/sales.qdt");
  const std::string script = root() + "/run.txt";
  writeAll(script,
           "a=read_file(\"" + root() + "/sales.qdt\");\r\n"
           "big=sel(a(\"qty\")>=6 && a(\"shop\")!=\"大阪\",a);\r\n"
           "b=cbind(big(\"shop\"),big(\"qty\")*big(\"price\"));\r\n"
           "b(\"shop\",\"amount\")=b;\r\n"
           "dump_to_file(b,\"" + root() + "/amount.qdt\");\r\n"
           "dump_to_file(b,\"" + root() + "/amount.csv\");\r\n");
  Ran r = kbxScript("'" + root() + "' '" + script + "' 100000000");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_NE(r.out.find("CurrentDir=" + kCmd + "/\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("KobixStudioスクリプト実行正常終了\n"), std::string::npos) << r.out;
  // Quantity 6 or more leaves rows 2 to 5, and dropping 大阪 removes row 4. The amounts are
  // 6*102.5=615, 9*103.5=931.5 and 15*105.5=1582.5.
  EXPECT_EQ(readAll(root() + "/amount.csv"), "shop,amount\r\n東京,615\r\n名古屋,931.5\r\n東京,1582.5\r\n");
  dslib::DataSheet back(10);
  ASSERT_TRUE(back.read_from_binary_file(root() + "/amount.qdt"));
  EXPECT_EQ(back.row_count(), 3);
  EXPECT_EQ(back.string_cell(1, 0), "名古屋");
  EXPECT_EQ(readAll(temp("stopFile.txt")), " ");
  EXPECT_EQ(readAll(temp("resultFileName.txt")), "kbxScript,0\n");
}

TEST_F(KbxScript, AFailingScriptEndsWithOneAndItsAnswerFile) {
  const std::string script = root() + "/bad.txt";
  // The first statement succeeds, so the failure falls on the second line, which the answer file
  // must name.
  writeAll(script, "a=1;\nb=read_file(\"" + root() + "/none.qdt\");\n");
  Ran r = kbxScript("'" + root() + "' '" + script + "' 1000000");
  EXPECT_EQ(r.code, 1) << r.out;
  EXPECT_NE(r.out.find("KobixStudioスクリプト実行異常終了!\n"), std::string::npos) << r.out;
  EXPECT_NE(readAll(script + ".ans").find("2行目"), std::string::npos);
  // The reason stands before the failure line.
  const size_t reason = r.out.find("ファイル(" + root() + "/none.qdt)を読み込めません");
  // A missing reason also fails here: find then gives npos, which is not below any position. That
  // the failure line itself is present was checked above.
  EXPECT_LT(reason, r.out.find("KobixStudioスクリプト実行異常終了!")) << r.out;
  EXPECT_EQ(readAll(temp("resultFileName.txt")), "kbxScript,1\n");
}

TEST_F(KbxScript, InternalCallRunsWithoutRunStatusObject) {
  const std::string script = root() + "/ok.txt";
  writeAll(script, "x=1;\n");
  Ran r = kbxScript("'" + root() + "' '" + script + "' abc -KobixInternalCall");
  EXPECT_EQ(r.code, 0) << r.out;  // a memory size that is not a number gives the budget 0
  // Must be checked before the second run, which does write this file. The internal call leaves
  // out the result file but still writes the stop file.
  EXPECT_FALSE(fs::exists(temp("resultFileName.txt")));
  EXPECT_EQ(readAll(temp("stopFile.txt")), " ");
  // Another word in fourth place does not switch the mode, so the result file appears.
  Ran other = kbxScript("'" + root() + "' '" + script + "' 10 other");
  EXPECT_EQ(other.code, 0);
  EXPECT_EQ(readAll(temp("resultFileName.txt")), "kbxScript,0\n");
}

TEST_F(KbxScript, UsageAndMissingEngine) {
  // Two arguments where three are needed: the usage text is the whole output and the code is 2.
  Ran usage = kbxScript("'" + root() + "' x");
  EXPECT_EQ(usage.code, 2);
  EXPECT_EQ(usage.out, "kbxScript.exe <root_dir> <script_file_name> <memory_size>\n");

  // The runner alone in a folder without the engine library.
  const std::string alone = root() + "/alone";
  fs::create_directories(alone);
  // With the runner copied on its own, the expected message shows that the engine is looked for
  // beside the program and not in the folder it was copied from.
  fs::copy_file(kCmd + "/kbxScript", alone + "/kbxScript");
  writeAll(root() + "/ok.txt", "x=1;\n");
  Ran missing = runner(alone + "/kbxScript", "'" + root() + "' '" + root() + "/ok.txt' 10");
  EXPECT_NE(missing.code, 0);
  // The double slash is part of the expected text: the program's folder already ends in one, as
  // the CurrentDir line of a good run shows.
  EXPECT_NE(missing.out.find("run_dll: DLLパス(" + alone + "//Norvex.so)を見つかりませんでした."),
            std::string::npos)
      << missing.out;
  EXPECT_FALSE(fs::exists(temp("resultFileName.txt")));
}
