#include "outside/pellmond/SheetSort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <queue>
#include <string>

#include "platform/ParallelLoop.h"
#include "outside/pellmond/KeyRecords.h"
#include "outside/pellmond/RunRanges.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/dslib/StringRemap.h"
#include "plugins/dslib/Vmem.h"

namespace pellmond {

using dslib::DataSheet;

std::vector<int32_t> stringRanks(DataSheet& sheet, int column) {
  const int n = sheet.string_count(column);
  std::vector<std::string> texts(n);
  char buffer[1024];
  for (int i = 0; i < n; ++i) {
    const char* t = sheet.get_column_string(column, i, buffer);
    texts[i] = t ? t : "";
  }
  std::vector<int32_t> order(n);
  std::iota(order.begin(), order.end(), 0);
  std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return texts[a] < texts[b]; });
  std::vector<int32_t> rank(n, 0);
  int32_t r = 0;
  for (int i = 0; i < n; ++i) {
    if (i > 0 && texts[order[i]] != texts[order[i - 1]]) ++r;
    rank[order[i]] = r;
  }
  return rank;
}

namespace {

// The coder of the keys in the sheet's row layout; string keys order by
// their texts' ranks, held in `ranks`.
KeyCoder coderOf(DataSheet& sheet, const std::vector<SortKey>& keys, std::vector<std::vector<int32_t>>& ranks) {
  ranks.assign(keys.size(), {});
  std::vector<KeyField> fields;
  for (size_t k = 0; k < keys.size(); ++k) {
    KeyField f;
    f.offset = sheet.cell_offset(keys[k].column);
    f.descending = keys[k].descending;
    const int type = sheet.column_type(keys[k].column);
    if (type == dslib::kRealColumn) {
      f.kind = KeyKind::real;
    } else if (type == dslib::kStringColumn) {
      f.kind = KeyKind::rank;
      ranks[k] = stringRanks(sheet, keys[k].column);
      f.ranks = &ranks[k];
    }
    fields.push_back(f);
  }
  return KeyCoder(std::move(fields));
}

// One sorted run on disk, read back through a buffer.
struct Run {
  std::string path;
  std::FILE* file = nullptr;
  std::vector<char> buffer;
  size_t filled = 0, at = 0;
  int width = 0;
  int64_t rows = 0;
  ~Run() {
    if (file) std::fclose(file);
    if (!path.empty()) std::remove(path.c_str());
  }
  const char* current() const { return buffer.data() + at; }
  bool has_row() const { return at + width <= filled; }
  bool advance() {
    at += width;
    if (at + width <= filled) return true;
    const size_t rest = filled - at;
    std::memmove(buffer.data(), buffer.data() + at, rest);
    filled = rest + std::fread(buffer.data() + rest, 1, buffer.size() - rest, file);
    at = 0;
    return has_row();
  }
};

// The sort's progress: a step for each fiftieth of the rows.
class SortProgress {
 public:
  SortProgress(dslib::KbxRunStatus* status, int64_t rows) : status_(status), step_(std::max<int64_t>(rows / 50, 1)) {}
  void tick(int64_t rowsDone = 1) {
    const int64_t steps = (done_ + rowsDone) / step_ - done_ / step_;
    done_ += rowsDone;
    if (status_ && steps > 0) status_->add_progress(double(steps));
  }

