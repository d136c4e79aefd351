/*
 * Turns progress counts into a one-line text bar with percentage and time, rewritten in place on a
 * C stream. A run begins with start, which resets the counters and the clock; update calls follow,
 * and finish or abort closes the line. All three go through refresh, which draws only when the
 * whole percentage has grown or the run has ended.
 */
#include "bnengine/inference/ProgressBar.h"

#include <stdexcept>

namespace bn {

namespace {
// Hours are not wrapped into days: 90061 seconds gives 25:01:01.
std::string hms(int64_t seconds) {
  if (seconds < 0) seconds = 0;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%02lld:%02lld:%02lld",
                static_cast<long long>(seconds / 3600),
                static_cast<long long>((seconds / 60) % 60),
                static_cast<long long>(seconds % 60));
  return buf;
}
}  // namespace

ProgressBar::ProgressBar(std::string barTemplate, std::FILE* out, Clock clock)
    : template_(std::move(barTemplate)), out_(out), clock_(std::move(clock)) {}

std::time_t ProgressBar::now() const { return clock_ ? clock_() : std::time(nullptr); }

void ProgressBar::start(const std::string& caption, uint64_t total) {
  current_ = previous_ = 0;
  percent_ = 0;
  finished_ = false;
  caption_ = caption;
  total_ = total;
  startTime_ = now();
}

void ProgressBar::update(uint64_t count) {
  if (count > total_) {
    char buf[128];
    std::snprintf(buf, sizeof buf, "invalid count: %llu (total: %llu)",
                  static_cast<unsigned long long>(count),
                  static_cast<unsigned long long>(total_));
    // Thrown before current_ changes, so a rejected count leaves the bar as it was.
    throw std::invalid_argument(buf);
  }
  current_ = count;
  refresh();
  previous_ = current_;
}

void ProgressBar::finish() {
  current_ = total_;
  finished_ = true;
  refresh();
}

// Leaves current_ alone, so the last line shows how far the run got, unlike finish, which jumps to
// the total.
void ProgressBar::abort() {
  finished_ = true;
  refresh();
}

void ProgressBar::refresh() {
  int previousPercent = 0;
  if (total_ == 0) {
    percent_ = 100;
  } else {
    const double t = static_cast<double>(total_);
    percent_ = static_cast<int>(static_cast<double>(current_) / t * 100.0);
    // With a total of 200, going from 1 to 3 moves the truncated percentage from 0 to 1 and draws;
    // going from 3 to 3 does not.
    previousPercent = static_cast<int>(static_cast<double>(previous_) / t * 100.0);
  }
  if (percent_ > previousPercent || finished_) draw(percent_);
}

void ProgressBar::draw(int percent) {
  const std::string field = caption_.substr(0, 13) + ":";
  const std::string bar = barText(percent);
  const std::string time = timeText();
  // A carriage return lets the next draw overwrite this line; the newline keeps the final one.
  const char end = finished_ ? '\n' : '\r';
  // Formatted into one buffer and written in one operation.
  std::string line(field.size() + bar.size() + time.size() + 32, '\0');
  const int n = std::snprintf(line.data(), line.size(), "%-14s %3d%% %s %s%c", field.c_str(),
                              percent, bar.c_str(), time.c_str(), end);
  line.resize(n > 0 ? static_cast<size_t>(n) : 0);
  std::fwrite(line.data(), 1, line.size(), out_);
  std::fflush(out_);
}

std::string ProgressBar::barText(int percent) const {
  const size_t width = template_.size();
  size_t filled = width * static_cast<size_t>(percent < 0 ? 0 : percent) / 100;
  if (filled > width) filled = width;
  return "|" + template_.substr(0, filled) + std::string(width - filled, ' ') + "|";
}

std::string ProgressBar::timeText() const {
  const int64_t elapsed = static_cast<int64_t>(now() - startTime_);
  if (finished_) return "Time: " + hms(elapsed);
  // Also keeps the division below from having a zero divisor.
  if (current_ == 0) return "ETA:  --:--:--";
  // 64-bit so that large totals do not overflow the estimate.
  const int64_t remaining =
      static_cast<int64_t>(static_cast<unsigned __int128>(elapsed < 0 ? 0 : elapsed) * total_ / current_) -
      elapsed;
  // Assumes a steady rate: 25 of 100 after 30 seconds gives 120 - 30 = 90, shown as 00:01:30.
  return "ETA:  " + hms(remaining);
}

}  // namespace bn
