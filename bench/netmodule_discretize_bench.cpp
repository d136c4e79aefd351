// Discretises 1,000,000 rows of 10 numeric columns into 5 bins each through
// the network module's generated script and the script runner, and compares
// the rows per second with awk binning the same data as comma-separated text
// in the same run (ours from the data-sheet file the module holds, awk from
// the text; best of three each, in turns).  Both write the binned table as
// CSV, which must be the same bytes; a difference or ours behind fails.
#include <algorithm>
#include <chrono>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "bench/ScratchFolder.h"
#include "netmodule/settings/ModuleHome.h"
#include "netmodule/toolbox/modKBXUtil.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 1000000;
constexpr int kColumns = 10;
const char* const kBounds[] = {"0", "20", "40", "60", "80"};

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }

template <class F>
double best(int times, F f) {
  double b = 1e30;
  for (int i = 0; i < times; ++i) {
    const auto t = Clock::now();
    if (!f()) return -1;
    b = std::min(b, seconds(t));
  }
  return b;
}

std::string readAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

}  // namespace

int main() {
  const std::string dir = (fs::temp_directory_path() / ("netmodule_discretize_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
  fs::remove_all(dir);
  fs::create_directories(dir + "/temp/ds");
  cvmodule::setHomePath(dir);
  cvmodule::NodeSystemInfo record;
  record.systemUserRoot = dir;
  record.systemCmd = KBX_CMD_DIR;
  record.systemTemp = dir + "/temp";
  record.max_work_memory = 2000000000;

  std::printf("making %d rows of %d columns ...\n", kRows, kColumns);
  const std::string csv = dir + "/data.csv", qdt = dir + "/data.qdt";
  {
    std::ofstream out(csv, std::ios::binary);
    std::mt19937 rng(7);
    std::uniform_int_distribution<int> cents(0, 9999);
    for (int c = 1; c <= kColumns; ++c) out << "c" << c << (c < kColumns ? "," : "\r\n");
    char cell[16];
    for (int r = 0; r < kRows; ++r)
      for (int c = 1; c <= kColumns; ++c) {
        const int v = cents(rng);
        std::snprintf(cell, sizeof cell, "%d.%02d%s", v / 100, v % 100, c < kColumns ? "," : "\r\n");
        out << cell;
      }
  }
  try {
    cvmodule::modKBXUtil::convertTableFile(record, csv, qdt);
  } catch (const std::exception& e) {
    std::printf("cannot make the data sheet: %s\n", e.what());
    return 1;
  }

  cvmodule::RangeTable ranges;
  for (int c = 1; c <= kColumns; ++c)
    for (int b = 0; b < 5; ++b) ranges.push_back({"c" + std::to_string(c), "00" + std::to_string(b + 1), "0", kBounds[b]});

  const std::string scriptOut = dir + "/script.csv", awkOut = dir + "/awk.csv";
  const std::string awk =
      "awk -F, 'BEGIN{OFS=\",\";ORS=\"\\r\\n\"} {sub(/\\r$/,\"\")} NR==1{print;next} "
      "{for(i=1;i<=NF;i++){v=$i+0; $i=v>=80?\"005\":v>=60?\"004\":v>=40?\"003\":v>=20?\"002\":\"001\"} print}' '" +
      csv + "' > '" + awkOut + "'";
  // Best of three of each, in turns, so that both meet the same spells of a
  // busy machine.
  double scriptSec = 1e30, awkSec = 1e30;
  for (int run = 0; run < 3 && scriptSec > 0 && awkSec > 0; ++run) {
    const double s = best(1, [&] { return cvmodule::modKBXUtil::discretizeTable(qdt, scriptOut, record, ranges); });
    const double a = best(1, [&] { return std::system(awk.c_str()) == 0; });
    scriptSec = s < 0 ? -1 : std::min(scriptSec, s);
    awkSec = a < 0 ? -1 : std::min(awkSec, a);
  }

  const bool same = scriptSec > 0 && awkSec > 0 && readAll(scriptOut) == readAll(awkOut);
  std::printf("binned tables %s\n", same ? "equal" : "DIFFER");
  fs::remove_all(dir);
  if (!same) {
    std::printf("run failed\n");
    return 1;
  }
  std::printf("BENCH netmodule-discretize %.2f Mrows/s vs awk %.2f Mrows/s\n", kRows / scriptSec / 1e6,
              kRows / awkSec / 1e6);
  return scriptSec <= awkSec ? 0 : 1;
}
