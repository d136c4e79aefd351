#pragma once
// One-line text progress indicator with an estimated time to completion,
// drawn on standard error by the inference algorithms when run from a console.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>

namespace bn {

class ProgressBar {
 public:
  using Clock = std::function<std::time_t()>;

  // barTemplate: its length is the bar's width, its leading characters form
  // the filled part.  out and clock default to standard error and time().
  explicit ProgressBar(std::string barTemplate = std::string(40, '#'),
                       std::FILE* out = stderr, Clock clock = {});

  void start(const std::string& caption, uint64_t total);
  // count must lie in 0..total; otherwise std::invalid_argument.
  void update(uint64_t count);
  void finish();
  void abort();

  const std::string& caption() const { return caption_; }
  uint64_t total() const { return total_; }
  uint64_t current() const { return current_; }
  int percent() const { return percent_; }
  bool finished() const { return finished_; }

 private:
  void refresh();
  void draw(int percent);
  std::string timeText() const;
  std::string barText(int percent) const;
  std::time_t now() const;

  std::string caption_;
  uint64_t total_ = 0;
  uint64_t current_ = 0;
  uint64_t previous_ = 0;
  int percent_ = 0;
  bool finished_ = false;
  std::time_t startTime_ = 0;
  std::string template_;
  std::FILE* out_;
  Clock clock_;
};

}  // namespace bn
