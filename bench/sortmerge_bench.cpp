// The sort node's and the merge node's library runs as the node-run server
// makes them, on binary data-sheet files of 10 million rows, beside GNU sort
// (same memory) and sort + join doing the same work on the same rows as
// comma-separated text, in the same run.
#include <cstdint>
#include <cstring>
#include <string>

#include "bench/BenchRun.h"
#include "bench/FilterTable.h"

namespace {

constexpr int kRows = 10000000;

// k1 in 0..999, k2 pseudo-random, v the row number.
bool makeSortTable(const std::string& qdt, const std::string& csv) {
  dslib::DataSheet sheet(int64_t(256));
  if (!sheet.create(3, {"k1", "k2", "v"}, {2, 2, 2}, kRows)) return false;
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  uint64_t state = 99;
  int32_t row[3];
  for (int r = 0; r < kRows; ++r) {
    row[0] = static_cast<int32_t>(benchdata::valueOf(state) * 1000);
    row[1] = static_cast<int32_t>(benchdata::valueOf(state) * 1e9);
    row[2] = r;
    if (!sheet.append_row(row)) return false;
    std::fprintf(text, "%d,%d,%d\n", row[0], row[1], row[2]);
  }
  std::fclose(text);
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

// key a permutation of 0..n-1 (step `step`), one value column.
bool makeKeyTable(const std::string& qdt, const std::string& csv, int64_t step, const char* value) {
  dslib::DataSheet sheet(int64_t(256));
  if (!sheet.create(2, {"key", value}, {2, 2}, kRows)) return false;
  std::FILE* text = std::fopen(csv.c_str(), "w");
  if (!text) return false;
  int32_t row[2];
  for (int r = 0; r < kRows; ++r) {
    row[0] = static_cast<int32_t>((int64_t(r) * step) % kRows);
    row[1] = r;
    if (!sheet.append_row(row)) return false;
    std::fprintf(text, "%d,%d\n", row[0], row[1]);
  }
  std::fclose(text);
  return sheet.finish() && sheet.write_to_binary_file(qdt);
}

std::string header(const char* method) {
  return std::string("## ") + method + "\r\nfunction=" + method + "\r\nkey=1\r\nicon_name=n\r\nmemo=\r\n";
}

}  // namespace

int main() {
  using benchrun::Clock;
  const std::string dir = benchrun::scratchRoot("sortmerge_bench");
  const std::string qdt = dir + "/sort.qdt", csv = dir + "/sort.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!makeSortTable(qdt, csv)) return std::printf("cannot make the data\n"), 1;

  PluginEntryFn* sort1 = benchrun::loadExport(KBX_CMD_DIR, "Pellmond", "dsSort1");
  PluginEntryFn* merge1 = benchrun::loadExport(KBX_CMD_DIR, "Pellmond", "dsMerge1");
  if (!sort1 || !merge1) return 1;
  const std::string sortParams = dir + "/sort.ifo";
  std::ofstream(sortParams, std::ios::binary) << header("Sort") << "sort_key=k1,昇順,k2,降順\r\ninput_qdt_file=" << qdt
                                              << "\r\nmax_memory=64\r\ninput=k1,2,k2,2\r\n";
  double sortSec = 0;
  dslib::DataSheet* sorted = benchrun::call(sort1, dir, sortParams, {0}, 64, sortSec);
  if (!sorted || sorted->row_count() != kRows) return std::printf("the sort failed\n"), 1;
  delete sorted;
  auto t = Clock::now();
  const std::string gnu = "LC_ALL=C sort -s -S 64M -T '" + dir + "' -t, -k1,1n -k2,2nr '" + csv + "' > '" + dir +
                          "/sorted.csv'";
  if (std::system(gnu.c_str()) != 0) return std::printf("sort failed\n"), 1;
  const double gnuSec = benchrun::seconds(t);
  std::printf("%d rows on two keys in 64 MB: dsSort1 %.3f s, sort %.3f s\n", kRows, sortSec, gnuSec);
  std::printf("BENCH dsSort1 %.2f Mrows/s vs sort-S64M %.2f Mrows/s\n", kRows / sortSec / 1e6, kRows / gnuSec / 1e6);

  const std::string a = dir + "/a.qdt", b = dir + "/b.qdt", ac = dir + "/a.csv", bc = dir + "/b.csv";
  if (!makeKeyTable(a, ac, 7, "a") || !makeKeyTable(b, bc, 13, "b")) return std::printf("cannot make the data\n"), 1;
  const std::string mergeParams = dir + "/merge.ifo";
  std::ofstream(mergeParams, std::ios::binary)
      << header("Merge") << "入力データ数=2\r\nマージ方法=列\r\nオプション=マージキー列指定\r\nマッチしない行を含む=00\r\n"
      << "キー列=key,key\r\n出力列選択1=11,key,a\r\n出力列選択2=01,b\r\nmax_memory=256\r\ninput_qdt_file1=" << a
      << "\r\ninput_qdt_file2=" << b << "\r\ninput1=key,2,key,2,a,2\r\ninput2=key,2,b,2\r\n";
  double mergeSec = 0;
  dslib::DataSheet* merged = benchrun::call(merge1, dir, mergeParams, {0, 0}, 256, mergeSec);
  if (!merged || merged->row_count() != kRows) return std::printf("the merge failed\n"), 1;
  delete merged;
  t = Clock::now();
  const std::string join = "export LC_ALL=C; sort -S 256M -T '" + dir + "' -t, -k1,1 '" + ac + "' > '" + dir +
                           "/as.csv' && sort -S 256M -T '" + dir + "' -t, -k1,1 '" + bc + "' > '" + dir +
                           "/bs.csv' && join -t, '" + dir + "/as.csv' '" + dir + "/bs.csv' > '" + dir + "/joined.csv'";
  if (std::system(join.c_str()) != 0) return std::printf("sort + join failed\n"), 1;
  const double joinSec = benchrun::seconds(t);
  const int64_t joined = benchrun::lineCount(dir + "/joined.csv");
  std::filesystem::remove_all(dir);
  if (joined != kRows) return std::printf("join gave %lld rows\n", static_cast<long long>(joined)), 1;
  std::printf("two %d-row tables on one key: dsMerge1 %.3f s, sort + join %.3f s\n", kRows, mergeSec, joinSec);
  std::printf("BENCH dsMerge1 %.2f Mrows/s vs sort+join %.2f Mrows/s\n", kRows / mergeSec / 1e6,
              kRows / joinSec / 1e6);
  return 0;
}
