/*
 * Drives the stepping loops that concrete algorithms share, while they supply step(), the
 * collector and the trace rows. A run goes either for a fixed count or in blocks, with belief
 * snapshots compared after each block until the change is small enough. The loops, the progress
 * bar and outside callers meet in two atomics: progress_, which is polled, and quit_, which is
 * tested before each step. attach() has to come before a run, since the loops use its bar and
 * trace pointers, either of which may be null.
 */
#include "bnengine/inference/InferenceAlgorithm.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

#include "bnengine/core/NetworkCheck.h"
#include "bnengine/core/Numeric.h"
#include "bnengine/inference/BeliefCollector.h"
#include "bnengine/inference/ProgressBar.h"
#include "bnengine/inference/YieldHook.h"

namespace bn {

// Clears quit_, so a quit() made before this call has no effect on the run that follows.
void InferenceAlgorithm::reset() {
  progress_ = 0;
  quit_ = false;
  if (trace_) writeTraceHeader();
}

bool InferenceAlgorithm::attach(BayesianNet* network, ProgressBar* bar, std::ostream* trace) {
  network_ = network;
  bar_ = bar;
  trace_ = trace;
  return true;
}

void InferenceAlgorithm::detach() {
  network_ = nullptr;
  bar_ = nullptr;
  trace_ = nullptr;
  progress_ = 0;
  quit_ = false;
}

std::string InferenceAlgorithm::caption() const { return std::string(zr3) + "(" + name() + ")"; }

void InferenceAlgorithm::requireSetTables() const {
  if (!network_) return;
  if (std::string unset = unsetTableText(*network_); !unset.empty()) throw std::runtime_error(unset);
}

// Interpolates linearly: from 40 to 60 with 1 of 4 units done gives 45. When the target is not
// above from, as in the first block where both are 0, progress stays at from.
void InferenceAlgorithm::passProgress(int from, int to, uint64_t done, uint64_t total) {
  if (to > 99) to = 99;
  if (to <= from || total == 0) {
    progress_ = from;
    return;
  }
  progress_ = from + static_cast<int>(static_cast<double>(to - from) * static_cast<double>(std::min(done, total)) /
                                      static_cast<double>(total));
}

void InferenceAlgorithm::writeTraceHeaderOf(const char* firstColumn, const std::vector<NetNode*>& nodes) {
  *trace_ << firstColumn << ",";
  writeNodeStateNames(*trace_, nodes);
  *trace_ << std::endl;
}

void InferenceAlgorithm::writeTraceRowOf(uint64_t first, const std::vector<NetNode*>& nodes, bool engineFormat) {
  BeliefSnapshot snap;
  collector()->snapshot(snap);
  *trace_ << first << ",";
  writeBeliefValues(*trace_, nodes, snap, engineFormat);
  *trace_ << std::endl;
}

void InferenceAlgorithm::runCount(uint64_t n) {
  if (bar_) bar_->start(caption(), 100);
  // Counting from 1 lets the last step reach 100 percent; with n = 8, step 3 shows 37.
  for (uint64_t i = 1; i <= n && !quit_; ++i) {
    step();
    progress_ = percentOf(static_cast<double>(i), 0.0, static_cast<double>(n));
    yieldPoint();
    if (bar_) bar_->update(static_cast<uint64_t>(progress_));
    if (trace_) writeTraceRow(i);
  }
  if (bar_) quit_ ? bar_->abort() : bar_->finish();
}

void InferenceAlgorithm::runPrecision(int value, const std::vector<uint64_t>& blocks) {
  if (bar_) bar_->start(caption(), 100);
  const double target = -static_cast<double>(value);
  double current = 0.0;
  BeliefSnapshot previous;
  // Taken before any step, so the first block is measured against the starting beliefs.
  collector()->snapshot(previous);
  uint64_t row = 1;
  auto position = blocks.begin();
  int expected = 0;  // the progress the next block is expected to reach
  while (!isConverged(current, target) && !quit_) {
    if (position == blocks.end()) {
      // Every block has run and the last one has not converged.
      quit_ = true;
      const uint64_t last = blocks.empty() ? 0 : blocks.back();
      throw std::runtime_error("[" + name() + "] iteration steps over " + std::to_string(last) + ", " +
                               name() + " algorithm not converge.");
    }
    const int from = progress_;
    for (uint64_t s = 0; s < *position && !quit_; ++s) {
      step();
      passProgress(from, expected, s + 1, *position);
      yieldPoint();
    }
    // A stop inside a block ends the run with the beliefs of the steps done.
    if (quit_) break;
    BeliefSnapshot latest;
    collector()->snapshot(latest);
    const double d = snapshotDistance(previous, latest);
    // A distance of 0 has no finite logarithm; the lowest double stands in and meets any target.
    current = d > 0.0 ? std::log10(d) : std::numeric_limits<double>::lowest();
    // With value 3, a distance of 0.01 gives current -2 and progress 66; the next block is then
    // expected to reach 71.
    progress_ = percentOf(current, 0.0, target);
    expected = percentOf(current - kLogFallPerDoubling, 0.0, target);
    previous = std::move(latest);
    if (bar_) bar_->update(static_cast<uint64_t>(progress_));
    if (trace_) writeTraceRow(row);
    ++row;
    ++position;
  }
  if (bar_) quit_ ? bar_->abort() : bar_->finish();
}

// Adds one maxAbsDifference per node found in both snapshots, so the precision target bounds the
// total over the nodes, not the worst node.
double InferenceAlgorithm::snapshotDistance(const BeliefSnapshot& a, const BeliefSnapshot& b) const {
  double sum = 0.0;
  for (const auto& [node, va] : a) {
    const auto it = b.find(node);
    if (it == b.end()) continue;
    sum += maxAbsDifference(va, it->second);
  }
  return sum;
}

int InferenceAlgorithm::percentOf(double x, double start, double end) {
  const double q = (x - start) * 100.0 / (end - start);
  // 0/0 arises when x, start and end coincide; this test and the two clamps keep the cast to int
  // in range.
  if (std::isnan(q)) return 0;
  if (q >= 100.0) return 100;
  if (q <= 0.0) return 0;
  return static_cast<int>(q);
}

}  // namespace bn
