// The text import under rules that need statistics: its cells to the bit
// those of the column rules applied to every cell in memory, and its peak
// memory, in a child process at a small work memory, within the ceiling of
// every table node at 1M and at 4M rows.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "bench/BenchRun.h"
#include "bench/MemoryCeiling.h"
#include "dslib/TestRoot.h"
#include "outside/importkit/ColumnRules.h"
#include "outside/importkit/CsvImport.h"
#include "outside/importkit/ImportSettings.h"
#include "plugins/dslib/DataSheet.h"

using namespace importkit;

namespace {

constexpr int kWorkMemoryMb = 32;

// The import dialog's parameter file for a comma file with a title line.
std::string dialogFile(const std::string& name, const std::string& source, const std::vector<std::string>& columns) {
  std::vector<std::string> e{"区切り文字=カンマ", "行選択方法=全件選択", "先頭行を列名として使う=YES",
                             "対象列数=" + std::to_string(columns.size())};
  for (size_t i = 0; i < columns.size(); ++i) e.push_back("対象列名" + std::to_string(i + 1) + "=" + columns[i]);
  e.push_back("input_file=" + source);
  e.push_back("input_org_file=" + source);
  e.push_back("max_memory=" + std::to_string(kWorkMemoryMb));
  return plugintest::writeInfoFile(name, "DataImport", e);
}

// x of row r as the big file writes it: empty every 1000th row, far out
// every 100,000th, else a value with a fraction.
std::string bigX(int r) {
  if (r % 1000 == 999) return "";
  if (r % 100000 == 5) return "1e9";
  return std::to_string(r % 1000) + ".5";
}

struct ChildRun {
  double peakMb = -1;
  std::string fault;
};

// The import in a child process: its peak memory during the call, and the
// check of its rows (the count; every 997th row's x, a kept value as
// written, a completed one the mean of the kept values).
ChildRun importInChild(const std::string& param, int rows) {
  const std::string answer = plugintest::writeFile("import" + std::to_string(rows) + ".answer", "");
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    std::FILE* out = std::fopen(answer.c_str(), "w");
    if (!out) ::_exit(2);
    auto say = [&](double peak, const std::string& fault) {
      std::fprintf(out, "%.3f\n%s\n", peak, fault.c_str());
      std::fclose(out);
      ::_exit(0);
    };
    ImportSettings s;
    if (readSettings(param, s) != 0) say(-1, "the parameter file cannot be read");
    benchrun::resetPeakMemory();
    std::unique_ptr<dslib::DataSheet> sheet;
    const int32_t code = importText(s, int64_t{kWorkMemoryMb} << 20, sheet);
    const double peak = benchrun::peakMemoryMb();
    if (code != 0 || !sheet) say(peak, "the import failed (" + std::to_string(code) + ")");
    if (sheet->row_count() != rows) say(peak, "the sheet has " + std::to_string(sheet->row_count()) + " rows");
    double sum = 0;
    int64_t kept = 0;
    for (int r = 0; r < rows; ++r)
      if (r % 1000 != 999 && r % 100000 != 5) sum += r % 1000 + 0.5, ++kept;
    const double mean = sum / static_cast<double>(kept);
    sheet->reopen();
    std::string fault;
    for (int r = 0; r < rows && fault.empty(); r += 997) {
      int32_t id = -1;
      double x = 0;
      const double want = r % 1000 == 999 || r % 100000 == 5 ? mean : r % 1000 + 0.5;
      if (!sheet->get_int_cell(r, 0, &id) || !sheet->get_real_cell(r, 1, &x) || id != r || x != want ||
          sheet->string_cell(r, 2) != "c" + std::to_string(r % 7))
        fault = "row " + std::to_string(r) + " differs";
    }
    sheet.reset();  // its row store's files go with it
    say(peak, fault);
  }
  ChildRun run;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.fault = "the child did not end well";
    return run;
  }
  std::ifstream in(answer);
  std::string peak;
  std::getline(in, peak);
  std::getline(in, run.fault);
  run.peakMb = std::strtod(peak.c_str(), nullptr);
  return run;
}

}  // namespace

