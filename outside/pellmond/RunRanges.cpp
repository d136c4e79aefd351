#include "outside/pellmond/RunRanges.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "platform/ParallelLoop.h"
#include "outside/pellmond/KeyRecords.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/Vmem.h"

namespace pellmond {

namespace {

// Rows read by position from the run files, on any thread.
class Runs {
 public:
  Runs(const std::vector<RunFile>& runs, int width, const KeyCoder& coder) : runs_(runs), width_(width), coder_(coder) {}
  bool open() {
    for (const RunFile& r : runs_) {
      files_.push_back(std::make_unique<dslib::VMEM>(r.path));
      if (!files_.back()->open("r+b")) return false;
    }
    return true;
  }
  bool read(size_t run, int64_t first, int64_t count, char* out) const {
    const int64_t bytes = count * width_;
    return count == 0 || files_[run]->read_at(out, first * width_, bytes) == bytes;
  }
  // The key record of a row (tag 0), `bytes` holding the row; false when it
  // cannot be read.
  bool key(size_t run, int64_t row, std::vector<char>& bytes, uint64_t* record) const {
    bytes.resize(static_cast<size_t>(width_));
    if (!read(run, row, 1, bytes.data())) return false;
    coder_.encode(bytes.data(), 0, record);
    return true;
  }
  // The first row of the run whose key is not below `key`; -1 on a read failure.
  int64_t lowerBound(size_t run, const uint64_t* key) const {
    std::vector<uint64_t> record(static_cast<size_t>(coder_.words()));
    std::vector<char> bytes;
    int64_t lo = 0, hi = runs_[run].rows;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (!this->key(run, mid, bytes, record.data())) return -1;
      if (coder_.compare_keys(record.data(), key) < 0) lo = mid + 1;
      else hi = mid;
    }
    return lo;
  }

 private:
  const std::vector<RunFile>& runs_;
  int width_;
  const KeyCoder& coder_;
  std::vector<std::unique_ptr<dslib::VMEM>> files_;
};

// One range's rows from every run (in run order) and their order.
struct Range {
  std::vector<char> rows;
  std::vector<uint64_t> records, scratch;
  std::vector<char> ordered;  // the rows in key order
  bool read = false;
};

}  // namespace

RangeMerge mergeRunRanges(const std::vector<RunFile>& runs, int width, const KeyCoder& coder, int64_t rangeRows,
                          int threads, dslib::DataSheet& out, const std::function<void(int64_t)>& tick) {
  Runs files(runs, width, coder);
  if (!files.open()) return RangeMerge::failed;
  const size_t n = runs.size();
  const int words = coder.words();
  int64_t total = 0;
  for (const RunFile& r : runs) total += r.rows;
  const int64_t ranges = std::max<int64_t>(1, (total + rangeRows - 1) / rangeRows);
  // The cutting keys: quantiles of keys sampled evenly from every run.
  constexpr int64_t kSamplesPerRange = 16;
  const int64_t perRun = std::max<int64_t>(1, ranges * kSamplesPerRange / int64_t(n));
  std::vector<uint64_t> samples;
  std::vector<char> bytes;
  for (size_t j = 0; j < n; ++j)
    for (int64_t s = 0; s < perRun && runs[j].rows > 0; ++s) {
      samples.resize(samples.size() + words);
      if (!files.key(j, s * runs[j].rows / perRun, bytes, samples.data() + samples.size() - words))
        return RangeMerge::failed;
    }
  const int64_t sampled = int64_t(samples.size()) / words;
  std::vector<int64_t> order(static_cast<size_t>(sampled));
  for (int64_t i = 0; i < sampled; ++i) order[size_t(i)] = i;
  std::sort(order.begin(), order.end(), [&](int64_t a, int64_t b) {
    return coder.compare_keys(samples.data() + a * words, samples.data() + b * words) < 0;
  });
  // starts[r][j]: where range r begins in run j.
  std::vector<std::vector<int64_t>> starts(static_cast<size_t>(ranges) + 1, std::vector<int64_t>(n, 0));
  for (size_t j = 0; j < n; ++j) starts[size_t(ranges)][j] = runs[j].rows;
  // Each cut searched for in every run, the cuts shared among the threads.
  std::vector<uint8_t> found(static_cast<size_t>(ranges), 1);
  platform::forEachRowBlockOn(threads, int(ranges - 1), [&](int, int from, int to) {
    for (int64_t r = from + 1; r <= to; ++r)
      for (size_t j = 0; j < n; ++j) {
        const int64_t at = files.lowerBound(j, samples.data() + order[size_t(r * sampled / ranges)] * words);
        if (at < 0) found[size_t(r)] = 0;
        starts[size_t(r)][j] = at;
      }
  }, 4);
  if (std::find(found.begin(), found.end(), 0) != found.end()) return RangeMerge::failed;
  for (int64_t r = 0; r < ranges; ++r) {
    int64_t rows = 0;
    for (size_t j = 0; j < n; ++j) rows += starts[size_t(r) + 1][j] - starts[size_t(r)][j];
    if (rows > 2 * rangeRows) return RangeMerge::unsplit;
  }
  // A round of ranges at a time, each range on a thread of its own: its rows
  // read run after run, tagged in that order and sorted, so that equal keys
  // keep the runs' order.
  std::vector<Range> round(static_cast<size_t>(std::max(threads, 1)));
  for (int64_t first = 0; first < ranges; first += int64_t(round.size())) {
    const int count = static_cast<int>(std::min<int64_t>(int64_t(round.size()), ranges - first));
    platform::forEachRowBlockOn(threads, count, [&](int b, int, int) {
      Range& range = round[size_t(b)];
      const std::vector<int64_t>& from = starts[size_t(first + b)];
      const std::vector<int64_t>& to = starts[size_t(first + b) + 1];
      int64_t rows = 0;
      for (size_t j = 0; j < n; ++j) rows += to[j] - from[j];
      range.rows.resize(static_cast<size_t>(rows * width));
      range.records.resize(static_cast<size_t>(rows * words));
      range.scratch.resize(range.records.size());
      range.read = true;
      int64_t at = 0;
      for (size_t j = 0; j < n && range.read; ++j) {
        range.read = files.read(j, from[j], to[j] - from[j], range.rows.data() + at * width);
        at += to[j] - from[j];
      }
      if (!range.read) return;
      for (int64_t r = 0; r < rows; ++r)
        coder.encode(range.rows.data() + r * width, static_cast<uint32_t>(r), range.records.data() + r * words);
      const uint64_t* sorted = sort_records(range.records.data(), range.scratch.data(), rows, words, coder.key_halves(), 1);
      range.ordered.resize(range.rows.size());
      for (int64_t r = 0; r < rows; ++r)
        std::memcpy(range.ordered.data() + r * width, range.rows.data() + int64_t(coder.tag(sorted + r * words)) * width,
                    width);
    }, 1);
    for (int b = 0; b < count; ++b) {
      const Range& range = round[size_t(b)];
      if (!range.read) return RangeMerge::failed;
      const int64_t rows = int64_t(range.ordered.size()) / width;
      if (!out.append_rows(range.ordered.data(), rows)) return RangeMerge::failed;
      tick(rows);
    }
  }
  return RangeMerge::merged;
}

}  // namespace pellmond
