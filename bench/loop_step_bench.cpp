// Time of one pass of a module loop against one plain run of the node the
// pass runs.  The loop module of the end-to-end tests (a data node of N rows
// and a data folder of two files, so 2N passes, each joining one row and one
// file in a script node) runs through the real main and flow windows,
// offscreen; a pass counts the step's input tables, the sub-project run
// (module input, script, module output) and the accumulation of its table.
// A pass is what a longer loop costs more: the loop of 40 passes against the
// loop of 20, so that the loop's own start and end (the first import, the
// final join) are not spread over the passes; the whole loop's time per
// pass is printed beside it.  The plain run is the same script node run by
// itself as the re-run command runs it, on the first step's input, its
// result forgotten before each run, the median of five.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "tests/e2e/LoopModuleFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
double millis(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

constexpr int kShortRows = 10;
constexpr int kLongRows = 20;

class LoopStepBench : public e2e::LoopModuleFixture {
 protected:
  // Runs the loop over `rows` rows (2 x rows passes) and checks its result;
  // the loop's time in ms.
  double runLoop(int rows, LoopModule& m) {
    rowCount = rows;
    buildLoopModule(Variant::Plain, m);
    if (::testing::Test::HasFatalFailure()) return 0;
    Module1::msgWindow->clearMessage();
    const auto loopStart = Clock::now();
    iconCommand(*m.f, *m.module, "mnuIconRun");
    const double ms = millis(loopStart);
    const int passes = rows * 2;
    const std::string last = "ループ(ループ): " + std::to_string(passes) + " / " + std::to_string(passes) + " 終了";
    EXPECT_NE(messages().find(last), std::string::npos) << messages();
    EXPECT_TRUE(m.module->HasResult());
    EXPECT_EQ(rowsOf(m.out->myNodeQdtPathName(m.out->myIoMatchInfo->getMyOutputName(1))).size(), size_t(passes));
    return ms;
  }
};

double shortLoopMs = 0;

TEST_F(LoopStepBench, ShortLoop) {
  LoopModule m;
  shortLoopMs = runLoop(kShortRows, m);
  ASSERT_GT(shortLoopMs, 0);
}

TEST_F(LoopStepBench, PassAgainstPlainRun) {
  ASSERT_GT(shortLoopMs, 0) << "the short loop did not run";
  LoopModule m;
  const double loopMs = runLoop(kLongRows, m);
  ASSERT_FALSE(HasFailure());

  // The first step's input, then the script node alone.
  ASSERT_TRUE(execution::nodeRun::newRunProc(*m.in, 1, 0)) << messages();
  std::vector<double> plain;
  for (int i = 0; i < 5; ++i) {
    Module1::msgWindow->clearMessage();
    m.script->funForgetMyResult(false);
    const auto start = Clock::now();
    ASSERT_TRUE(execution::nodeRun::newRunProc(*m.script, 0, 0)) << messages();
    plain.push_back(millis(start));
    ASSERT_TRUE(m.script->HasResult()) << messages();
  }
  std::sort(plain.begin(), plain.end());
  const int longPasses = kLongRows * 2, shortPasses = kShortRows * 2;
  const double perPass = (loopMs - shortLoopMs) / (longPasses - shortPasses);
  std::printf("%d passes in %.0f ms, %d passes in %.0f ms: %.1f ms a pass (%.1f ms a pass with the loop's start and "
              "end); one plain run of the script node %.1f ms (median of 5)\n",
              longPasses, loopMs, shortPasses, shortLoopMs, perPass, loopMs / longPasses, plain[2]);
  std::printf("BENCH loop-step %.1f ms vs plain-run %.1f ms\n", perPass, plain[2]);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LANG", "C.UTF-8", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
