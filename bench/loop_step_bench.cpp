// Time of one pass of a module loop against one plain run of the node the
// pass runs.  The loop module of the end-to-end tests (a data node of N rows
// and a data folder of two files, so 2N passes, each joining one row and one
// file in a script node) runs through the real main and flow windows,
// offscreen; a pass counts the step's input tables, the sub-project run
// (module input, script, module output) and the accumulation of its table.
// The line is judged on the whole loop: the loop of 40 passes from the run
// command to its end, its own start and end (the first import, the final
// join) included, over its passes; no figure is a difference of two times.
// The plain run is the same script node run by itself as the re-run command
// runs it, on the first step's input, its result forgotten before each run,
// three after each loop, the median of all.  The loop runs three times,
// each followed by its plain runs, and counts with its median.  Every
// loop's accumulated table and every plain run's table are checked row by
// row before the figures print; the program fails when one differs or the
// whole loop takes more than 1.2 x the plain run a pass.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/Samples.h"
#include "tests/e2e/LoopModuleFixture.h"

namespace {

using Clock = std::chrono::steady_clock;
double millis(Clock::time_point from) {
  return std::chrono::duration<double, std::milli>(Clock::now() - from).count();
}

constexpr int kRows = 20;  // 40 passes
constexpr int kLoopSamples = 3;
constexpr int kPlainSamples = 3;  // after each loop
constexpr double kGoal = 1.2;  // a pass against the plain run

// The data node's row r as the script's output has it: number and name.
std::string dataRow(int r) {
  const char* names[] = {"一", "二", "三"};
  return std::to_string(r) + "|" + (r <= 3 ? std::string(names[r - 1]) : "行" + std::to_string(r));
}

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
    // Pass p joins row (p - 1) % rows + 1 with file A, then with file B.
    std::vector<std::string> expected;
    for (int p = 1; p <= passes; ++p)
      expected.push_back(std::to_string(p) + "|" + dataRow((p - 1) % rows + 1) + (p <= rows ? "|A|10" : "|B|20"));
    EXPECT_EQ(rowsOf(m.out->myNodeQdtPathName(m.out->myIoMatchInfo->getMyOutputName(1))), expected);
    return ms;
  }
};

std::vector<double> loops, plainRuns;

// Sample i runs the loop, then the plain runs on its module, so that both
// sides are measured alternately through the same spells of a busy
// machine; the last sample judges.
class LoopStepSample : public LoopStepBench, public ::testing::WithParamInterface<int> {};

TEST_P(LoopStepSample, PassAgainstPlainRun) {
  LoopModule m;
  const double ms = runLoop(kRows, m);
  ASSERT_FALSE(HasFailure());
  loops.push_back(ms);

  // The first step's input, then the script node alone.
  ASSERT_TRUE(execution::nodeRun::newRunProc(*m.in, 1, 0)) << messages();
  for (int i = 0; i < kPlainSamples; ++i) {
    Module1::msgWindow->clearMessage();
    m.script->funForgetMyResult(false);
    const auto start = Clock::now();
    ASSERT_TRUE(execution::nodeRun::newRunProc(*m.script, 0, 0)) << messages();
    plainRuns.push_back(millis(start));
    ASSERT_TRUE(m.script->HasResult()) << messages();
    ASSERT_EQ(rowsOf(m.script->getMyResult(1)->getQdtPathName()), std::vector<std::string>{dataRow(1) + "|A|10"});
  }
  if (GetParam() + 1 < kLoopSamples) return;
  ASSERT_EQ(loops.size(), size_t(kLoopSamples)) << "a loop sample failed";
  const double loopMs = benchrun::median(loops), plainMs = benchrun::median(plainRuns);
  const int passes = kRows * 2;
  const double perPass = loopMs / passes;
  std::printf("%d passes in %.0f ms (median of %d, best %.0f ms), the loop's start and end included: %.1f ms a pass; "
              "one plain run of the script node %.1f ms (median of %zu); every table checked\n",
              passes, loopMs, kLoopSamples, benchrun::best(loops), perPass, plainMs, plainRuns.size());
  std::printf("BENCH loop-step %.1f ms vs plain-run %.1f ms (limit: the whole loop of %d passes from its run command "
              "to its end, its start and end included, a pass; ceiling 1.2 x the plain run of the same node; medians "
              "of %d loops and %zu plain runs, in turns)\n",
              perPass, plainMs, passes, kLoopSamples, plainRuns.size());
  EXPECT_LE(perPass, kGoal * plainMs) << "a pass of the whole loop takes more than " << kGoal << " x the plain run";
}

INSTANTIATE_TEST_SUITE_P(Samples, LoopStepSample, ::testing::Range(0, kLoopSamples));

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LANG", "C.UTF-8", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