// A real column whose rule needs its mean and deviation is completed in the
// sheet, which keeps its work memory: four times the rows stay within the
// same ceiling.  (Gathering every cell first took some 25 MB a million rows
// for these three columns, besides the sheet.)
TEST(ImportMemory, TheSameCeilingAtOneAndFourMillionRows) {
  const double ceiling = benchrun::ceilingMb(kWorkMemoryMb);
  for (const int rows : {1000000, 4000000}) {
    const std::string csv = dslibtest::rootDir() + "/big" + std::to_string(rows) + ".csv";
    {
      std::ofstream out(csv, std::ios::binary);
      out << "id,x,label\n";
      for (int r = 0; r < rows; ++r) out << r << ',' << bigX(r) << ",c" << r % 7 << '\n';
      ASSERT_TRUE(out.good());
    }
    const std::string param = dialogFile("big" + std::to_string(rows) + ".ifo", csv,
                                         {"id,整数,なし,,ユーザ指定,0", "x,実数,標準偏差,3,平均値,0",
                                          "label,文字列,なし,,ユーザ指定,NA"});
    const ChildRun run = importInChild(param, rows);
    EXPECT_EQ(run.fault, "") << rows << " rows";
    EXPECT_GT(run.peakMb, 0) << rows << " rows";
    EXPECT_LE(run.peakMb, ceiling) << rows << " rows: the import's peak above the work memory of " << kWorkMemoryMb
                                   << " MB and its allowance";
    std::printf("%d rows: the import's peak %.1f MB (ceiling %.0f MB)\n", rows, run.peakMb, ceiling);
    std::remove(csv.c_str());
  }
}

// Every rule a real column completes in the sheet gives the cells the rules
// give when applied to all the cells gathered in memory, to the bit: sums
// over the same cells in the same order.  The cells: fractions whose sums
// round, dense enough that a limit off by a little moves a cell across it,
// an empty and an unreadable cell, -0 and 0, repeats of the largest and
// smallest, and values far out.
TEST(ImportMemory, RulesCompletedInTheSheetMatchTheGatheredOnesToTheBit) {
  std::vector<std::string> cells;
  for (int r = 0; r < 5000; ++r) cells.push_back(std::to_string(r % 37) + "." + std::to_string(r * 7919 % 1000));
  for (const char* odd : {"", "abc", "-0", "0", "400", "-350", "36.999", "400", "", "2.5"}) cells.push_back(odd);
  // A second column keeps a line of an empty cell from being a blank line.
  std::string text = "x,k\n";
  for (const std::string& c : cells) text += c + ",1\n";
  const std::string csv = plugintest::writeFile("rules.csv", text);
  const std::vector<std::string> rules{
      "標準偏差,2,平均値,0", "標準偏差,0.5,最大値,0", "平均偏差,1,最小値,0", "平均偏差,1.5,ユーザ指定,-7.25",
      "ユーザ指定,2.5,平均値,0", "ユーザ指定,2.5,最大値,0", "なし,,平均値,0", "なし,,最小値,0",
      "標準偏差,0,最大値,0", "標準偏差,0.2,平均値,0", "標準偏差,0.23,最小値,0", "標準偏差,0.31,平均値,0",
      "平均偏差,0.3,平均値,0", "平均偏差,0.37,最大値,0", "平均偏差,0.41,平均値,0"};
  for (const std::string& rule : rules) {
    SCOPED_TRACE(rule);
    ImportSettings s;
    ASSERT_EQ(readSettings(dialogFile("rules.ifo", csv, {"x,実数," + rule}), s), 0);
    std::unique_ptr<dslib::DataSheet> sheet;
    ASSERT_EQ(importText(s, 10000000, sheet), 0);
    CleanColumn gathered(s.columns[0].rule);
    for (const std::string& c : cells) gathered.addText(c);
    std::vector<CleanColumn> columns{gathered};
    applyRules(columns);
    ASSERT_EQ(sheet->row_count(), static_cast<int>(cells.size()));
    // The first row that differs, and how many do.
    std::string first;
    int differing = 0;
    for (int r = 0; r < sheet->row_count(); ++r) {
      double x = 0;
      const double want = columns[0].numbers[static_cast<size_t>(r)];
      ASSERT_TRUE(sheet->get_real_cell(r, 0, &x));
      if (std::memcmp(&x, &want, sizeof x) == 0) continue;
      if (differing++ == 0) first = "row " + std::to_string(r) + ": " + std::to_string(x) + " where " + std::to_string(want);
    }
    EXPECT_EQ(differing, 0) << first;
  }
}
