#include "outside/learnkit/RunSteps.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "plugins/dslib/KbxRunStatus.h"

namespace learnkit {

namespace {

thread_local dslib::KbxRunStatus* current = nullptr;
thread_local std::chrono::steady_clock::time_point lastStep{};

// The stop test reads the file system: often enough for a stop to be seen
// well within a second, seldom enough to cost nothing.
constexpr auto kStepInterval = std::chrono::milliseconds(50);

}  // namespace

RunStepScope::RunStepScope(dslib::KbxRunStatus* status) : previous_(current) {
  current = status;
  lastStep = {};
}

RunStepScope::~RunStepScope() { current = previous_; }

void runStep(double percent) {
  if (!current) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - lastStep < kStepInterval) return;
  lastStep = now;
  // Whole percents: the progress window's label reads "進行状況 : 37%".
  current->set_progress(std::clamp(std::floor(percent), 1.0, 99.0));
}

void runStep(double from, double to, long long done, long long total) {
  if (!current) return;
  runStep(from + (to - from) * (total > 0 ? static_cast<double>(done) / static_cast<double>(total) : 1.0));
}

}  // namespace learnkit
