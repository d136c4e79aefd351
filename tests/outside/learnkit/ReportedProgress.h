#pragma once
// The progress a piece of work reports through the run steps, from a run
// status that starts at 1 (as an export's run does) and has no files.
#include <functional>

#include "outside/learnkit/RunSteps.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace learntest {

inline double progressReportedBy(const std::function<void()>& work) {
  dslib::KbxRunStatus status("progress", nullptr, nullptr, nullptr, nullptr, 0, 0, 100);
  status.progress = 1;
  learnkit::RunStepScope steps(&status);
  work();
  return status.progress;
}

}  // namespace learntest
