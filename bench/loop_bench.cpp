// Joins the numbered step tables of an accumulating module loop (24 steps of
// 100,000 rows: an integer, a real and a text column) with the row
// selector's join, and compares the rate with `cat` of the same tables
// written as comma-separated text.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "outside/rowpick/RowPick.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSteps = 24;
constexpr int kRows = 100000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

bool writeStep(const std::string& qdt, const std::string& csv, int step) {
  dslib::DataSheet s(200);
  s.create(3, {"id", "value", "label"}, {dslib::kIntegerColumn, dslib::kRealColumn, dslib::kStringColumn}, 0);
  s.reset_strings();
  std::ofstream text(csv, std::ios::binary);
  text << "ループ番号,id,value,label\r\n";
  char row[16];
  for (int r = 0; r < kRows; ++r) {
    const int32_t id = r;
    const double v = r * 0.25 + step;
    const std::string label = "cat" + std::to_string((r + step) % 500);
    const int32_t code = s.intern_string(label.c_str(), 2);
    std::memcpy(row, &id, 4);
    std::memcpy(row + 4, &v, 8);
    std::memcpy(row + 12, &code, 4);
    if (!s.append_row(row)) return false;
    text << step << ',' << id << ',' << v << ',' << label << "\r\n";
  }
  s.end_strings();
  if (!s.set_row_count(kRows) || !s.finish()) return false;
  const std::string plain = qdt + ".plain";
  if (!s.write_to_binary_file(plain)) return false;
  const bool ok = rowpick::addRowNumber(plain, qdt, step, 200) == kRows;
  fs::remove(plain);
  return ok;
}

}  // namespace

int main() {
  const std::string dir = (fs::temp_directory_path() / "kbx_loop_bench").string();
  fs::remove_all(dir);
  fs::create_directories(dir + "/temp/ds");
  setenv("ROOTDIR", dir.c_str(), 1);

  std::ofstream list(dir + "/list.tmp", std::ios::binary);
  std::string csvFiles;
  double qdtBytes = 0, csvBytes = 0;
  for (int k = 1; k <= kSteps; ++k) {
    const std::string qdt = dir + "/step" + std::to_string(k) + ".qdt";
    const std::string csv = dir + "/step" + std::to_string(k) + ".csv";
    if (!writeStep(qdt, csv, k)) {
      std::printf("cannot write step %d\n", k);
      return 1;
    }
    list << qdt << "\r\n";
    csvFiles += " '" + csv + "'";
    qdtBytes += static_cast<double>(fs::file_size(qdt));
    csvBytes += static_cast<double>(fs::file_size(csv));
  }
  list.close();

  const std::string joined = dir + "/joined.qdt";
  auto t = Clock::now();
  if (!rowpick::collectResult(dir + "/list.tmp", kSteps * kRows, joined, 200)) {
    std::printf("the join failed\n");
    return 1;
  }
  const double joinSeconds = seconds(t);
  dslib::DataSheet check(200);
  if (!check.read_from_binary_file(joined) || check.row_count() != kSteps * kRows) {
    std::printf("the joined table is wrong\n");
    return 1;
  }

  t = Clock::now();
  if (std::system(("cat" + csvFiles + " > /dev/null").c_str()) != 0) return 1;
  const double catSeconds = seconds(t);

  const double joinRate = qdtBytes / 1e6 / joinSeconds, catRate = csvBytes / 1e6 / catSeconds;
  std::printf("join of %d step tables (%.1f MB of data sheets, %d rows): %.3f s\n", kSteps, qdtBytes / 1e6,
              kSteps * kRows, joinSeconds);
  std::printf("cat of the same tables as text (%.1f MB): %.3f s\n", csvBytes / 1e6, catSeconds);
  std::printf("BENCH loop-join %.0f MB/s vs cat %.0f MB/s\n", joinRate, catRate);
  fs::remove_all(dir);
  return 0;
}