 private:
  dslib::KbxRunStatus* status_;
  int64_t step_;
  int64_t done_ = 0;
};

// Writes a run's rows in the order of their sorted key records to a run
// file, gathered on several threads into `gathered` (the room of the key
// records no longer needed), as many at a time as it holds.  nullptr when
// the file cannot be made or written.
std::unique_ptr<Run> writeRun(const char* rows, const uint64_t* sorted, char* gathered, int64_t count, int width,
                              const KeyCoder& coder, int threads) {
  const int words = coder.words();
  auto run = std::make_unique<Run>();
  run->path = dslib::make_temp_name(".run");
  run->width = width;
  std::FILE* f = std::fopen(run->path.c_str(), "wb");
  if (!f) return nullptr;
  bool ok = true;
  const int64_t pieceRows = count * words * int64_t(sizeof(uint64_t)) / width;
  for (int64_t r = 0; r < count && ok && pieceRows == 0; ++r)  // not room for one row: row by row
    ok = std::fwrite(rows + int64_t(coder.tag(sorted + r * words)) * width, 1, width, f) == size_t(width);
  for (int64_t r = 0; r < count && ok && pieceRows > 0; r += pieceRows) {
    const int64_t n = std::min(pieceRows, count - r);
    platform::forEachRowBlockOn(threads, static_cast<int>(n), [&](int, int from, int to) {
      for (int k = from; k < to; ++k)
        std::memcpy(gathered + int64_t(k) * width, rows + int64_t(coder.tag(sorted + (r + k) * words)) * width,
                    width);
    });
    ok = std::fwrite(gathered, 1, static_cast<size_t>(n * width), f) == static_cast<size_t>(n * width);
  }
  ok = std::fclose(f) == 0 && ok;
  if (!ok) return nullptr;
  run->rows = count;
  return run;
}

// Merges the runs one row at a time through a heap of their current rows.
bool mergeRunsInTurn(std::vector<std::unique_ptr<Run>>& runs, int width, const KeyCoder& coder, int64_t budgetBytes,
                     DataSheet& out, SortProgress& progress) {
  const int words = coder.words();
  const size_t each = std::max<size_t>(static_cast<size_t>(budgetBytes / 2 / runs.size()), 4096) / width * width + width;
  // Each run's current row as a record tagged with the run's number: ties
  // go to the earlier run, and runs hold consecutive row ranges, so the
  // merge keeps equal rows in input order.
  std::vector<uint64_t> heads(runs.size() * words);
  for (size_t i = 0; i < runs.size(); ++i) {
    Run& run = *runs[i];
    run.file = std::fopen(run.path.c_str(), "rb");
    if (!run.file) return false;
    run.buffer.resize(each);
    run.filled = std::fread(run.buffer.data(), 1, each, run.file);
    if (run.has_row()) coder.encode(run.current(), static_cast<uint32_t>(i), &heads[i * words]);
  }
  auto later = [&](size_t a, size_t b) {
    const uint64_t* x = &heads[a * words];
    const uint64_t* y = &heads[b * words];
    for (int w = 0; w < words; ++w)
      if (x[w] != y[w]) return x[w] > y[w];
    return false;
  };
  std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
  for (size_t i = 0; i < runs.size(); ++i)
    if (runs[i]->has_row()) heap.push(i);
  bool ok = true;
  while (!heap.empty() && ok) {
    const size_t i = heap.top();
    heap.pop();
    ok = out.append_row(runs[i]->current());
    progress.tick();
    if (runs[i]->advance()) {
      coder.encode(runs[i]->current(), static_cast<uint32_t>(i), &heads[i * words]);
      heap.push(i);
    }
  }
  return ok;
}

// The runs merged on several threads, a range of keys on each, unless one
// key's rows are too many for a range: then one row at a time.
bool mergeRuns(std::vector<std::unique_ptr<Run>>& runs, int width, const KeyCoder& coder, int64_t budgetBytes,
               int64_t perRun, int threads, DataSheet& out, SortProgress& progress) {
  if (runs.empty()) return true;
  RangeMerge merged = RangeMerge::unsplit;
  if (threads > 1) {
    std::vector<RunFile> files;
    for (const auto& run : runs) files.push_back({run->path, run->rows});
    merged = mergeRunRanges(files, width, coder, std::max<int64_t>(1, perRun / (2 * threads)), threads, out,
                            [&](int64_t rowsDone) { progress.tick(rowsDone); });
    if (merged == RangeMerge::failed) return false;
  }
  return merged != RangeMerge::unsplit || mergeRunsInTurn(runs, width, coder, budgetBytes, out, progress);
}

// The sorted result's string columns: every text of the input's, kept.
bool finishSorted(DataSheet& input, DataSheet& out) {
  dslib::StringRemap remap;
  for (int c = 0; c < input.column_count(); ++c)
    if (input.column_type(c) == dslib::kStringColumn) remap.keep_all(remap.add_column(c, c, input.string_count(c)));
  if (!remap.fill_strings(input, out)) return false;
  out.finish();
  input.finish();
  return true;
}

}  // namespace

std::unique_ptr<DataSheet> sortSheet(DataSheet& input, const std::vector<SortKey>& keys, int64_t budgetBytes,
                                     dslib::KbxRunStatus* status, int threads) {
  for (const SortKey& k : keys)
    if (k.column < 0 || k.column >= input.column_count()) return nullptr;
  std::vector<std::vector<int32_t>> ranks;
  return sortSheet(input, coderOf(input, keys, ranks), budgetBytes, status, threads);
}

