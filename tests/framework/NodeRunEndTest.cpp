// What an end by a signal learns from a node's run: the run's end is under
// way only from its server's finished work to the run's own end, and a run
// that fails once the end has begun, its server's work started, is named as
// cut by it.  A run not kept leaves no output file it made, and the end by
// a signal ends a program at work for it before its files go.
#include "framework/NodeRunEnd.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <set>

#include "platform/Process.h"
#include "tests/support/ScratchFiles.h"

namespace {

using testsupport::freshFolder;
using testsupport::writeFile;

std::set<std::string> filesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

// The run's outputs are a table and a model of two outputs; another node's
// files and the node's own settings are none of them.  An output there
// before the run stays whatever happens; one the run made goes with a run
// not kept (dropped, or ended without being kept) and stays with a kept one.
TEST(NodeRunEnd, ARunNotKeptLeavesNoOutputFileItMadeAndAKeptRunKeepsThemAll) {
  enum class End { Kept, Dropped, Unwound };
  for (End end : {End::Kept, End::Dropped, End::Unwound}) {
    SCOPED_TRACE(static_cast<int>(end));
    const std::string work = freshFolder("runend-outputs");
    const std::set<std::string> before = {"qelNode7.出力.qdt", "qelNode7.par", "qelNode17.出力.mod",
                                          "qelNode8.Out2.qdt"};
    for (const std::string& name : before) writeFile(work + "/" + name, "x");
    const std::set<std::string> made = {"qelNode7.出力.mod", "qelNode7.Out2.qdt"};
    std::vector<std::string> outputs;
    for (const char* name : {"qelNode7.出力.qdt", "qelNode7.出力.mod", "qelNode7.Out2.qdt", "qelNode7.Out2.mod"})
      outputs.push_back(work + "/" + name);
    std::vector<std::string> removed;
    {
      nodeRunEnd::NodeRun run("木", outputs);
      for (const std::string& name : made) writeFile(work + "/" + name, "half");
      // The node's settings, written by the run's window.
      writeFile(work + "/qelNode7.出力.ifo", "settings");
      writeFile(work + "/qelNode7.出力.tr1", "settings");
      if (end == End::Kept) run.succeeded();
      if (end == End::Dropped) {
        removed = run.drop();
        EXPECT_EQ(run.drop(), std::vector<std::string>{});
      }
    }
    std::set<std::string> left = before;
    left.insert({"qelNode7.出力.ifo", "qelNode7.出力.tr1"});
    if (end == End::Kept) left.insert(made.begin(), made.end());
    EXPECT_EQ(filesIn(work), left);
    if (end == End::Dropped) {
      std::set<std::string> names;
      for (const std::string& path : removed) names.insert(std::filesystem::path(path).filename().string());
      EXPECT_EQ(names, made);
    }
  }
}

// A run again over an earlier run's two tables: cut after it has written
// over the first, it leaves neither (the two would be of two runs); one that
// changed none of them leaves both.
TEST(NodeRunEnd, ARunDroppedAfterWritingOverAnEarlierOutputLeavesNoneOfTheEarlierOnes) {
  for (const bool writesOver : {true, false}) {
    SCOPED_TRACE(writesOver);
    const std::string work = freshFolder("runend-again");
    const std::vector<std::string> outputs = {work + "/qelNode7.出力.qdt", work + "/qelNode7.Out2.qdt"};
    for (const std::string& path : outputs) writeFile(path, "earlier run");
    writeFile(work + "/qelNode7.出力.ifo", "settings");
    std::vector<std::string> removed;
    {
      nodeRunEnd::NodeRun run("分割", outputs);
      if (writesOver) {
        // Replaced whole, as the writers do: a new file renamed over it.
        writeFile(work + "/new.part", "this run's first table");
        std::filesystem::rename(work + "/new.part", outputs[0]);
      }
      removed = run.drop();
    }
    const std::set<std::string> left = writesOver ? std::set<std::string>{"qelNode7.出力.ifo"}
                                                  : std::set<std::string>{"qelNode7.出力.ifo", "qelNode7.出力.qdt",
                                                                          "qelNode7.Out2.qdt"};
    EXPECT_EQ(filesIn(work), left);
    EXPECT_EQ(removed.size(), writesOver ? 2u : 0u);
  }
}

TEST(NodeRunEnd, UnderWayFromTheServersEndToTheRunsAndCutRunsNamed) {
  {
    nodeRunEnd::NodeRun run("一");
    EXPECT_FALSE(nodeRunEnd::underWay());
    EXPECT_FALSE(nodeRunEnd::nodeRunAtWork());
    nodeRunEnd::serverRunStarted();
    EXPECT_TRUE(nodeRunEnd::nodeRunAtWork());
    EXPECT_FALSE(nodeRunEnd::underWay());
    nodeRunEnd::serverRunEnded();
    EXPECT_TRUE(nodeRunEnd::underWay());
  }
  EXPECT_FALSE(nodeRunEnd::underWay());
  EXPECT_FALSE(nodeRunEnd::nodeRunAtWork());
  // A progress window's run that is no node's holds nothing.
  nodeRunEnd::serverRunStarted();
  nodeRunEnd::serverRunEnded();
  EXPECT_FALSE(nodeRunEnd::underWay());
  EXPECT_FALSE(nodeRunEnd::nodeRunAtWork());

  {
    nodeRunEnd::NodeRun failedBefore("前");
    nodeRunEnd::serverRunStarted();
  }
  // The signal's handler tells the end; the program reads its signal back.
  nodeRunEnd::endBegins(SIGTERM);
  EXPECT_EQ(nodeRunEnd::endingSignal(), SIGTERM);
  { nodeRunEnd::NodeRun dialogOnly("画面"); }
  {
    nodeRunEnd::NodeRun finished("完了");
    nodeRunEnd::serverRunStarted();
    nodeRunEnd::serverRunEnded();
    finished.succeeded();
  }
  {
    nodeRunEnd::NodeRun cut("中止");
    nodeRunEnd::serverRunStarted();
  }
  EXPECT_EQ(nodeRunEnd::runsCut(), std::vector<std::string>{"中止"});
}

// Once the end by a signal has begun, a run dropped ends the program at work
// for it, and waits for its end, before its files go: nothing it writes can
// appear after them.  A program is the run's only while the run lasts.
TEST(NodeRunEnd, TheEndByASignalEndsTheProgramAtWorkForARunBeforeItsFilesGo) {
  const std::string work = freshFolder("runend-program");
  const long other = platform::process::start({"sleep", "60"});
  ASSERT_GT(other, 0);
  nodeRunEnd::programAtWork(other);  // no run under way: not the run's
  nodeRunEnd::endBegins(SIGTERM);
  {
    nodeRunEnd::NodeRun run("外部", {work + "/qelNode3.出力.qdt"});
    const long pid = platform::process::start({"sleep", "60"});
    ASSERT_GT(pid, 0);
    nodeRunEnd::programAtWork(pid);
    writeFile(work + "/qelNode3.出力.qdt", "half");
    EXPECT_EQ(run.drop().size(), 1u);
    EXPECT_FALSE(platform::process::isAlive(pid));
  }
  EXPECT_TRUE(platform::process::isAlive(other));
  platform::process::stop(other);
  EXPECT_EQ(filesIn(work), std::set<std::string>{});
}

}  // namespace
