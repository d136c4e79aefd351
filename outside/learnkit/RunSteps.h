#pragma once
// Steps of a long run: the engines report how far they are between steps,
// which also lets a stop request end the run there (the run-status object
// ends the process when the stop file has gone).  The export frame names the
// status object of the run; without one a step does nothing.
namespace dslib {
class KbxRunStatus;
}

namespace learnkit {

// The status object of the run on this thread for the scope's lifetime.
class RunStepScope {
 public:
  explicit RunStepScope(dslib::KbxRunStatus* status);
  ~RunStepScope();
  RunStepScope(const RunStepScope&) = delete;
  RunStepScope& operator=(const RunStepScope&) = delete;

 private:
  dslib::KbxRunStatus* previous_;
};

// Reports progress (whole percents, 1 to 99) and tests the stop request, at
// most every few tens of milliseconds.
void runStep(double percent);
// The progress of step `done` of `total` within [from, to] percent.
void runStep(double from, double to, long long done, long long total);

}  // namespace learnkit