std::unique_ptr<DataSheet> sortSheet(DataSheet& input, const KeyCoder& coder, int64_t budgetBytes,
                                     dslib::KbxRunStatus* status, int threads) {
  if (!input.reopen()) return nullptr;
  if (threads <= 0) threads = platform::loopThreads();
  const int width = std::max(input.row_width(), 1);
  const int64_t rows = input.row_count();
  const int words = coder.words();

  // What the input holds in memory (its rows, or its window and a copy of
  // its rows) counts against the budget.  Every row sorted at once in memory
  // when beside it the key records and their sorting copy fit, and then the
  // sorted records and the result (the copy no longer needed is let go before
  // the result is made); else sorted runs on disk, merged into a result of a
  // quarter of the budget, the input's window made at most a quarter of the
  // budget.
  const char* inputRows = input.rows_in_memory();
  const int64_t resultBytes = rows * width, recordBytes = rows * words * int64_t(sizeof(uint64_t));
  const int64_t inputBytes = inputRows ? resultBytes : input.memory_budget() + resultBytes;
  const bool oneRun = input.row_width() > 0 &&
                      inputBytes + std::max(2 * recordBytes, recordBytes + resultBytes) <= budgetBytes;
  if (!oneRun && input.memory_budget() > budgetBytes / 4 && !input.set_memory(std::max<int64_t>(budgetBytes / 4, 1)))
    return nullptr;
  auto out = std::make_unique<DataSheet>();
  auto makeOut = [&](int64_t memory) {
    out->set_memory(memory);
    return out->create(input.column_count(), input.column_names(), input.column_types(), static_cast<int>(rows));
  };
  // The result of one run is made once its records are sorted (an empty one
  // at once); a merged result before the runs.
  if ((!oneRun || rows == 0) && !makeOut(oneRun ? 1 : std::max<int64_t>(budgetBytes / 4, 1 << 20))) return nullptr;

  // Runs of as many rows as half the budget holds (row bytes plus a key
  // record and its sorting copy).
  const int64_t perRun = oneRun ? std::max<int64_t>(rows, 1)
                                : std::max<int64_t>(1024, (budgetBytes / 2) / (width + 2 * words * int64_t(sizeof(uint64_t))));
  std::vector<char> block;
  RecordRoom recordRoom, scratchRoom;
  std::vector<std::unique_ptr<Run>> runs;
  bool ok = true;
  SortProgress progress(status, rows);
  for (int64_t first = 0; first < rows && ok; first += perRun) {
    const int64_t count = std::min(perRun, rows - first);
    // The run's rows (read, unless the input holds them all in memory) and
    // their key records made a block of rows at a time on several threads.
    const bool inPlace = oneRun && inputRows;
    block.resize(inPlace ? 0 : static_cast<size_t>(count * width));
    const char* runRows = inPlace ? inputRows : block.data();
    uint64_t* records = recordRoom.fit(count * words);
    uint64_t* scratch = scratchRoom.fit(count * words);
    std::vector<uint8_t> read(static_cast<size_t>(platform::rowBlockCount(static_cast<int>(count))), 1);
    platform::forEachRowBlockOn(threads, static_cast<int>(count), [&](int b, int from, int to) {
      if (!inPlace && !input.read_rows(first + from, to - from, block.data() + int64_t(from) * width)) {
        read[static_cast<size_t>(b)] = 0;
        return;
      }
      for (int r = from; r < to; ++r)
        coder.encode(runRows + int64_t(r) * width, static_cast<uint32_t>(r), records + int64_t(r) * words);
    });
    ok = std::find(read.begin(), read.end(), 0) == read.end();
    if (!ok) break;
    const uint64_t* sorted = sort_records(records, scratch, count, words, coder.key_halves(), threads);
    if (oneRun) {
      (sorted == records ? scratchRoom : recordRoom).release();
      if (!makeOut(std::max<int64_t>(resultBytes, 1))) return nullptr;
    }
    // Every row in memory: gathered into the result on several threads.
    if (char* result = oneRun ? out->rows_for_writing() : nullptr) {
      platform::forEachRowBlockOn(threads, static_cast<int>(count), [&](int, int from, int to) {
        for (int r = from; r < to; ++r)
          std::memcpy(result + int64_t(r) * width, runRows + int64_t(coder.tag(sorted + int64_t(r) * words)) * width,
                      width);
      });
      out->rows_written(static_cast<int>(count));
      progress.tick(count);
      break;
    }
    if (first == 0 && count == rows) {  // all in one run: straight to the output
      for (int64_t r = 0; r < count && ok; ++r) {
        ok = out->append_row(block.data() + int64_t(coder.tag(sorted + r * words)) * width);
        progress.tick();
      }
      break;
    }
    char* gathered = reinterpret_cast<char*>(sorted == records ? scratch : records);
    auto run = writeRun(block.data(), sorted, gathered, count, width, coder, threads);
    if (!run) return nullptr;
    runs.push_back(std::move(run));
  }
  block.clear();
  block.shrink_to_fit();
  recordRoom.release();
  scratchRoom.release();

  ok = ok && mergeRuns(runs, width, coder, budgetBytes, perRun, threads, *out, progress);
  runs.clear();
  if (!ok || !finishSorted(input, *out)) return nullptr;
  return out;
}

}  // namespace pellmond
