// Profiler: nested sections measure their outermost interval, an end without
// a begin is refused with its box, and the report's text.
#include "system/Profiler.h"

#include <gtest/gtest.h>

#include "platform/MsgBox.h"

namespace {

// The profiler reads and advances time through the two lambdas, so a test moves the clock by
// changing `now` and nothing really waits. `boxes` collects the texts the profiler would show.
class ProfilerTest : public ::testing::Test {
 protected:
  Profiler profiler{[this] { return now; }, [this](double s) { now += s; }};
  double now = 86390;  // ten seconds before midnight: the clock does not wrap
  platform::ScriptedMsgBox boxes;
};

TEST_F(ProfilerTest, NestedBeginsTimeTheOuterInterval) {
  // Only the outermost pair is timed: 2 + 3 + 15 = 20 seconds. The first end merely lowers the
  // depth from 2 to 1, so "load" is still listed as running, yet both begins count in nCall.
  profiler.processBegin("load");
  now += 2;
  profiler.processBegin("load");
  now += 3;
  profiler.processEnd("load");
  EXPECT_NE(profiler.report().find("■以下の処理は計測中です。\nload\n"), std::string::npos);
  now += 15;  // past midnight
  profiler.processEnd("load");
  profiler.processBegin("calc");
  // Shown with one decimal, 0.26 becomes 0.3. The begin that follows raises nCall to 2 at once but
  // adds no time until its end.
  now += 0.26;
  profiler.processEnd("calc");
  profiler.processBegin("calc");
  EXPECT_EQ(profiler.report(),
            "■各処理の所要時間\n"
            "load = 20.0[sec],  nCall = 2\n"
            "calc = 0.3[sec],  nCall = 2\n"
            "\n"
            "■以下の処理は計測中です。\n"
            "calc\n");
  profiler.printProfile();
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{profiler.report()});
  profiler.init();
  EXPECT_EQ(profiler.report(), "■各処理の所要時間\n\n■以下の処理は計測中です。\n");
}

TEST_F(ProfilerTest, EndOfAnUnknownOrIdleSectionIsRefused) {
  profiler.processBegin("a");
  now += 1;
  profiler.processEnd("a");
  // Compared again after both refusals, to show that a refused end changes neither the times nor
  // the counts.
  const std::string before = profiler.report();
  profiler.processEnd("never");
  profiler.processEnd("a");  // depth 0
  EXPECT_EQ(boxes.texts(), std::vector<std::string>(2, "error : Profiler.processEnd()"));
  EXPECT_EQ(profiler.report(), before);
}

TEST_F(ProfilerTest, SelfTestRunsOnTheGivenClock) {
  const double start = now;
  profiler.testMyself();
  // The self-test's waits go through the sleep lambda, so they add up in `now`.
  EXPECT_NEAR(now - start, 27.7, 1e-9);
  const auto texts = boxes.texts();
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0],
            "■各処理の所要時間\nfoo = 26.7[sec],  nCall = 11\nbar = 7.7[sec],  nCall = 1\n\n■以下の処理は計測中です。\n");
  EXPECT_NE(texts[1].find("nCall = 2\n\n■以下の処理は計測中です。\nbar\n"), std::string::npos) << texts[1];
  EXPECT_EQ(texts[2], "error : Profiler.processEnd()");
  EXPECT_EQ(texts[3].find("bar\n", texts[3].find("■以下")), std::string::npos);
  EXPECT_TRUE(profiler.report().find("foo") == std::string::npos);  // its own profiler
}

}  // namespace
