#pragma once
// What every inference method of the engine shares: the abstract algorithm with
// its count and precision drivers, the parameter-set base and belief snapshots.
#include <atomic>
#include <cstdint>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "bnengine/core/Vector.h"

namespace bn {

class BayesianNet;
class BeliefCollector;
class NetNode;
class ParamTable;
class ProgressBar;

// The engine's tag in the captions of its progress bars.
inline constexpr char zr3[] = "zr3";

// Each node's belief vector, one entry per state in state order.
using BeliefSnapshot = std::map<const NetNode*, Vector>;

// A parameter set of one algorithm; keys are path() + "/" + key.
class AlgorithmParam {
 public:
  virtual ~AlgorithmParam() = default;
  virtual std::string name() const = 0;
  virtual std::string path() const = 0;
  virtual void parse(const ParamTable& table) = 0;
};

class InferenceAlgorithm {
 public:
  InferenceAlgorithm() = default;
  InferenceAlgorithm(const InferenceAlgorithm&) = delete;
  InferenceAlgorithm& operator=(const InferenceAlgorithm&) = delete;

  virtual void reset();
  // Runs step() n times (fewer when quit); one trace row per step.
  virtual void runCount(uint64_t n);
  // Runs blocks of steps until two consecutive snapshots differ by at most
  // 10^-value; throws std::runtime_error when the last block has not converged.
  virtual void runPrecision(int value, const std::vector<uint64_t>& blocks);
  virtual void step() = 0;
  virtual double snapshotDistance(const BeliefSnapshot& a, const BeliefSnapshot& b) const;
  virtual void writeTraceHeader() = 0;
  virtual void writeTraceRow(uint64_t stepNumber) = 0;
  virtual ~InferenceAlgorithm() = default;
  virtual std::string name() const = 0;
  virtual bool setup(BayesianNet* network, ProgressBar* bar, std::ostream* trace) = 0;
  virtual void clear() = 0;
  virtual AlgorithmParam* param() = 0;
  virtual void setParam(AlgorithmParam* param) = 0;
  virtual bool propagate() = 0;
  virtual BeliefCollector* collector() = 0;
  virtual void quit() { quit_ = true; }
  virtual int progress() const { return progress_; }

  // A remark on the last run's result that the caller should pass on (empty
  // when there is none), e.g. that a chain may not have mixed.
  const std::string& notice() const { return notice_; }

  bool attach(BayesianNet* network, ProgressBar* bar, std::ostream* trace);
  bool quitRequested() const { return quit_; }
  BayesianNet* network() const { return network_; }

  // (x - start) * 100 / (end - start), truncated and clamped to 0..100.
  static int percentOf(double x, double start, double end);
  static bool isConverged(double current, double target) { return current <= target; }
  // Sampling error falls as 1 / sqrt(samples): a pass of twice the samples
  // of the last one is expected to change the beliefs by 1 / sqrt(2) of the
  // last change, log10(sqrt(2)) less on the log scale of the precision runs.
  static constexpr double kLogFallPerDoubling = 0.15051499783199060;

 protected:
  std::string caption() const;
  // Throws std::runtime_error naming the first table of the network with a
  // cell not set (NetworkCheck.h): such a network has no beliefs to give.
  void requireSetTables() const;
  // Progress inside one pass of a precision run: from `from` toward `to` as
  // `done` of `total` units of the pass have run (never below from, and 100
  // only once the run has converged).
  void passProgress(int from, int to, uint64_t done, uint64_t total);
  // Forgets the network, the progress bar and the trace stream; progress and
  // the quit flag back to 0.
  void detach();
  // Trace lines of the concrete algorithms: first column, then "node.state"
  // or the collector's beliefs of every node and state; end of line and flush.
  void writeTraceHeaderOf(const char* firstColumn, const std::vector<NetNode*>& nodes);
  void writeTraceRowOf(uint64_t first, const std::vector<NetNode*>& nodes, bool engineFormat);

  BayesianNet* network_ = nullptr;
  // quit and progress may be called while a run is going on.
  std::atomic<int> progress_{0};
  std::atomic<bool> quit_{false};
  ProgressBar* bar_ = nullptr;
  std::ostream* trace_ = nullptr;
  std::string notice_;
};

}  // namespace bn
