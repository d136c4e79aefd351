// What an end by a signal learns from a node's run: the run's end is under
// way only from its server's finished work to the run's own end, and a run
// that fails once the end has begun, its server's work started, is named as
// cut by it.
#include "framework/RunEnd.h"

#include <gtest/gtest.h>

namespace {

TEST(RunEnd, UnderWayFromTheServersEndToTheRunsAndCutRunsNamed) {
  {
    runend::NodeRun run("一");
    EXPECT_FALSE(runend::underWay());
    EXPECT_FALSE(runend::nodeRunAtWork());
    runend::serverRunStarted();
    EXPECT_TRUE(runend::nodeRunAtWork());
    EXPECT_FALSE(runend::underWay());
    runend::serverRunEnded();
    EXPECT_TRUE(runend::underWay());
  }
  EXPECT_FALSE(runend::underWay());
  EXPECT_FALSE(runend::nodeRunAtWork());
  // A progress window's run that is no node's holds nothing.
  runend::serverRunStarted();
  runend::serverRunEnded();
  EXPECT_FALSE(runend::underWay());
  EXPECT_FALSE(runend::nodeRunAtWork());

  {
    runend::NodeRun failedBefore("前");
    runend::serverRunStarted();
  }
  runend::endBegins();
  { runend::NodeRun dialogOnly("画面"); }
  {
    runend::NodeRun finished("完了");
    runend::serverRunStarted();
    runend::serverRunEnded();
    finished.succeeded();
  }
  {
    runend::NodeRun cut("中止");
    runend::serverRunStarted();
  }
  EXPECT_EQ(runend::runsCut(), std::vector<std::string>{"中止"});
}

}  // namespace
