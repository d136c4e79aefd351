#include "outside/pellmond/SheetSort.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <queue>
#include <string>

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

// Compares two rows of the sheet's layout by the keys.
class RowOrder {
 public:
  RowOrder(DataSheet& sheet, const std::vector<SortKey>& keys) : keys_(keys) {
    for (const SortKey& k : keys) {
      offsets_.push_back(sheet.cell_offset(k.column));
      types_.push_back(sheet.column_type(k.column));
      ranks_.push_back(types_.back() == dslib::kStringColumn ? stringRanks(sheet, k.column)
                                                             : std::vector<int32_t>());
    }
  }
  // Negative, zero or positive.
  int compare(const char* a, const char* b) const {
    for (size_t k = 0; k < keys_.size(); ++k) {
      int c = 0;
      if (types_[k] == dslib::kRealColumn) {
        double x, y;
        std::memcpy(&x, a + offsets_[k], 8);
        std::memcpy(&y, b + offsets_[k], 8);
        c = x < y ? -1 : y < x ? 1 : 0;
      } else {
        int32_t x, y;
        std::memcpy(&x, a + offsets_[k], 4);
        std::memcpy(&y, b + offsets_[k], 4);
        if (types_[k] == dslib::kStringColumn) {
          x = rank(k, x);
          y = rank(k, y);
        }
        c = x < y ? -1 : y < x ? 1 : 0;
      }
      if (c != 0) return keys_[k].descending ? -c : c;
    }
    return 0;
  }

 private:
  int32_t rank(size_t k, int32_t code) const {
    return code >= 0 && static_cast<size_t>(code) < ranks_[k].size() ? ranks_[k][code] : -1;
  }
  std::vector<SortKey> keys_;
  std::vector<int> offsets_;
  std::vector<int> types_;
  std::vector<std::vector<int32_t>> ranks_;
};

// One sorted run on disk, read back through a buffer.
struct Run {
  std::string path;
  std::FILE* file = nullptr;
  std::vector<char> buffer;
  size_t filled = 0, at = 0;
  int width = 0;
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

}  // namespace

std::unique_ptr<DataSheet> sortSheet(DataSheet& input, const std::vector<SortKey>& keys, int64_t budgetBytes,
                                     dslib::KbxRunStatus* status) {
  for (const SortKey& k : keys)
    if (k.column < 0 || k.column >= input.column_count()) return nullptr;
  if (!input.reopen()) return nullptr;
  const int width = std::max(input.row_width(), 1);
  const int64_t rows = input.row_count();
  const RowOrder order(input, keys);
  auto less = [&](const char* a, const char* b) { return order.compare(a, b) < 0; };

  auto out = std::make_unique<DataSheet>();
  out->set_memory(std::max<int64_t>(budgetBytes / 4, 1 << 20));
  if (!out->create(input.column_count(), input.column_names(), input.column_types(), static_cast<int>(rows)))
    return nullptr;

  // Runs of as many rows as half the budget holds (row bytes plus a pointer).
  const int64_t perRun = std::max<int64_t>(1024, (budgetBytes / 2) / (width + int64_t(sizeof(char*))));
  std::vector<char> block;
  std::vector<const char*> pointers;
  std::vector<std::unique_ptr<Run>> runs;
  bool ok = true;
  int64_t done = 0;
  const int64_t progressStep = std::max<int64_t>(rows / 50, 1);
  auto tick = [&]() {
    if (status && ++done % progressStep == 0) status->add_progress(1);
  };
  for (int64_t first = 0; first < rows && ok; first += perRun) {
    const int64_t count = std::min(perRun, rows - first);
    block.resize(static_cast<size_t>(count * width));
    pointers.resize(static_cast<size_t>(count));
    for (int64_t r = 0; r < count && ok; ++r) {
      ok = input.get_row(static_cast<int>(first + r), block.data() + r * width) != nullptr;
      pointers[r] = block.data() + r * width;
    }
    if (!ok) break;
    std::stable_sort(pointers.begin(), pointers.end(), less);
    if (first == 0 && count == rows) {  // all in one run: straight to the output
      for (const char* p : pointers) {
        if (!(ok = out->append_row(p))) break;
        tick();
      }
      break;
    }
    auto run = std::make_unique<Run>();
    run->path = dslib::make_temp_name(".run");
    run->width = width;
    std::FILE* f = std::fopen(run->path.c_str(), "wb");
    if (!f) return nullptr;
    for (const char* p : pointers) ok = ok && std::fwrite(p, 1, width, f) == static_cast<size_t>(width);
    ok = std::fclose(f) == 0 && ok;
    runs.push_back(std::move(run));
  }
  block.clear();
  block.shrink_to_fit();
  pointers.clear();
  pointers.shrink_to_fit();

  if (ok && !runs.empty()) {
    const size_t each = std::max<size_t>(static_cast<size_t>(budgetBytes / 2 / runs.size()), 4096) / width * width + width;
    for (auto& run : runs) {
      run->file = std::fopen(run->path.c_str(), "rb");
      if (!run->file) return nullptr;
      run->buffer.resize(each);
      run->filled = std::fread(run->buffer.data(), 1, each, run->file);
    }
    // Ties go to the earlier run: runs hold consecutive row ranges, so the
    // merge keeps equal rows in input order.
    auto later = [&](size_t a, size_t b) {
      const int c = order.compare(runs[a]->current(), runs[b]->current());
      return c != 0 ? c > 0 : a > b;
    };
    std::priority_queue<size_t, std::vector<size_t>, decltype(later)> heap(later);
    for (size_t i = 0; i < runs.size(); ++i)
      if (runs[i]->has_row()) heap.push(i);
    while (!heap.empty() && ok) {
      const size_t i = heap.top();
      heap.pop();
      ok = out->append_row(runs[i]->current());
      tick();
      if (runs[i]->advance()) heap.push(i);
    }
  }
  runs.clear();
  if (!ok) return nullptr;
  dslib::StringRemap remap;
  for (int c = 0; c < input.column_count(); ++c)
    if (input.column_type(c) == dslib::kStringColumn) remap.keep_all(remap.add_column(c, c, input.string_count(c)));
  if (!remap.fill_strings(input, *out)) return nullptr;
  out->finish();
  input.finish();
  return out;
}

}  // namespace pellmond
