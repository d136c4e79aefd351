// The text import under rules that need statistics: its cells to the bit
// those of the column rules applied to every cell in memory, and its peak
// memory, in a child process at a small work memory, within the ceiling of
// every table node at 1M and at 4M rows.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "OdbcExec.h"
#include "PluginHarness.h"
#include "ToldImport.h"
#include "bench/BenchRun.h"
#include "bench/MemoryCeiling.h"
#include "dslib/TestRoot.h"
#include "outside/importkit/CleanSheet.h"
#include "outside/importkit/ColumnRules.h"
#include "outside/importkit/CsvImport.h"
#include "outside/importkit/DbImport.h"
#include "outside/importkit/ImportSettings.h"
#include "plugins/dslib/DataSheet.h"
#include "tests/support/PeakInChild.h"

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

ColumnRule ruleOf(const std::string& name, int32_t type, const std::string& text);

using testsupport::ChildRun;

// work() in a child process, its answers in a file named after `tag`.
std::vector<ChildRun> inChild(const std::string& tag, const std::function<std::vector<ChildRun>()>& work) {
  return testsupport::runInChild(plugintest::writeFile(tag + ".answer", ""), work);
}

// The import in a child process: its peak memory during the call, and the
// check of its rows (the count; every 997th row's x, a kept value as
// written, a completed one the mean of the kept values).
ChildRun importInChild(const std::string& param, int rows) {
  return inChild("import" + std::to_string(rows), [&]() -> std::vector<ChildRun> {
    ImportSettings s;
    if (readSettings(param, s) != 0) return {{-1, "the parameter file cannot be read"}};
    benchrun::resetPeakMemory();
    std::unique_ptr<dslib::DataSheet> sheet;
    const int32_t code = importText(s, int64_t{kWorkMemoryMb} << 20, sheet);
    const double peak = benchrun::peakMemoryMb();
    if (code != 0 || !sheet) return {{peak, "the import failed (" + std::to_string(code) + ")"}};
    if (sheet->row_count() != rows) return {{peak, "the sheet has " + std::to_string(sheet->row_count()) + " rows"}};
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
    return {{peak, fault}};
  }).front();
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

// The rules that need every row of a column (a median of whole numbers, a
// text's frequency and the most frequent text, rows dropped) keep the work
// memory in the import and in the cleaning of its sheet: four times the rows
// stay within the same ceiling.  (Gathering every cell first took some 40 MB
// a million rows for these four columns, besides the sheets.)
TEST(ImportMemory, EveryRuleKeepsTheSameCeilingAtOneAndFourMillionRows) {
  const double ceiling = benchrun::ceilingMb(kWorkMemoryMb);
  const int64_t budget = int64_t{kWorkMemoryMb} << 20;
  for (const int rows : {1000000, 4000000}) {
    const std::string csv = dslibtest::rootDir() + "/every" + std::to_string(rows) + ".csv";
    const auto label = [](int r) {
      return r % 50000 == 3 ? std::string("rare") : r % 1001 == 0 ? std::string() : "c" + std::to_string(r % 7);
    };
    {
      std::ofstream out(csv, std::ios::binary);
      out << "id,n,x,label\n";
      for (int r = 0; r < rows; ++r)
        out << r << ',' << (r % 777 == 1 ? "x" : std::to_string(r % 1000)) << ',' << bigX(r) << ',' << label(r) << '\n';
      ASSERT_TRUE(out.good());
    }
    const std::string param = dialogFile("every" + std::to_string(rows) + ".ifo", csv,
                                         {"id,整数,なし,,ユーザ指定,0", "n,整数,標準偏差,3,中央値,0",
                                          "x,実数,ユーザ指定,1e9,除外,0", "label,文字列,出現率,1,最頻値,NA"});
    const std::vector<ChildRun> runs = inChild("every" + std::to_string(rows), [&]() -> std::vector<ChildRun> {
      ImportSettings s;
      if (readSettings(param, s) != 0) return {{-1, "the parameter file cannot be read"}};
      benchrun::resetPeakMemory();
      std::unique_ptr<dslib::DataSheet> sheet;
      const int32_t code = importText(s, budget, sheet);
      ChildRun imported{benchrun::peakMemoryMb(), ""};
      if (code != 0 || !sheet) return {{imported.peakMb, "the import failed (" + std::to_string(code) + ")"}};
      int kept = 0;  // rows whose x is neither missing nor 1e9
      for (int r = 0; r < rows; ++r) kept += r % 1000 != 999 && r % 100000 != 5;
      sheet->reopen();
      if (sheet->row_count() != kept) imported.fault = "the import has " + std::to_string(sheet->row_count()) + " rows";
      for (int r = 0; r < sheet->row_count() && imported.fault.empty(); r += 997) {
        const std::string text = sheet->string_cell(r, 3);
        if (text.size() != 2 || text[0] != 'c') imported.fault = "row " + std::to_string(r) + " has the label " + text;
      }
      // The cleaning of that sheet, a rule of each kind.
      ImportSettings clean;
      clean.layout = Layout::Cleaning;
      for (const auto& [name, type, rule] : {std::tuple{"id", 2, "なし,,最大値,0"}, {"n", 2, "平均偏差,2,中央値,0"},
                                              {"x", 3, "標準偏差,1,除外,0"}, {"label", 1, "ユーザ指定,c3,最頻値,NA"}})
        clean.columns.push_back({name, ruleOf(name, type, rule)});
      benchrun::resetPeakMemory();
      std::unique_ptr<dslib::DataSheet> cleaned;
      const int32_t cleanCode = cleanSheet(clean, *sheet, budget, cleaned);
      ChildRun cleaning{benchrun::peakMemoryMb(), ""};
      if (cleanCode != 0 || !cleaned) cleaning.fault = "the cleaning failed (" + std::to_string(cleanCode) + ")";
      else if (cleaned->row_count() <= 0 || cleaned->row_count() >= kept) cleaning.fault = "the cleaning dropped no row";
      cleaned.reset();
      sheet.reset();
      return {imported, cleaning};
    });
    ASSERT_EQ(runs.size(), 2u) << rows << " rows: " << runs.front().fault;
    const char* what[] = {"the import", "the cleaning"};
    for (size_t i = 0; i < 2; ++i) {
      EXPECT_EQ(runs[i].fault, "") << rows << " rows, " << what[i];
      EXPECT_GT(runs[i].peakMb, 0) << rows << " rows, " << what[i];
      EXPECT_LE(runs[i].peakMb, ceiling) << rows << " rows: " << what[i] << "'s peak above the work memory of "
                                         << kWorkMemoryMb << " MB and its allowance";
      std::printf("%d rows: %s's peak %.1f MB (ceiling %.0f MB)\n", rows, what[i], runs[i].peakMb, ceiling);
    }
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

namespace {

// The first difference of two sheets: row count, types, every cell's bytes
// (a text cell its index in its column's list) and the texts of each list in
// order; "" when none.
std::string firstDifference(dslib::DataSheet& got, dslib::DataSheet& want) {
  if (got.row_count() != want.row_count())
    return std::to_string(got.row_count()) + " rows where " + std::to_string(want.row_count());
  if (got.column_types() != want.column_types() || got.column_names() != want.column_names()) return "the columns";
  const size_t rows = static_cast<size_t>(got.row_count());
  for (int c = 0; c < got.column_count(); ++c) {
    const size_t width = static_cast<size_t>(dslib::cell_width(got.column_type(c)));
    std::vector<char> a(rows * width + 1), b(rows * width + 1);
    if (!got.get_column_values(c, 0, got.row_count(), a.data()) ||
        !want.get_column_values(c, 0, want.row_count(), b.data()))
      return "column " + std::to_string(c) + " cannot be read";
    for (size_t r = 0; r < rows; ++r)
      if (std::memcmp(a.data() + r * width, b.data() + r * width, width) != 0)
        return "column " + got.column_name(c) + ", row " + std::to_string(r);
    if (got.column_type(c) == dslib::kStringColumn &&
        plugintest::stringList(got, c) != plugintest::stringList(want, c))
      return "the texts of column " + got.column_name(c);
  }
  return "";
}

ColumnRule ruleOf(const std::string& name, int32_t type, const std::string& text) {
  ColumnRule rule;
  rule.name = name;
  rule.type = type;
  std::vector<std::string> f;
  size_t at = 0;
  for (size_t comma; (comma = text.find(',', at)) != std::string::npos; at = comma + 1) f.push_back(text.substr(at, comma - at));
  f.push_back(text.substr(at));
  EXPECT_EQ(f.size(), 4u) << text;
  f.resize(4);
  EXPECT_TRUE(detectionOf(f[0], rule.detection)) << text;
  EXPECT_TRUE(completionOf(f[2], rule.completion)) << text;
  rule.criterion = f[1];
  rule.userValue = f[3];
  return rule;
}

// A rule for each column of the fixtures, and the rules of its other
// columns beside it: each needs statistics, one drops rows.
struct RuleCase {
  int column;  // 0 n (integer), 1 x (real), 2 t (text)
  std::string rule;
};
const char* const kNames[] = {"n", "x", "t"};
const int32_t kTypes[] = {2, 3, 1};
const char* const kBeside[] = {"標準偏差,1,中央値,0", "なし,,除外,0", "出現率,5,最頻値,NA"};
const RuleCase kCases[] = {
    {0, "なし,,中央値,0"},       {0, "標準偏差,1,中央値,0"},   {0, "平均偏差,0.5,平均値,0"},
    {0, "ユーザ指定,4,最大値,0"}, {0, "なし,,最小値,0"},        {0, "ユーザ指定,-6,除外,0"},
    {0, "標準偏差,0,中央値,0"},   {0, "なし,,ユーザ指定,7"},     {1, "なし,,中央値,0"},
    {1, "平均偏差,1,中央値,0"},   {1, "標準偏差,2,除外,0"},      {1, "ユーザ指定,0,中央値,0"},
    {2, "出現率,5,最頻値,NA"},    {2, "出現率,30,最頻値,NA"},    {2, "ユーザ指定,c,最頻値,NA"},
    {2, "なし,,除外,NA"},         {2, "ユーザ指定,a,ユーザ指定,zz"}, {2, "出現率,1,除外,NA"},
    {2, "なし,,最頻値,NA"}};

std::vector<ColumnRule> rulesOf(const RuleCase& c) {
  std::vector<ColumnRule> rules;
  for (int k = 0; k < 3; ++k) rules.push_back(ruleOf(kNames[k], kTypes[k], k == c.column ? c.rule : kBeside[k]));
  return rules;
}

// The cells of the text fixture's row r: whole numbers with empty,
// unreadable, fractional and too large ones; reals with an empty and an
// unreadable cell, -0 and 0, repeats and values far out; texts where "b"
// and "a" are as frequent ("b" met first), with empty and rare ones.
std::vector<std::string> textRow(int r) {
  std::string n = std::to_string(r % 13 - 6);
  if (r % 17 == 3) n = "";
  else if (r % 29 == 4) n = "abc";
  else if (r % 31 == 5) n = "2.5";
  else if (r % 37 == 6) n = "99999999999";
  else if (r % 41 == 7) n = "1000";
  std::string x = std::to_string(r % 37) + "." + std::to_string(r * 7919 % 1000);
  if (r % 23 == 1) x = "";
  else if (r % 43 == 2) x = "abc";
  else if (r % 47 == 3) x = "-0";
  else if (r % 53 == 4) x = "0";
  else if (r % 59 == 5) x = "1e6";
  else if (r % 61 == 6) x = "36.999";
  std::string t = r % 4 == 0 ? "b" : r % 4 == 1 ? "a" : r % 8 == 3 ? "a" : r % 8 == 7 ? "b" : "c";
  if (r % 4 == 2 && r % 20 == 2) t = "";
  if (r == 126) t = "rare";
  return {n, x, t};
}

}  // namespace

// Every rule of the text import applied in the sheet gives the sheet the
// rules give when applied to all the cells gathered in memory: every cell to
// the bit, the rows dropped, each text list in the same order.  Both
// layouts, an even and an odd count of rows (a median's two middle cells or
// one) and a file of no rows.
TEST(ImportMemory, EveryRuleOfTheImportGivesTheGatheredSheet) {
  for (const int rows : {400, 401, 0}) {
    std::string text = "n,x,t\n";
    for (int r = 0; r < rows; ++r) {
      const std::vector<std::string> cells = textRow(r);
      text += cells[0] + "," + cells[1] + "," + cells[2] + "\n";
    }
    const std::string csv = plugintest::writeFile("every.csv", text);
    for (const RuleCase& c : kCases) {
      const std::vector<ColumnRule> rules = rulesOf(c);
      std::vector<std::string> entries;
      for (const ColumnRule& r : rules) {
        const std::string type = r.type == 1 ? "文字列" : r.type == 2 ? "整数" : "実数";
        entries.push_back(r.name + "," + type + "," + (r.name == kNames[c.column] ? c.rule : kBeside[&r - &rules[0]]));
      }
      std::vector<CleanColumn> gathered;
      for (const ColumnRule& r : rules) gathered.emplace_back(r);
      for (int r = 0; r < rows; ++r) {
        const std::vector<std::string> cells = textRow(r);
        for (size_t k = 0; k < 3; ++k) gathered[k].addText(cells[k]);
      }
      std::unique_ptr<dslib::DataSheet> want;
      ASSERT_EQ(buildSheet(gathered, 10000000, want), 0);
      for (const bool quoted : {false, true}) {
        SCOPED_TRACE(std::string(kNames[c.column]) + " " + c.rule + ", " + std::to_string(rows) + " rows" +
                     (quoted ? ", quoted" : ""));
        ImportSettings s;
        ASSERT_EQ(readSettings(dialogFile("every.ifo", csv, entries), s), 0);
        s.quoted = quoted;
        std::unique_ptr<dslib::DataSheet> sheet;
        ASSERT_EQ(importText(s, 10000000, sheet), 0);
        EXPECT_EQ(firstDifference(*sheet, *want), "");
      }
    }
  }
}

// The cleaning of a sheet gives the sheet of its cells gathered in memory
// under every rule, on an input whose text list is in no order of first use
// and holds "a" twice ("a" is the most frequent text only when both count
// as one): its numbers hold NaN, infinities, -0 and the smallest integer.
TEST(ImportMemory, EveryRuleOfTheCleaningGivesTheGatheredSheet) {
  for (const int rows : {400, 401}) {
    dslib::DataSheet input(int64_t{10} << 20);
    ASSERT_TRUE(input.create(3, {"n", "x", "t"}, {2, 3, 1}, 0));
    const int32_t counts[3] = {0, 0, 6};
    input.allocate_strings(counts);
    const char* list[] = {"c", "a", "", "b", "a", "rare"};
    for (int i = 0; i < 6; ++i) ASSERT_TRUE(input.set_column_string(2, i, list[i], std::strlen(list[i]) + 1));
    for (int r = 0; r < rows; ++r) {
      int32_t n = r % 41 == 7 ? INT32_MIN : r % 13 - 6;
      double x = r % 37 + (r * 7919 % 1000) / 1000.0;
      if (r % 23 == 1) x = std::numeric_limits<double>::quiet_NaN();
      else if (r % 29 == 2) x = std::numeric_limits<double>::infinity();
      else if (r % 31 == 3) x = -0.0;
      else if (r % 37 == 4) x = 0.0;
      const int32_t t = r % 4 == 0 ? 3 : r % 4 == 1 ? 1 : r % 4 == 3 ? 4 : r == 126 ? 5 : r % 20 == 2 ? 2 : 0;
      char row[20];
      std::memcpy(row + input.cell_offset(0), &n, 4);
      std::memcpy(row + input.cell_offset(1), &x, 8);
      std::memcpy(row + input.cell_offset(2), &t, 4);
      ASSERT_EQ(input.row_width(), 16);
      ASSERT_TRUE(input.append_row(row));
    }
    ASSERT_TRUE(input.set_row_count(rows));
    ASSERT_TRUE(input.finish());
    for (const RuleCase& c : kCases) {
      SCOPED_TRACE(std::string(kNames[c.column]) + " " + c.rule + ", " + std::to_string(rows) + " rows");
      const std::vector<ColumnRule> rules = rulesOf(c);
      ImportSettings s;
      s.layout = Layout::Cleaning;
      std::vector<CleanColumn> gathered;
      for (const ColumnRule& r : rules) {
        s.columns.push_back({r.name, r});
        gathered.emplace_back(r);
      }
      ASSERT_TRUE(input.reopen());
      for (int r = 0; r < rows; ++r) {
        int32_t n = 0;
        double x = 0;
        ASSERT_TRUE(input.get_int_cell(r, 0, &n) && input.get_real_cell(r, 1, &x));
        gathered[0].addNumber(n);
        gathered[1].addNumber(x);
        gathered[2].addText(input.string_cell(r, 2));
      }
      std::unique_ptr<dslib::DataSheet> want, sheet;
      ASSERT_EQ(buildSheet(gathered, 10000000, want), 0);
      ASSERT_EQ(cleanSheet(s, input, 10000000, sheet), 0);
      EXPECT_EQ(firstDifference(*sheet, *want), "");
    }
  }
}

// ---------------------------------------------------------------- the database-table import

namespace {

// The sheet as text: its columns (name and type), every row (reals to 17
// digits) and each text column's list in order.
std::string dumped(dslib::DataSheet& sheet) {
  std::string out;
  for (int c = 0; c < sheet.column_count(); ++c)
    out += sheet.column_name(c) + ":" + std::to_string(sheet.column_type(c)) + " ";
  out += "\n";
  for (int r = 0; r < sheet.row_count(); ++r) {
    for (int c = 0; c < sheet.column_count(); ++c) {
      std::string cell;
      if (sheet.column_type(c) == dslib::kStringColumn) {
        cell = sheet.string_cell(r, c);
      } else if (double v = 0; sheet.column_type(c) == dslib::kRealColumn && sheet.get_real_cell(r, c, &v)) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", v);
        cell = text;
      } else if (int32_t n = 0; sheet.get_int_cell(r, c, &n)) {
        cell = std::to_string(n);
      }
      out += (c ? "|" : "") + cell;
    }
    out += "\n";
  }
  for (int c = 0; c < sheet.column_count(); ++c) {
    if (sheet.column_type(c) != dslib::kStringColumn) continue;
    out += sheet.column_name(c) + ":";
    for (const std::string& t : plugintest::stringList(sheet, c)) out += " " + t;
    out += "\n";
  }
  return out;
}

// The database-table import's parameter entries for the columns k, v, t
// and late of a table, with a row choice.
std::vector<std::string> tableEntries(const std::string& table, const std::vector<std::string>& rules,
                                      const std::vector<std::string>& choice) {
  std::vector<std::string> e = choice;
  e.insert(e.end(), {"USE_REMARKS=NO", "対象列数=4"});
  const char* names[] = {"k", "v", "t", "late"};
  for (size_t i = 0; i < 4; ++i) e.push_back("対象列名" + std::to_string(i + 1) + "=" + names[i] + "," + rules[i]);
  e.insert(e.end(), {"table_name=" + table, "max_memory=100", "input=k,2,v,3,t,1,late,2", "DB接続文字列=DSN=kbxlite"});
  return e;
}

}  // namespace

// The database-table import gives the sheet and the notes it gave when it
// gathered every cell in memory: names, types, every cell, the texts' order
// and the lines told, under rules with and without statistics, rows dropped,
// NULLs and empty texts, a chosen range of rows, an empty table, and a number
// column taken as text late (its numbers before then as their texts, a
// missing one "NA", and a whole-number column's fraction before then
// missing).
TEST(ImportMemory, TheDatabaseTableImportGivesTheSheetOfItsGatheredCells) {
  testsupport::execOdbc(
      "kbxlite", "", "",
      {"CREATE TABLE mix (k INTEGER, v, t, late)", "CREATE TABLE bare (k INTEGER, v, t, late)",
       "INSERT INTO mix VALUES (1, 1.5, 'a', 1), (2, NULL, 'b', 2.5), (3, 2.5, 'a', NULL), (4, 100, 'a,b', 4), "
       "(5, 3.5, NULL, 5), (6, 2.5, '', '007'), (7, 1.5, 'a', 7), (8, NULL, 'b', NULL), (9, 4.5, 'c', 'x'), "
       "(10, 2.5, 'a', 3.25), (11, 2.5, 'a', 3000000000)"});
  const std::vector<std::string> all{"行選択方法=全件選択"}, second{"行選択方法=先頭から", "件数=5", "オプション=2"},
      first{"行選択方法=先頭から", "件数=5", "オプション=1"}, last{"行選択方法=先頭から", "件数=3", "オプション=9"};
  const std::vector<std::string> plain{"整数,なし,,ユーザ指定,0", "実数,なし,,ユーザ指定,-1", "文字列,なし,,ユーザ指定,NA",
                                       "整数,なし,,ユーザ指定,0"},
      statistics{"整数,標準偏差,1,中央値,0", "実数,標準偏差,1,平均値,0", "文字列,出現率,20,最頻値,NA", "実数,なし,,平均値,0"},
      dropping{"整数,平均偏差,1,最小値,0", "実数,なし,,除外,0", "文字列,ユーザ指定,a,最頻値,NA", "実数,平均偏差,1,最大値,0"};
  struct Case {
    const char* what;
    const char* table;
    std::vector<std::string> rules, choice;
    const char* sheet;
    const char* told;
  };
  const Case cases[] = {
      {"no statistic", "mix", plain, all,
       "k:2 v:3 t:1 late:1 \n"
       "1|1.5|a|1\n"
       "2|-1|b|NA\n"
       "3|2.5|a|NA\n"
       "4|100|a，b|4\n"
       "5|3.5|NA|5\n"
       "6|2.5|NA|007\n"
       "7|1.5|a|7\n"
       "8|-1|b|NA\n"
       "9|4.5|c|x\n"
       "10|2.5|a|3.25\n"
       "11|2.5|a|3000000000\n"
       "t: a b a，b NA c\n"
       "late: 1 NA 4 5 007 7 x 3.25 3000000000\n",
       "テーブル「mix」の2行目ほか1か所：NULLを欠損値「-1」として取り込みました。（列「v」、2個）\n"
       "テーブル「mix」の4行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「t」、1個、例：「a,b」）\n"
       "テーブル「mix」の5行目：NULLを欠損値「NA」として取り込みました。（列「t」、1個）\n"
       "テーブル「mix」の6行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。（列「late」、1個、例：「007」）\n"
       "テーブル「mix」の3行目ほか1か所：NULLを欠損値「0」として取り込みました。（列「late」、2個）\n"},
      {"statistics", "mix", statistics, all,
       "k:2 v:3 t:1 late:1 \n"
       "6|1.5|a|1\n"
       "6|2.625|a|2.5\n"
       "3|2.5|a|NA\n"
       "4|2.625|a|4\n"
       "5|3.5|a|5\n"
       "6|2.5|a|007\n"
       "7|1.5|a|7\n"
       "8|2.625|a|NA\n"
       "9|4.5|a|x\n"
       "6|2.5|a|3.25\n"
       "6|2.5|a|3000000000\n"
       "t: a\n"
       "late: 1 2.5 NA 4 5 007 7 x 3.25 3000000000\n",
       "テーブル「mix」の2行目ほか1か所：NULLを欠損値「平均値」として取り込みました。（列「v」、2個）\n"
       "テーブル「mix」の4行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「t」、1個、例：「a,b」）\n"
       "テーブル「mix」の5行目：NULLを欠損値「最頻値」として取り込みました。（列「t」、1個）\n"
       "テーブル「mix」の6行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。（列「late」、1個、例：「007」）\n"
       "テーブル「mix」の3行目ほか1か所：NULLを欠損値「平均値」として取り込みました。（列「late」、2個）\n"},
      {"rows dropped", "mix", dropping, all,
       "k:2 v:3 t:1 late:1 \n"
       "4|1.5|b|1\n"
       "4|2.5|b|NA\n"
       "4|100|a，b|4\n"
       "5|3.5|b|5\n"
       "6|2.5|b|007\n"
       "7|1.5|b|7\n"
       "4|4.5|c|x\n"
       "4|2.5|b|3.25\n"
       "4|2.5|b|3000000000\n"
       "t: b a，b c\n"
       "late: 1 NA 4 5 007 7 x 3.25 3000000000\n",
       "テーブル「mix」の2行目ほか1か所：NULLを欠損値「除外」として取り込みました。（列「v」、2個）\n"
       "テーブル「mix」の4行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「t」、1個、例：「a,b」）\n"
       "テーブル「mix」の5行目：NULLを欠損値「最頻値」として取り込みました。（列「t」、1個）\n"
       "テーブル「mix」の6行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。（列「late」、1個、例：「007」）\n"
       "テーブル「mix」の3行目ほか1か所：NULLを欠損値「最大値」として取り込みました。（列「late」、2個）\n"},
      {"rows 2 to 6, the last taken as text", "mix", statistics, second,
       "k:2 v:3 t:1 late:1 \n"
       "4|2.8333333333333335|b|2.5\n"
       "3|2.5|a|NA\n"
       "4|2.8333333333333335|a，b|4\n"
       "5|3.5|b|5\n"
       "4|2.5|b|007\n"
       "t: b a a，b\n"
       "late: 2.5 NA 4 5 007\n",
       "テーブル「mix」の2行目：NULLを欠損値「平均値」として取り込みました。（列「v」、1個）\n"
       "テーブル「mix」の4行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「t」、1個、例：「a,b」）\n"
       "テーブル「mix」の5行目：NULLを欠損値「最頻値」として取り込みました。（列「t」、1個）\n"
       "テーブル「mix」の6行目：数として正確に保てない値があるため、列全体を文字列として取り込みました。（列「late」、1個、例：「007」）\n"
       "テーブル「mix」の3行目：NULLを欠損値「平均値」として取り込みました。（列「late」、1個）\n"},
      {"rows 1 to 5, none taken as text", "mix", dropping, first,
       "k:2 v:3 t:1 late:3 \n"
       "2|1.5|b|4\n"
       "3|2.5|b|4\n"
       "4|100|a，b|4\n"
       "2|3.5|b|4\n"
       "t: b a，b\n",
       "テーブル「mix」の2行目：NULLを欠損値「除外」として取り込みました。（列「v」、1個）\n"
       "テーブル「mix」の4行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「t」、1個、例：「a,b」）\n"
       "テーブル「mix」の5行目：NULLを欠損値「最頻値」として取り込みました。（列「t」、1個）\n"
       "テーブル「mix」の3行目：NULLを欠損値「最大値」として取り込みました。（列「late」、1個）\n"},
      {"rows 1 to 5 without statistics, none taken as text", "mix", plain, first,
       "k:2 v:3 t:1 late:2 \n"
       "1|1.5|a|1\n"
       "2|-1|b|0\n"
       "3|2.5|a|0\n"
       "4|100|a，b|4\n"
       "5|3.5|NA|5\n"
       "t: a b a，b NA\n",
       "テーブル「mix」の2行目：NULLを欠損値「-1」として取り込みました。（列「v」、1個）\n"
       "テーブル「mix」の4行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「t」、1個、例：「a,b」）\n"
       "テーブル「mix」の5行目：NULLを欠損値「NA」として取り込みました。（列「t」、1個）\n"
       "テーブル「mix」の3行目：NULLを欠損値「0」として取り込みました。（列「late」、1個）\n"},
      {"rows 9 to 11, a whole number past 32 bits", "mix", plain, last,
       "k:2 v:3 t:1 late:3 \n"
       "9|4.5|c|0\n"
       "10|2.5|a|0\n"
       "11|2.5|a|3000000000\n"
       "t: c a\n",
       ""},
      {"an empty table", "bare", statistics, all,
       "k:2 v:3 t:1 late:3 \n"
       "t:\n",
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const ToldImport imported =
        importEntries("mix", tableEntries(c.table, c.rules, c.choice), "DSN=kbxlite", c.choice.size() > 1);
    ASSERT_EQ(imported.out.code, 0);
    ASSERT_NE(imported.out.sheet, nullptr);
    EXPECT_EQ(dumped(*imported.out.sheet), c.sheet);
    EXPECT_EQ(imported.told, c.told);
  }
}

// The database-table import of a SQLite table under rules that need every
// row (a mean past a deviation, a text's frequency and the most frequent
// text) keeps its work memory: four times the rows stay within the same
// ceiling.  (Gathering every cell first took some 34 MB a million rows for
// these three columns, 150 MB at 4M rows.)  The peak still rises a little
// with the rows until the sheet's window of rows fills its budget.
TEST(ImportMemory, TheDatabaseTableImportKeepsTheSameCeilingAtOneAndFourMillionRows) {
  const double ceiling = benchrun::ceilingMb(kWorkMemoryMb);
  for (const int rows : {1000000, 4000000}) {
    testsupport::execOdbc(
        "kbxlite", "", "",
        {"DROP TABLE IF EXISTS big", "CREATE TABLE big (id INTEGER, x REAL, label TEXT)",
         "WITH RECURSIVE c(r) AS (SELECT 0 UNION ALL SELECT r + 1 FROM c WHERE r < " + std::to_string(rows - 1) +
             ") INSERT INTO big SELECT r, CASE WHEN r % 1000 = 999 THEN NULL WHEN r % 100000 = 5 THEN 1e9 "
             "ELSE r % 1000 + 0.5 END, CASE WHEN r % 50000 = 3 THEN 'rare' WHEN r % 1001 = 0 THEN NULL "
             "ELSE 'c' || (r % 7) END FROM c"});
    const std::string param = plugintest::writeInfoFile(
        "big.ifo", "DatabaseImport",
        {"行選択方法=全件選択", "USE_REMARKS=NO", "対象列数=3", "対象列名1=id,整数,なし,,ユーザ指定,0",
         "対象列名2=x,実数,標準偏差,3,平均値,0", "対象列名3=label,文字列,出現率,1,最頻値,NA", "table_name=big",
         "max_memory=" + std::to_string(kWorkMemoryMb), "input=id,2,x,3,label,1", "DB接続文字列=DSN=kbxlite"});
    const ChildRun run = inChild("table" + std::to_string(rows), [&]() -> std::vector<ChildRun> {
      ImportSettings s;
      if (readSettings(param, s) != 0) return {{-1, "the parameter file cannot be read"}};
      benchrun::resetPeakMemory();
      DbImportOutcome out = importTable(s, "DSN=kbxlite", false, int64_t{kWorkMemoryMb} << 20, nullptr);
      const double peak = benchrun::peakMemoryMb();
      if (out.code != 0 || !out.sheet) return {{peak, "the import failed (" + std::to_string(out.code) + ")"}};
      dslib::DataSheet& sheet = *out.sheet;
      if (sheet.row_count() != rows) return {{peak, "the sheet has " + std::to_string(sheet.row_count()) + " rows"}};
      double sum = 0;
      int64_t kept = 0;
      for (int r = 0; r < rows; ++r)
        if (r % 1000 != 999 && r % 100000 != 5) sum += r % 1000 + 0.5, ++kept;
      const double mean = sum / static_cast<double>(kept);
      sheet.reopen();
      std::string fault;
      for (int r = 0; r < rows && fault.empty(); r += 997) {
        int32_t id = -1;
        double x = 0;
        const double want = r % 1000 == 999 || r % 100000 == 5 ? mean : r % 1000 + 0.5;
        const bool labelled = r % 1001 != 0 && r % 50000 != 3;
        if (!sheet.get_int_cell(r, 0, &id) || !sheet.get_real_cell(r, 1, &x) || id != r || x != want ||
            (labelled && sheet.string_cell(r, 2) != "c" + std::to_string(r % 7)))
          fault = "row " + std::to_string(r) + " differs";
      }
      out.sheet.reset();  // its row store's files go with it
      return {{peak, fault}};
    }).front();
    testsupport::execOdbc("kbxlite", "", "", {"DROP TABLE big"});
    EXPECT_EQ(run.fault, "") << rows << " rows";
    EXPECT_GT(run.peakMb, 0) << rows << " rows";
    EXPECT_LE(run.peakMb, ceiling) << rows << " rows: the import's peak above the work memory of " << kWorkMemoryMb
                                   << " MB and its allowance";
    std::printf("%d rows: the database-table import's peak %.1f MB (ceiling %.0f MB)\n", rows, run.peakMb, ceiling);
  }
}
