// Time of one pass of a module loop against one plain run of the node the
// pass runs.  The loop module of the end-to-end tests (a data node of 20
// rows and a data folder of two files, so 40 passes, each joining one row
// and one file in a script node) runs through the real main and flow
// windows, offscreen; a pass counts the step's input tables, the sub-project
// run (module input, script, module output) and the accumulation of its
// table.  The plain run is the same script node run by itself as the
// re-run command runs it, on the first step's input, its result forgotten before each
// run, the median of five.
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

constexpr int kRows = 20;
constexpr int kPasses = kRows * 2;

class LoopStepBench : public e2e::LoopModuleFixture {};

TEST_F(LoopStepBench, PassAgainstPlainRun) {
  rowCount = kRows;
  LoopModule m;
  ASSERT_NO_FATAL_FAILURE(buildLoopModule(Variant::Plain, m));
  Module1::msgWindow->clearMessage();
  const auto loopStart = Clock::now();
  iconCommand(*m.f, *m.module, "mnuIconRun");
  const double loopMs = millis(loopStart);
  const std::string last = "ループ(ループ): " + std::to_string(kPasses) + " / " + std::to_string(kPasses) + " 終了";
  ASSERT_NE(messages().find(last), std::string::npos) << messages();
  ASSERT_TRUE(m.module->HasResult());
  ASSERT_EQ(rowsOf(m.out->myNodeQdtPathName(m.out->myIoMatchInfo->getMyOutputName(1))).size(), size_t(kPasses));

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
  const double perPass = loopMs / kPasses;
  std::printf("%d passes in %.0f ms: %.1f ms a pass; one plain run of the script node %.1f ms (median of 5)\n",
              kPasses, loopMs, perPass, plain[2]);
  std::printf("BENCH loop-step %.1f ms vs plain-run %.1f ms\n", perPass, plain[2]);
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("LANG", "C.UTF-8", 0);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
