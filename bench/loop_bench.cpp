// Joins the numbered step tables of an accumulating module loop (24 steps of
// 100,000 rows: an integer, a real and a text column) with the row
// selector's join, and compares the rate with `cat` joining the same tables
// written as comma-separated text into one file.  Before it prints, the
// joined table is compared row by row with cat's output (step, id, value and
// text of every row).  The goal is half of cat's rate: the program fails when
// the join is slower than that or a row differs.
#include <algorithm>
#include <unistd.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "bench/Samples.h"
#include "bench/ScratchFolder.h"
#include "outside/rowpick/RowPick.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kSteps = 24;
constexpr int kRows = 100000;
constexpr int kSamples = 3;
constexpr double kGoal = 0.5;  // of cat's rate

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

// A real as the text file has it.
std::string realText(double v) {
  std::ostringstream s;
  s << v;
  return s.str();
}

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
    text << step << ',' << id << ',' << realText(v) << ',' << label << "\r\n";
  }
  s.end_strings();
  if (!s.set_row_count(kRows) || !s.finish()) return false;
  const std::string plain = qdt + ".plain";
  if (!s.write_to_binary_file(plain)) return false;
  const bool ok = rowpick::addRowNumber(plain, qdt, step, 200) == kRows;
  fs::remove(plain);
  return ok;
}

// The rows of cat's output that are not a file's header line, in order,
// against the joined table's rows as the same text; the first difference.
std::string compareWithCat(const std::string& joined, const std::string& catOut) {
  dslib::DataSheet s(200);
  if (!s.read_from_binary_file(joined)) return "the joined table cannot be read";
  if (s.row_count() != kSteps * kRows)
    return "the joined table has " + std::to_string(s.row_count()) + " rows, not " + std::to_string(kSteps * kRows);
  std::ifstream in(catOut, std::ios::binary);
  std::string line;
  int r = 0;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.rfind("ループ番号,", 0) == 0) continue;
    if (r >= s.row_count()) return "cat's output has more rows than the joined table";
    int32_t step = 0, id = 0;
    double v = 0;
    if (!s.get_int_cell(r, 0, &step) || !s.get_int_cell(r, 1, &id) || !s.get_real_cell(r, 2, &v))
      return "row " + std::to_string(r + 1) + " of the joined table cannot be read";
    const std::string ours = std::to_string(step) + "," + std::to_string(id) + "," + realText(v) + "," + s.string_cell(r, 3);
    if (ours != line) return "row " + std::to_string(r + 1) + ": joined \"" + ours + "\", cat \"" + line + "\"";
    ++r;
  }
  if (r != s.row_count()) return "cat's output has " + std::to_string(r) + " rows";
  return "";
}

}  // namespace

int main() {
  const std::string dir = (fs::temp_directory_path() / ("kbx_loop_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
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

  // Both sides write their one file into the same folder, alternately.
  const std::string joined = dir + "/joined.qdt", catOut = dir + "/joined.csv";
  std::vector<double> joinTimes, catTimes;
  for (int i = 0; i < kSamples; ++i) {
    fs::remove(joined);
    auto t = Clock::now();
    if (!rowpick::collectResult(dir + "/list.tmp", kSteps * kRows, joined, 200)) {
      std::printf("the join failed\n");
      return 1;
    }
    joinTimes.push_back(seconds(t));
    fs::remove(catOut);
    t = Clock::now();
    if (std::system(("cat" + csvFiles + " > '" + catOut + "'").c_str()) != 0) return 1;
    catTimes.push_back(seconds(t));
  }
  if (const std::string diff = compareWithCat(joined, catOut); !diff.empty()) {
    std::printf("the join and cat disagree: %s\n", diff.c_str());
    return 1;
  }
  const double joinSeconds = benchrun::median(joinTimes), catSeconds = benchrun::median(catTimes);
  const double joinRate = qdtBytes / 1e6 / joinSeconds, catRate = csvBytes / 1e6 / catSeconds;
  std::printf("join of %d step tables (%.1f MB of data sheets, %d rows): %.3f s (median of %d)\n", kSteps,
              qdtBytes / 1e6, kSteps * kRows, joinSeconds, kSamples);
  std::printf("cat of the same tables as text (%.1f MB) into one file: %.3f s; every row of both outputs agrees\n",
              csvBytes / 1e6, catSeconds);
  std::printf("BENCH loop-join %.0f MB/s vs cat %.0f MB/s (limit: floor half of cat's rate; cat only joins the "
              "text)\n", joinRate, catRate);
  fs::remove_all(dir);
  if (joinRate < kGoal * catRate) {
    std::printf("the join is below %.1f x cat's rate\n", kGoal);
    return 1;
  }
  return 0;
}
