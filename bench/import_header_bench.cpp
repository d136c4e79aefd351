// The header step of a CSV import when one name repeats: the first record of
// a 5 MB one-line file of "xxxxxxx" 655,000 times read and named as the
// import names columns (each repeat taking its "_<n>" suffix), and a file of
// 20,000 columns all named "x" with ten rows imported by the import library
// as the import dialog runs it (every column listed in its parameter file).
// Limit lines: no other program names columns this way.  Each step must end
// within a few seconds (a budget, said on the line); the names must be
// unique and the sheet whole, or the program fails.
#include <cstdio>
#include <fstream>
#include <set>
#include <string>

#include "bench/BenchRun.h"
#include "platform/CsvText.h"
#include "platform/ImportNotes.h"

namespace {

constexpr double kBudgetSeconds = 3;

// The header of the file named as the import names it; the seconds taken.
std::vector<std::string> headerNames(const std::string& csv, double& taken) {
  const auto t = benchrun::Clock::now();
  platform::CsvReader reader(csv, ',', true);
  platform::CsvRecord record;
  reader.next(record);
  std::vector<std::string> names = platform::importNames(record.fields, nullptr);
  taken = benchrun::seconds(t);
  return names;
}

bool unique(const std::vector<std::string>& names) {
  return std::set<std::string>(names.begin(), names.end()).size() == names.size();
}

}  // namespace

int main(int, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  const std::string dir = benchrun::scratchRoot("kbx-import-header-bench");
  int failed = 0;

  // ---- 655,000 repeats of one name on one line (5 MB)
  const std::string wide = dir + "/wide.csv";
  {
    std::ofstream out(wide, std::ios::binary);
    for (int c = 0; c < 655000; ++c) out << (c ? "," : "") << "xxxxxxx";
    out << "\n";
  }
  double best = 1e30, taken = 0;
  std::vector<std::string> names;
  for (int round = 0; round < 3; ++round) {
    names = headerNames(wide, taken);
    best = std::min(best, taken);
  }
  if (names.size() != 655000 || !unique(names)) return std::printf("the names are wrong (%zu)\n", names.size()), 1;
  std::printf("BENCH import-header-names-655k %.3f s (limit: the header step of a one-line 5 MB file of one name "
              "repeated, read and named; budget %.0f s)\n",
              best, kBudgetSeconds);
  if (best > kBudgetSeconds) failed = std::printf("over budget\n");

  // ---- 20,000 columns named "x", ten rows, through the import library
  constexpr int kColumns = 20000, kRows = 10;
  const std::string csv = dir + "/x.csv";
  {
    std::ofstream out(csv, std::ios::binary);
    for (int c = 0; c < kColumns; ++c) out << (c ? "," : "") << "x";
    out << "\n";
    for (int r = 0; r < kRows; ++r) {
      for (int c = 0; c < kColumns; ++c) out << (c ? "," : "") << r;
      out << "\n";
    }
  }
  names = headerNames(csv, taken);
  if (!unique(names)) return std::printf("the names are not unique\n"), 1;
  const std::string params = dir + "/import.ifo";
  {
    std::ofstream p(params, std::ios::binary);
    p << "##DataImport\r\nfunction=Not Defined\r\nkey=0\r\nicon_name=Not Defined\r\nmemo=Not Defined\r\n"
      << "区切り文字=カンマ\r\n行選択方法=全件選択\r\n先頭行を列名として使う=YES\r\n対象列数=" << kColumns << "\r\n";
    for (int c = 0; c < kColumns; ++c)
      p << "対象列名" << c + 1 << "=" << names[c] << ",整数,なし,,ユーザ指定,0\r\n";
    p << "input_file=" << csv << "\r\ninput_org_file=" << csv << "\r\nmax_memory=500\r\ninput=";
    for (int c = 0; c < kColumns; ++c) p << (c ? "," : "") << names[c] << ",2";
    p << "\r\n";
  }
  PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, "ImportKit", "import");
  if (!fn) return 1;
  double importSec = 1e30;
  for (int round = 0; round < 2; ++round) {
    double t = 0;
    dslib::DataSheet* sheet = benchrun::call(fn, dir, params, {0}, 500, t);
    if (!sheet) return 1;
    const bool whole = sheet->row_count() == kRows && sheet->column_count() == kColumns &&
                       sheet->column_name(kColumns - 1) == names.back();
    delete sheet;
    if (!whole) return std::printf("the sheet is not whole\n"), 1;
    importSec = std::min(importSec, t);
  }
  std::printf("BENCH import-header-names-20k %.3f s, import %.3f s (limit: 20,000 columns all named \"x\", ten rows; "
              "the header step, and the import library's run from its parameter file to the sheet; budget %.0f s "
              "each)\n",
              taken, importSec, kBudgetSeconds);
  if (taken > kBudgetSeconds || importSec > kBudgetSeconds) failed = std::printf("over budget\n");
  return failed ? 1 : 0;
}
