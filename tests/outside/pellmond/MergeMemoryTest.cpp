// The key merge's memory: two inputs held in memory, merged on a key at one
// work memory in a child process, at 2M and at 8M rows a side.  Its peak
// (the inputs made in the call's place, as the loader reads them) stays
// within the work memory and the fixed allowance of every table node, and
// the result holds every joined row in key order.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchRun.h"
#include "bench/MemoryCeiling.h"
#include "dslib/TestRoot.h"
#include "outside/pellmond/SheetMerge.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/PeakInChild.h"

namespace {

using dslib::DataSheet;
using testsupport::ChildRun;

constexpr int kWorkMemoryMb = 340;

// key and value columns, the keys 0..rows-1 in a scattered order, each once;
// the value is key * factor.
std::unique_ptr<DataSheet> keyedRows(int rows, int factor) {
  auto sheet = std::make_unique<DataSheet>(int64_t(rows) * 8 + (1 << 20));
  if (!sheet->create(2, {"key", "v" + std::to_string(factor)}, {dslib::kIntegerColumn, dslib::kIntegerColumn}, rows))
    return nullptr;
  char row[8];
  for (int r = 0; r < rows; ++r) {
    const int32_t key = int32_t((int64_t(r) * (factor == 7 ? 7919 : 104729)) % rows), value = key * factor;
    std::memcpy(row, &key, 4);
    std::memcpy(row + 4, &value, 4);
    if (!sheet->append_row(row)) return nullptr;
  }
  sheet->finish();
  return sheet;
}

// The inner merge of two such inputs in a child: its peak and the check of
// every row (key r, then r * 7 and r * 13).
ChildRun mergeInChild(int rows) {
  const std::string answer = dslibtest::rootDir() + "/merge" + std::to_string(rows) + ".answer";
  return testsupport::runInChild(answer, [&]() -> std::vector<ChildRun> {
    benchrun::resetPeakMemory();
    auto a = keyedRows(rows, 7), b = keyedRows(rows, 13);
    if (!a || !b || !a->all_in_memory() || !b->all_in_memory()) return {{-1, "the inputs cannot be made in memory"}};
    pellmond::MergeRequest request;
    request.byRows = false;
    request.keepUnmatched = {false, false};
    request.keys = {{0}, {0}};
    request.outputColumns = {{0, 1}, {1}};
    request.outputNames = {{"key", "v7"}, {"v13"}};
    request.budgetBytes = int64_t(kWorkMemoryMb) << 20;
    request.threads = 8;
    auto merged = pellmond::mergeSheets({a.get(), b.get()}, request, nullptr);
    const double peak = benchrun::peakMemoryMb();
    if (!merged) return {{peak, "the merge failed"}};
    if (merged->row_count() != rows) return {{peak, "the merge has " + std::to_string(merged->row_count()) + " rows"}};
    merged->reopen();
    int32_t row[3];
    for (int r = 0; r < rows; ++r)
      if (!merged->get_row(r, row) || row[0] != r || row[1] != r * 7 || row[2] != r * 13)
        return {{peak, "row " + std::to_string(r) + " differs"}};
    return {{peak, ""}};
  }).front();
}

}  // namespace

// The rows a round of key ranges makes on its threads count against the
// work memory beside the inputs, their key records and the result: four
// times the rows stay within the same ceiling.
TEST(MergeMemory, TheSameCeilingAtTwoAndEightMillionRows) {
  const double ceiling = benchrun::ceilingMb(kWorkMemoryMb);
  for (const int rows : {2000000, 8000000}) {
    SCOPED_TRACE(rows);
    const ChildRun run = mergeInChild(rows);
    EXPECT_EQ(run.fault, "");
    std::printf("%d rows a side: peak %.0f MB, ceiling %.0f MB\n", rows, run.peakMb, ceiling);
    EXPECT_GT(run.peakMb, 0);
    EXPECT_LE(run.peakMb, ceiling);
  }
}
