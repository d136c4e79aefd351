#include "system/RunResult.h"

#include "platform/Encoding.h"
#include "system/SystemPaths.h"
#include "tests/system/SystemTestSupport.h"

using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Captures what the readers print, one element per message-window entry.
class RunResultTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshFolder("runresult");
    saved = shellHooks::hooks().prtMessage;
    shellHooks::hooks().prtMessage = [this](const std::string& s) { printed.push_back(s); };
  }
  void TearDown() override { shellHooks::hooks().prtMessage = saved; }

  std::string file(const std::string& bytes) {
    std::string path = dir + "/runDllResult.txt";
    writeFile(path, bytes);
    return path;
  }

  std::string dir;
  std::vector<std::string> printed;
  std::function<void(const std::string&)> saved;
};

}  // namespace

TEST_F(RunResultTest, CheckRunResultFileCases) {
  struct Case {
    const char* bytes;
    bool quiet;
    bool result;
    std::vector<std::string> printed;
  };
  const std::vector<Case> cases = {
      {"sampling,0\r\nx\r\ndone\r\n", false, true, {"S：OK", "done"}},
      {"sampling,0\nx\nfirst\n\nsecond\n", false, true, {"S：OK", "first"}},
      {"sampling,9990\r\n", false, false, {"S：その他のエラー"}},
      // A refusal's reason under the result line is told with it.
      {"sampling,101\r\nx\r\nmessage\r\n", false, false,
       {"S：パラメータファイルの読み込みに失敗しました。", "message"}},
      {"sampling,102\r\n決定木\r\n説明変数がありません。\r\n\r\nlater\r\n", false, false,
       {"S：パラメータファイルのデータが正しく入力されていません。", "説明変数がありません。"}},
      {"Prediction,0\r\n", false, true, {"S：OK"}},
      {"sampling,0\r\nx\r\nmessage\r\n", true, true, {}},
      {"sampling,104\r\n", true, false, {}},
      // A file that does not read (cut short) is a failed run that says so;
      // one left empty is a failed run whose writer has told the disk's
      // refusal with the file and the reason: nothing more is said of it.
      {"no comma here\r\n", false, false, {"S：実行結果(@)を読み込めません。"}},
      {"sampling,abc\r\n", false, false, {"S：実行結果(@)を読み込めません。"}},
      {"", false, false, {}},
      {"", true, false, {}},
  };
  for (const auto& c : cases) {
    printed.clear();
    const std::string path = file(c.bytes);
    EXPECT_EQ(initGS::checkRunResultFile(path, "S", c.quiet), c.result) << c.bytes;
    std::vector<std::string> expected = c.printed;
    for (auto& line : expected)
      if (const auto at = line.find('@'); at != std::string::npos) line.replace(at, 1, path);
    EXPECT_EQ(printed, expected) << c.bytes;
  }
}

TEST_F(RunResultTest, MissingFileIsForcedEndEvenWhenQuiet) {
  for (bool quiet : {false, true}) {
    printed.clear();
    EXPECT_FALSE(initGS::checkRunResultFile(dir + "/none.txt", "サンプリング", quiet));
    EXPECT_EQ(printed, std::vector<std::string>{"サンプリング：強制終了"});
  }
}

TEST_F(RunResultTest, CheckResultFilePrintsOneEntryOverTwoLines) {
  EXPECT_FALSE(Module2::checkResultFile(file("sort,2\r\n"), "pre Sort"));
  EXPECT_TRUE(Module2::checkResultFile(file("sort,0\r\nx\r\nm\r\n"), "pre Sort"));
  EXPECT_EQ(printed, (std::vector<std::string>{"pre Sort\r\nキャンセル", "pre Sort\r\nOK"}));
  printed.clear();
  EXPECT_FALSE(Module2::checkResultFile(dir + "/none.txt", "pre Sort"));
  EXPECT_FALSE(Module2::checkResultFile(file("garbage\r\n"), "pre Sort"));
  EXPECT_TRUE(printed.empty());
}

TEST_F(RunResultTest, MessagesOfTheTable) {
  EXPECT_EQ(Module2::getRunResultMessage(0), "OK");
  EXPECT_EQ(Module2::getRunResultMessage(124), "作業用メモリーが不足しています。");
  EXPECT_EQ(Module2::getRunResultMessage(9993), "DLL関数への数が合わない");
  for (int other : {3, 9990, 9994, -1, 32767})
    EXPECT_EQ(Module2::getRunResultMessage(other), "その他のエラー") << other;
}

TEST_F(RunResultTest, CancelRecordsAreReportedAsCancel) {
  const std::string savedTemp = initGS::systemTemp;
  initGS::systemTemp = dir;
  Module2::writeCancelResult("サンプリング", dir + "/param");
  EXPECT_EQ(readFile(dir + "/runDllResult.txt"), "サンプリング,2\r\n");
  EXPECT_FALSE(initGS::checkRunResultFile(dir + "/runDllResult.txt", "node", false));
  EXPECT_EQ(printed, std::vector<std::string>{"node：キャンセル"});

  Module2::writeCancelAnsResult("ソート", dir + "/param");
  EXPECT_EQ(readFile(dir + "/param.ans"), "ソート,2\r\n");
  // A folder that does not exist: the write fails quietly.
  Module2::writeCancelAnsResult("ソート", dir + "/missing/param");
  initGS::systemTemp = savedTemp;
}

// The errno of a refused write is read from the second line of a 109 result
// only, as a whole positive decimal.
TEST_F(RunResultTest, RefusalOfAResultIsItsSecondLineUnderCode109) {
  const struct {
    const char* bytes;
    int refusal;
  } cases[] = {
      {"divide,109\n28\nDataSheet::ファイル(x)への書き込みに失敗しました.\n", 28},
      {"divide,109\r\n27\r\n", 27},
      {"divide,109\n", 0},
      {"divide,109\nx\n", 0},
      {"divide,109\n28x\n", 0},
      {"divide,109\n-28\n", 0},
      {"divide,101\n28\n", 0},
      {"divide,0\n28\n", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(initGS::runResultRefusal(file(c.bytes)), c.refusal) << c.bytes;
  EXPECT_EQ(initGS::runResultRefusal(dir + "/none.txt"), 0);
}
