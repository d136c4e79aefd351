/*
 * Runs real programs through runToEnd and checks both the recorded end and the message failureText
 * makes of it. The last two tests start nothing: they check fixed message texts and that
 * quoteArgument and splitCommandLine undo each other. The commands are POSIX ones such as sh and
 * sleep.
 */
#include "platform/ProgramRun.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <csignal>
#include <vector>

namespace {

using namespace platform::process;
using namespace std::chrono_literals;

// Each way a program can end, and the message the user reads.
TEST(ProgramRun, EachEndIsToldWithTheProgramsName) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    bool ok;
    std::string message;
  };
  const Case cases[] = {
      {"ends well", {"sh", "-c", "exit 0"}, true, ""},
      {"does not exist", {"/nonexistent/folder/noSuchTool"}, false, "プログラム「noSuchTool」を起動できませんでした。"},
      {"exits 3", {"/bin/sh", "-c", "exit 3"}, false, "プログラム「sh」がエラーで終了しました（終了コード 3）。"},
      {"crashes", {"/bin/sh", "-c", "ulimit -c 0; kill -SEGV $$"}, false, "プログラム「sh」が異常終了しました（シグナル 11）。"},
      {"is killed", {"/bin/sh", "-c", "kill -KILL $$"}, false, "プログラム「sh」が異常終了しました（シグナル 9）。"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ProgramEnd end = runToEnd(c.argv);
    EXPECT_EQ(end.ok(), c.ok);
    EXPECT_EQ(failureText(end), c.message);
  }
}

TEST(ProgramRun, AStopRequestEndsTheProgram) {
  std::atomic<int> asked{0};
  // The first question answers no (1 >= 2 is false) and the second yes, so the program is seen
  // running past one question before it is stopped.
  const ProgramEnd end = runToEnd({"sleep", "60"}, {}, [&] { return ++asked >= 2; }, 20ms);
  EXPECT_TRUE(end.started);
  EXPECT_TRUE(end.stopped);
  EXPECT_FALSE(end.ok());
  // The stop ended it at the second question (sleep would have exited 0).
  EXPECT_EQ(asked, 2);
  // A death by signal is given as 128 plus the signal's number, as shells do: SIGTERM is 15, so
  // 143.
  EXPECT_EQ(end.code, 128 + SIGTERM);
  EXPECT_EQ(failureText(end), "プログラム「sleep」を中止しました。");
}

TEST(ProgramRun, AMissingResultNamesTheFile) {
  EXPECT_EQ(missingResultText("/x/Cmd/tar11", "/tmp/a.tar"), "プログラム「tar11」は結果（/tmp/a.tar）を書きませんでした。");
  EXPECT_EQ(notStartedText("/x/Cmd/tar11"), "プログラム「tar11」を起動できませんでした。");
}

TEST(ProgramRun, QuotedArgumentsSplitBackIntoThemselves) {
  const std::vector<std::vector<std::string>> cases = {
      {"/a/prog", "plain"},
      {"/a b/prog", "two words", ""},
      {"say \"hi\"", "\"", "\"\""},
      {"back\\slash", "ends\\", "ends \\", "\\\"q", "a\\\\\"b"},
      {"tab\there", "日本語 の名前"},
  };
  for (const auto& argv : cases) {
    std::string line;
    // Single blanks join the arguments, so an empty one must still be quoted to something visible,
    // or the split would return one argument too few.
    for (const std::string& arg : argv) line += (line.empty() ? "" : " ") + quoteArgument(arg);
    EXPECT_EQ(splitCommandLine(line), argv) << line;
  }
  EXPECT_EQ(quoteArgument("/a b/m(a).exe"), "\"/a b/m(a).exe\"");
}

}  // namespace
