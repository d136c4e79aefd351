// Filters 10 million rows with a numeric condition through the script
// engine's sel and compares the rows per second with awk doing the same
// filter on the same data as comma-separated text, in the same run.
//   1. the whole script: read the binary data-sheet file, sel, write the
//      kept rows to a binary data-sheet file (awk reads the text file and
//      writes the kept lines);
//   2. sel alone on a table already in a data sheet: a limit, not a race
//      (no file is read or written, and awk has no such step); its figure
//      shows what the script's reading and writing cost around sel.
// The script's kept rows are compared with awk's lines (id and x of every
// row) before the figures print; the program fails on a difference or when
// the whole script is behind awk.
#include <chrono>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/ScratchFolder.h"
#include "outside/norvex/Engine.h"
#include "outside/norvex/Interpreter.h"
#include "outside/norvex/Parser.h"
#include "outside/norvex/TableFiles.h"
#include "bench/FilterTable.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 10000000;
constexpr int64_t kBudgetMb = 2000;

double seconds(Clock::time_point from) { return std::chrono::duration<double>(Clock::now() - from).count(); }


double best(int times, auto f) {
  double b = 1e30;
  for (int i = 0; i < times; ++i) {
    auto t = Clock::now();
    if (!f()) return -1;
    b = std::min(b, seconds(t));
  }
  return b;
}

}  // namespace

int main() {
  const std::string dir = (fs::temp_directory_path() / ("norvex_bench." + std::to_string(::getpid()))).string();
  benchscratch::removeAtEnd(dir);
  fs::remove_all(dir);
  fs::create_directories(dir + "/temp/ds");
  ::setenv("ROOTDIR", dir.c_str(), 1);
  const std::string qdt = dir + "/data.qdt", csv = dir + "/data.csv";
  std::printf("making %d rows ...\n", kRows);
  if (!benchdata::makeFilterTable(qdt, csv, kRows, kBudgetMb)) {
    std::printf("cannot make the data\n");
    return 1;
  }

  // awk: the same filter on the text.
  const std::string awk = "awk -F, 'NR>1 && $2>0.5' '" + csv + "' > '" + dir + "/awk.out'";
  double awkSec = best(3, [&] { return std::system(awk.c_str()) == 0; });

  // The whole script through the engine's entry.
  const std::string script = dir + "/filter.txt";
  std::ofstream(script) << "a=read_file(\"" << qdt << "\");\nb=sel(a(\"x\")>0.5,a);\n"
                        << "dump_to_file(b,\"" << dir << "/sel.qdt\");\n";
  double scriptSec = best(3, [&] {
    int16_t flag = 1;
    double budget = kBudgetMb;
    intptr_t argv[3] = {0, 0, 0};
    norvex::exprEval(&flag, &budget, argv, script.c_str(), "", nullptr);
    return flag == 0;
  });

  // sel alone, the table already in its data sheet.
  norvex::Table table = norvex::readBinaryTable(qdt, kBudgetMb);
  norvex::Program selOnly = norvex::parseScript("b=sel(a(\"x\")>0.5,a);");
  int64_t kept = 0;
  double selSec = best(3, [&] {
    norvex::Interpreter in(kBudgetMb, nullptr);
    in.bind("a", table);
    in.run(selOnly, "", "");
    kept = in.take("b").nrow();
    return true;
  });

  // Both kept the same rows: the script's table and awk's lines agree row by
  // row on id and x.
  int64_t awkLines = 0;
  std::string differs;
  {
    std::ifstream in(dir + "/awk.out");
    dslib::DataSheet sel(kBudgetMb);
    if (!sel.read_from_binary_file(dir + "/sel.qdt")) differs = "the script's table cannot be read";
    std::string line;
    while (differs.empty() && std::getline(in, line)) {
      const int r = static_cast<int>(awkLines++);
      char* end = nullptr;
      const long id = std::strtol(line.c_str(), &end, 10);
      const double x = std::strtod(end + 1, nullptr);
      int32_t ourId = -1;
      double ourX = -1;
      if (r >= sel.row_count() || !sel.get_int_cell(r, 0, &ourId) || !sel.get_real_cell(r, 1, &ourX) || ourId != id ||
          ourX != x)
        differs = "row " + std::to_string(r + 1) + " differs from awk's \"" + line + "\"";
    }
    if (differs.empty() && sel.row_count() != awkLines) differs = "the script kept more rows than awk";
  }
  std::printf("kept rows: engine %lld, awk %lld\n", static_cast<long long>(kept), static_cast<long long>(awkLines));
  fs::remove_all(dir);
  if (awkSec <= 0 || scriptSec <= 0 || kept != awkLines || !differs.empty()) {
    std::printf("run failed %s\n", differs.c_str());
    return 1;
  }
  const double awkRate = kRows / awkSec / 1e6;
  std::printf("BENCH script-sel-filter %.2f Mrows/s vs awk %.2f Mrows/s\n", kRows / scriptSec / 1e6, awkRate);
  std::printf("BENCH sel-only-filter %.2f Mrows/s (limit: sel on a table already in memory, no file read or "
              "written; no peer does this step alone)\n",
              kRows / selSec / 1e6);
  return scriptSec <= awkSec ? 0 : 1;
}
