// The import library: the column rules, its parameter files, the text
// import, the cleaning of a sheet and the database imports on real unixODBC
// (SQLite, and a PostgreSQL server of this test program).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>

#include "LongReals.h"
#include "OdbcExec.h"
#include "OdbcTestSources.h"
#include "PgDates.h"
#include "PluginHarness.h"
#include "ScratchFiles.h"
#include "ToldImport.h"
#include "dslib/TestRoot.h"
#include "outside/importkit/CleanSheet.h"
#include "outside/importkit/ColumnRules.h"
#include "outside/importkit/CsvImport.h"
#include "outside/importkit/DbImport.h"
#include "outside/importkit/ImportSettings.h"
#include "outside/importkit/SheetRows.h"
#include "platform/CRand.h"
#include "platform/ImportNotes.h"
#include "platform/odbc/Odbc.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/dslib/RandomChoice.h"

namespace fs = std::filesystem;
namespace odbc = platform::odbc;
using namespace importkit;
using plugintest::Rows;
using testsupport::PgServer;

namespace {

std::string g_folder;

using testsupport::execOdbc;

int64_t countRows(const std::string& dsn, const std::string& user, const std::string& password,
                  const std::string& table) {
  odbc::Connection db;
  db.connect(dsn, user, password);
  odbc::Statement st(db);
  st.execute("SELECT COUNT(*) FROM " + table);
  return st.fetch() ? st.integer(1).value_or(-1) : -1;
}

std::string tenRows() {
  std::string values;
  for (int i = 1; i <= 10; ++i)
    values += (i > 1 ? ", " : "") + ("(" + std::to_string(i) + ", 'n" + std::to_string(i) + "', " +
                                     (i == 5 ? std::string("NULL") : std::to_string(i * 1.5)) + ")");
  return values;
}

class DatabaseEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    g_folder = testsupport::freshFolder("importkit");
    testsupport::OdbcSources sources(g_folder + "/odbc");
    sources.addSqlite("kbxlite", g_folder + "/lite.sqlite");
    if (PgServer::shared().available()) sources.addPostgres("kbxpg", PgServer::shared());
    sources.write();
    execOdbc("kbxlite", "", "",
         {"CREATE TABLE t (id INTEGER, name VARCHAR(20), x DOUBLE)", "INSERT INTO t VALUES " + tenRows()});
    if (PgServer::shared().available())
      execOdbc("kbxpg", PgServer::user(), PgServer::password(),
           {"CREATE TABLE t (id INTEGER, name VARCHAR(20), x DOUBLE PRECISION)", "INSERT INTO t VALUES " + tenRows()});
  }
};

const auto* const g_env = ::testing::AddGlobalTestEnvironment(new DatabaseEnvironment);

#define REQUIRE_PG() \
  if (!PgServer::shared().available()) GTEST_SKIP() << PgServer::shared().why()

std::string lite() { return "DSN=kbxlite"; }
std::string pg() {
  return std::string("Provider=MSDASQL;DSN=kbxpg;User ID=") + PgServer::user() + ";Password=" + PgServer::password();
}

// ---------------------------------------------------------------- the rules

struct RuleCase {
  const char* what;
  int32_t type;
  std::vector<std::string> cells;
  const char* detection;
  const char* criterion;
  const char* completion;
  const char* user;
  std::vector<std::string> expected;  // the column after the rules; "-" = row dropped
};

std::vector<std::string> applied(const RuleCase& c) {
  ColumnRule rule;
  rule.type = c.type;
  EXPECT_TRUE(detectionOf(c.detection, rule.detection)) << c.what;
  EXPECT_TRUE(completionOf(c.completion, rule.completion)) << c.what;
  rule.criterion = c.criterion;
  rule.userValue = c.user;
  std::vector<CleanColumn> columns{CleanColumn(rule)};
  for (const auto& cell : c.cells) columns[0].addText(cell);
  const auto drop = applyRules(columns);
  std::vector<std::string> out;
  for (size_t i = 0; i < drop.size(); ++i) {
    if (drop[i]) {
      out.push_back("-");
    } else if (c.type == 1) {
      out.push_back(columns[0].texts[columns[0].textIds[i]]);
    } else {
      char buf[32];
      std::snprintf(buf, sizeof buf, "%g", columns[0].numbers[i]);
      out.push_back(buf);
    }
  }
  return out;
}

TEST(ColumnRules, EachDetectionAndCompletion) {
  const std::vector<std::string> spread{"1", "2", "3", "4", "100"};
  const RuleCase cases[] = {
      // 100 lies 78 from the mean 22; the standard deviation is 39.0, the
      // mean absolute deviation 31.2.
      {"std dev 1, mean", 3, spread, "標準偏差", "1", "平均値", "0", {"1", "2", "3", "4", "2.5"}},
      {"std dev 2 keeps all", 3, spread, "標準偏差", "2", "平均値", "0", {"1", "2", "3", "4", "100"}},
      {"mean dev 1, median", 3, spread, "平均偏差", "1", "中央値", "0", {"1", "2", "3", "4", "2.5"}},
      {"mean dev, max", 3, spread, "平均偏差", "1", "最大値", "0", {"1", "2", "3", "4", "4"}},
      {"user value, min", 2, {"5", "-999", "7", "6"}, "ユーザ指定", "-999", "最小値", "0", {"5", "5", "7", "6"}},
      {"user value, drop", 2, {"5", "-999", "7"}, "ユーザ指定", "-999", "除外", "0", {"5", "-", "7"}},
      // Empty and unreadable cells are missing under every detection; an
      // integer column cannot hold 2.5 or a value beyond 32 bits.
      {"unreadable, user", 2, {"1", "x", "", "2.5", "3", "3000000000"}, "なし", "", "ユーザ指定", "-1",
       {"1", "-1", "-1", "-1", "3", "-1"}},
      {"integer mean rounds", 2, {"1", "2", ""}, "なし", "", "平均値", "0", {"1", "2", "2"}},
      {"real keeps fractions", 3, {"1", "2", ""}, "なし", "", "平均値", "0", {"1", "2", "1.5"}},
      {"no unmarked values", 3, {"", "x"}, "なし", "", "平均値", "0", {"0", "0"}},
      // 出現率 30: texts in under 30 % of the five rows.
      {"frequency, mode", 1, {"a", "a", "a", "b", "c"}, "出現率", "30", "最頻値", "NA", {"a", "a", "a", "a", "a"}},
      {"frequency 20 keeps one in five", 1, {"a", "a", "a", "b", "c"}, "出現率", "20", "ユーザ指定", "NA",
       {"a", "a", "a", "b", "c"}},
      {"frequency 100 marks all below all", 1, {"a", "a", "b"}, "出現率", "100", "ユーザ指定", "?",
       {"?", "?", "?"}},
      {"text user value", 1, {"a", "?", ""}, "ユーザ指定", "?", "ユーザ指定", "NA", {"a", "NA", "NA"}},
      {"text drop", 1, {"a", "", "b"}, "なし", "", "除外", "NA", {"a", "-", "b"}},
  };
  for (const auto& c : cases) EXPECT_EQ(applied(c), c.expected) << c.what;
}

TEST(ColumnRules, RulesThatDoNotFitTheirTypeAreRefused) {
  struct Case {
    int32_t type;
    const char *detection, *criterion, *completion, *user;
    bool usable;
  } cases[] = {
      {3, "標準偏差", "3", "平均値", "0", true},     {3, "標準偏差", "", "平均値", "0", false},
      {3, "出現率", "5", "平均値", "0", false},      {3, "なし", "", "最頻値", "0", false},
      {3, "なし", "", "ユーザ指定", "x", false},     {1, "出現率", "100", "最頻値", "NA", true},
      {1, "出現率", "101", "最頻値", "NA", false},   {1, "出現率", "-1", "最頻値", "NA", false},
      {1, "平均偏差", "1", "最頻値", "NA", false},   {1, "なし", "", "平均値", "NA", false},
      {1, "ユーザ指定", "", "最頻値", "NA", false},  {1, "なし", "", "ユーザ指定", "", false},
  };
  for (const auto& c : cases) {
    ColumnRule r;
    r.type = c.type;
    detectionOf(c.detection, r.detection);
    completionOf(c.completion, r.completion);
    r.criterion = c.criterion;
    r.userValue = c.user;
    EXPECT_EQ(ruleIsUsable(r), c.usable) << c.type << c.detection << c.criterion << c.completion << c.user;
  }
}

// ---------------------------------------------------------------- parameter files and text import

// A run whose messages the test reads: the run status writes them into a
// text window that keeps them.
struct ToldRun {
  struct Window : dslib::KbxTextWindow {
    std::string texts;
    Window() {
      setText = [](KbxTextWindow* self, const char* text) { static_cast<Window*>(self)->texts += text; };
    }
  };
  explicit ToldRun(const char* name)
      : files(name),
        status(name, files.status.c_str(), files.result.c_str(), files.stop.c_str(), nullptr,
               static_cast<uint32_t>(address()), static_cast<uint32_t>(static_cast<uint64_t>(address()) >> 32), 100) {}
  uintptr_t address() { return reinterpret_cast<uintptr_t>(static_cast<dslib::KbxTextWindow*>(&window)); }
  Window window;
  const plugintest::RunFiles files;
  dslib::KbxRunStatus status;
};

std::string dataImportFile(const std::string& name, const std::string& source, const std::string& delimiter,
                           bool firstRow, const std::vector<std::string>& columns) {
  std::vector<std::string> e{"区切り文字=" + delimiter, "行選択方法=全件選択",
                             std::string("先頭行を列名として使う=") + (firstRow ? "YES" : "NO"),
                             "対象列数=" + std::to_string(columns.size())};
  for (size_t i = 0; i < columns.size(); ++i) e.push_back("対象列名" + std::to_string(i + 1) + "=" + columns[i]);
  e.push_back("input_file=" + source);
  e.push_back("input_org_file=" + source);
  e.push_back("max_memory=100");
  return plugintest::writeInfoFile(name, "DataImport", e);
}

Rows importRows(const std::string& param, int32_t& code, std::vector<std::string>* names = nullptr) {
  ImportSettings s;
  code = readSettings(param, s);
  if (code) return {};
  std::unique_ptr<dslib::DataSheet> sheet;
  code = importText(s, 10000000, sheet);
  if (code) return {};
  if (names) *names = sheet->column_names();
  return plugintest::cells(*sheet);
}

TEST(ImportText, DialogFileTakesItsColumnsWithTheirRules) {
  const std::string csv = plugintest::writeFile("people.csv", "age,city,note\r\n30,東京,x\r\n\r\n,大阪,y\r\n200,東京,z\r\n41,,w\r\n");
  // The dialog's own example entries, the third column not taken.
  const std::string param =
      dataImportFile("people.ifo", csv, "カンマ", true,
                     {"age,整数,標準偏差,1,平均値,0", "city,文字列,出現率,30,最頻値,NA"});
  ImportSettings s;
  ASSERT_EQ(readSettings(param, s), 0);
  EXPECT_EQ(s.layout, Layout::DataImport);
  ASSERT_EQ(s.columns.size(), 2u);
  EXPECT_EQ(s.columns[0].rule.detection, Detection::StdDev);
  EXPECT_EQ(s.columns[1].rule.completion, Completion::Mode);
  int32_t code = 0;
  std::vector<std::string> names;
  const Rows rows = importRows(param, code, &names);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"age", "city"}));
  // age: the empty cell and 200 (beyond one deviation of the mean 90.3) take
  // the mean of 30 and 41; city: 大阪 (1 of 4 rows) and the empty cell take
  // 東京.
  EXPECT_EQ(rows, (Rows{{"30", "東京"}, {"36", "東京"}, {"36", "東京"}, {"41", "東京"}}));
}

// The dialog's file is read as the drop reads it: quotes removed, a doubled
// quote kept as one, separators and line ends inside quotes part of the
// value; what the sheet cannot hold is changed and told per column.
TEST(ImportText, DialogFileReadsQuotedFieldsAndTellsWhatItChanged) {
  const std::string csv = plugintest::writeFile(
      "quoted.csv", "\"客室\",\"性別\",\"備考\"\n\"a\",\"b \"\"c\"\"\",\"d,e\"\n\"三等\",\"男\",\"二\n行\"\n");
  const std::string param = dataImportFile(
      "quoted.ifo", csv, "カンマ", true,
      {"客室,文字列,なし,,ユーザ指定,NA", "性別,文字列,なし,,ユーザ指定,NA", "備考,文字列,なし,,ユーザ指定,NA"});
  ImportSettings s;
  ASSERT_EQ(readSettings(param, s), 0);
  ToldRun run("import");
  std::unique_ptr<dslib::DataSheet> sheet;
  ASSERT_EQ(importText(s, 10000000, sheet, &run.status), 0);
  EXPECT_EQ(sheet->column_names(), (std::vector<std::string>{"客室", "性別", "備考"}));
  EXPECT_EQ(plugintest::cells(*sheet), (Rows{{"a", "b \"c\"", "d，e"}, {"三等", "男", "二行"}}));
  for (const std::string& line :
       {"ファイル「" + csv + "」の2行目：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「備考」、1個、例：「d,e」）",
        "ファイル「" + csv + "」の3行目：値の中の改行を取り除いて取り込みました。（列「備考」、1個、例：「二↵行」）"})
    EXPECT_NE(run.window.texts.find(line), std::string::npos) << line << "\n" << run.window.texts;
}

// A header of one name 20,000 times, each column taken under the name the
// import gives it: one line tells all the repeats (a line a column held the
// workbench for minutes); a name cleaned and a single repeat each as a rename.
TEST(ImportText, RepeatedNamesAreToldInOneLinePerName) {
  constexpr int kColumns = 20000;
  std::string text;
  for (int c = 0; c < kColumns; ++c) text += c ? ",x" : "x";
  text += ",\"a,b\",y,y\n";
  for (int r = 0; r < 2; ++r) {
    for (int c = 0; c < kColumns; ++c) text += std::to_string(r) + ",";
    text += "1,2,3\n";
  }
  const std::string csv = plugintest::writeFile("x.csv", text);
  std::vector<std::string> entries;
  for (int c = 0; c < kColumns; ++c) entries.push_back((c ? "x_" + std::to_string(c + 1) : "x") + ",整数,なし,,ユーザ指定,0");
  for (const char* name : {"a，b", "y", "y_2"}) entries.push_back(std::string(name) + ",整数,なし,,ユーザ指定,0");
  const std::string param = dataImportFile("x.ifo", csv, "カンマ", true, entries);
  ImportSettings s;
  ASSERT_EQ(readSettings(param, s), 0);
  ToldRun run("import");
  std::unique_ptr<dslib::DataSheet> sheet;
  ASSERT_EQ(importText(s, 100000000, sheet, &run.status), 0);
  ASSERT_EQ(sheet->column_count(), kColumns + 3);
  EXPECT_EQ(sheet->column_name(kColumns - 1), "x_20000");
  const std::string& told = run.window.texts;
  size_t lines = 0;
  for (size_t at = told.find("列名「"); at != std::string::npos; at = told.find("列名「", at + 1)) ++lines;
  EXPECT_EQ(lines, 3u) << told.substr(0, 2000);
  for (const std::string line : {"ファイル「" + csv + "」：列名「x」の重複する19999列を「x_2」～「x_20000」として取り込みました。",
                                 "ファイル「" + csv + "」：列名「a,b」を「a，b」として取り込みました。",
                                 "ファイル「" + csv + "」：列名「y」を「y_2」として取り込みました。"})
    EXPECT_NE(told.find(line), std::string::npos) << line << "\n" << told.substr(0, 2000);
}

// A column the user made a number column completes its texts, R's "Inf",
// numbers beyond a double and non-whole values of an integer column as
// missing values, and says so per column.
TEST(ImportText, TextsInAChosenNumberColumnAreCompletedAndTold) {
  const std::string csv =
      plugintest::writeFile("forced.csv", "x,n\n5.1,1\nInf,2\n4.9,2.5\n1e999,3\n,4\n");
  const std::string param = dataImportFile("forced.ifo", csv, "カンマ", true,
                                           {"x,実数,なし,,ユーザ指定,0.0", "n,整数,なし,,ユーザ指定,0"});
  ImportSettings s;
  ASSERT_EQ(readSettings(param, s), 0);
  ToldRun run("forced");
  std::unique_ptr<dslib::DataSheet> sheet;
  ASSERT_EQ(importText(s, 10000000, sheet, &run.status), 0);
  EXPECT_EQ(plugintest::cells(*sheet), (Rows{{"5.1", "1"}, {"0", "2"}, {"4.9", "0"}, {"0", "3"}, {"0", "4"}}));
  for (const std::string line :
       {"ファイル「" + csv + "」の3行目ほか1か所：列の型の数として読めない値を欠損値として補完しました。（列「x」、2個、例：「Inf」）",
        "ファイル「" + csv + "」の4行目：列の型の数として読めない値を欠損値として補完しました。（列「n」、1個、例：「2.5」）"})
    EXPECT_NE(run.window.texts.find(line), std::string::npos) << line << "\n" << run.window.texts;
}

// A column of whole numbers the user made a real column: the numbers no
// double holds are taken as their nearest doubles and told per column; the
// ones a double holds (2^53, 2^53 + 2, with blanks or zeros in front) and a
// decimal text are not.
TEST(ImportText, WholeNumbersNoDoubleHoldsInAChosenRealColumnAreTold) {
  const std::string csv = plugintest::writeFile(
      "ids.csv", "id,k\n9007199254740993,1\n9007199254740995,2\n9007199254740997,3\n9007199254740992,4\n"
                 " 009007199254740994,5\n9007199254740993.0,6\n-9007199254740993,7\n");
  const std::string param =
      dataImportFile("ids.ifo", csv, "カンマ", true, {"id,実数,なし,,ユーザ指定,0.0", "k,実数,なし,,ユーザ指定,0.0"});
  ImportSettings s;
  ASSERT_EQ(readSettings(param, s), 0);
  ToldRun run("ids");
  std::unique_ptr<dslib::DataSheet> sheet;
  ASSERT_EQ(importText(s, 10000000, sheet, &run.status), 0);
  sheet->reopen();
  std::vector<double> ids(7);
  ASSERT_TRUE(sheet->get_column_values(0, 0, 7, ids.data()));
  EXPECT_EQ(ids, (std::vector<double>{9007199254740992.0, 9007199254740996.0, 9007199254740996.0, 9007199254740992.0,
                                      9007199254740994.0, 9007199254740992.0, -9007199254740992.0}));
  EXPECT_EQ(run.window.texts.find("実数では正確に保てない"), run.window.texts.rfind("実数では正確に保てない"))
      << run.window.texts;
  const std::string line = "ファイル「" + csv + "」の2行目ほか3か所：実数では正確に保てない整数を最も近い実数にして取り込みました。"
                           "（列「id」、4個、例：「9007199254740993」）";
  EXPECT_NE(run.window.texts.find(line), std::string::npos) << run.window.texts;
  for (const auto& [text, loses] : std::vector<std::pair<std::string, bool>>{
           {"9007199254740993", true}, {"+18446744073709551617", true}, {"1" + std::string(400, '0'), true},
           {"9007199254740992", false}, {"18446744073709551616", false}, {"007", false}, {"1.5", false}, {"x", false}})
    EXPECT_EQ(platform::wholeTextLosesDigits(text), loses) << text;
}

// The import dialog's file of a table of reals written with more digits
// than a double needs (numpy's %.18e, %.17g, %.20g, R's 15 digits, a typed
// decimal), its columns real as the dialog guesses them: every double is
// strtod's to the bit.  The whole numbers no number column gives back as
// written stay texts, told per column.
TEST(ImportText, LongRealsAreTheirNearestDoublesAndLongWholeNumbersTextsWithTheirNotes) {
  const testsupport::LongRealTable table = testsupport::longRealTable();
  const std::string csv = plugintest::writeFile("long_reals.csv", testsupport::longRealCsv(table));
  std::vector<std::string> entries;
  for (size_t c = 0; c < table.names.size(); ++c)
    entries.push_back(table.names[c] + (c < table.reals ? ",実数,なし,,ユーザ指定,0.0" : ",文字列,なし,,ユーザ指定,NA"));
  const std::string param = dataImportFile("long_reals.ifo", csv, "カンマ", true, entries);
  ImportSettings s;
  ASSERT_EQ(readSettings(param, s), 0);
  ToldRun run("reals");
  std::unique_ptr<dslib::DataSheet> sheet;
  ASSERT_EQ(importText(s, 10000000, sheet, &run.status), 0);
  EXPECT_EQ(testsupport::longRealFaults(*sheet, table), "");
  for (const std::string& note : testsupport::longRealNotes())
    EXPECT_NE(run.window.texts.find("ファイル「" + csv + "」の" + note), std::string::npos) << note << "\n" << run.window.texts;
  // A column of texts anyway tells no such note.
  EXPECT_EQ(run.window.texts.find("列「typed」"), std::string::npos) << run.window.texts;
}

TEST(ImportText, WithoutTheFirstRowAsNamesColumnsArePositionsAndLineOneIsData) {
  const std::string csv = plugintest::writeFile("plain.txt", "a\tb\tc\n1\t2\t3\n");
  const std::string param =
      dataImportFile("plain.ifo", csv, "タブ", false, {"0,文字列,なし,,ユーザ指定,NA", "2,文字列,なし,,ユーザ指定,NA"});
  int32_t code = 0;
  std::vector<std::string> names;
  const Rows rows = importRows(param, code, &names);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(names, (std::vector<std::string>{"A1", "A3"}));
  EXPECT_EQ(rows, (Rows{{"a", "c"}, {"1", "3"}}));
}

TEST(ImportText, RefusalsOfFileAndEntries) {
  const std::string ragged = plugintest::writeFile("ragged.csv", "a,b\n1,2\n3\n4,5\n");
  const std::string good = plugintest::writeFile("good.csv", "a,b\n1,2\n");
  const std::string unclosed = plugintest::writeFile("unclosed.csv", "a,b\n1,\"2\n3,4\n");
  struct Case {
    const char* what;
    std::string source;
    std::string entry;
    int32_t code;
  } cases[] = {
      {"ragged file", ragged, "a,整数,なし,,ユーザ指定,0", 104},
      {"unclosed quote", unclosed, "a,整数,なし,,ユーザ指定,0", 104},
      {"unknown column", good, "zz,整数,なし,,ユーザ指定,0", 9900},
      {"missing file", g_folder + "/none.csv", "a,整数,なし,,ユーザ指定,0", 103},
      {"rule unfit for type", good, "a,整数,出現率,5,平均値,0", 102},
  };
  for (const auto& c : cases) {
    int32_t code = 0;
    importRows(dataImportFile("refusal.ifo", c.source, "カンマ", true, {c.entry}), code);
    EXPECT_EQ(code, c.code) << c.what;
  }
}

TEST(ImportText, PositionalFileMapsItsCodesToTheSameRules) {
  const std::string csv = plugintest::writeFile("pos.csv", "n,x\n1,1\n,2\n3,3\n4,100\n");
  // n: "なし" / "ユーザ指定" with 0; x: "標準偏差" 1 / "除外" (criterion in the
  // sixth field).
  const std::string param =
      plugintest::writeFile("pos.txt", csv + "\n,\n2\n1,2,5,3,0\n1,3,1,1,0,1\n300\n0\n");
  int32_t code = 0;
  const Rows rows = importRows(param, code);
  ASSERT_EQ(code, 0);
  EXPECT_EQ(rows, (Rows{{"1", "1"}, {"0", "2"}, {"3", "3"}}));

  // Codes that are no whole number of the code range are refused.
  for (const char* codes : {"1,2,1e308,3,0", "1,2,5,-1e10,0", "1,2.5,5,3,0", "1,2,nan,3,0"}) {
    const std::string bad = plugintest::writeFile("posbad.txt", csv + "\n,\n1\n" + codes + "\n300\n0\n");
    importRows(bad, code);
    EXPECT_EQ(code, 102) << codes;
  }
}

// A long text import reports how much of the file it has read, in both
// layouts, through the run status (whose progress also tests the stop file).
TEST(ImportText, ALongImportReportsItsProgressAndStopsOnRequest) {
  std::string text = "n,x\n";
  for (int r = 0; r < 60000; ++r) text += std::to_string(r) + "," + std::to_string(r) + ".5\n";
  const std::string csv = plugintest::writeFile("long.csv", text);
  const std::vector<std::string> entries{"n,整数,なし,,ユーザ指定,-1", "x,実数,なし,,ユーザ指定,0"};
  const std::string positional = plugintest::writeFile("long.txt", csv + "\n,\n2\n1,2,5,3,-1\n1,3,5,3,0\n1\n0\n");
  const std::string statusFile = plugintest::writeFile("long.status", "");
  const std::string stopFile = plugintest::writeFile("long.stop", "0");
  for (const std::string& param : {dataImportFile("long.ifo", csv, "カンマ", true, entries), positional}) {
    SCOPED_TRACE(param);
    ImportSettings s;
    ASSERT_EQ(readSettings(param, s), 0);
    fs::remove(statusFile);
    dslib::KbxRunStatus status("import", statusFile.c_str(), nullptr, stopFile.c_str(), nullptr, 0, 0, 100);
    std::unique_ptr<dslib::DataSheet> sheet;
    ASSERT_EQ(importText(s, 10000000, sheet, &status), 0);
    EXPECT_EQ(sheet->row_count(), 60000);
    EXPECT_GT(status.progress, 1.0);
    EXPECT_LT(status.progress, 100.0);
    EXPECT_TRUE(fs::exists(statusFile)) << "the progress is written for the waiting window";
  }
}

// A file larger than the sheet's memory budget is written row by row into
// the paged sheet: every row comes back, in both layouts, missing cells
// taking the user value.
TEST(ImportText, RowsBeyondTheBudgetAllComeBackInBothLayouts) {
  // 1.6 MB of cells against a budget of 1,000,000 bytes (a smaller figure
  // would be read as megabytes).
  constexpr int kRows = 100000;
  constexpr int64_t kBudget = 1000000;
  std::string plain = "n,x,s\n", quoted = "n,x,s\n";
  for (int r = 0; r < kRows; ++r) {
    const std::string n = r % 1000 == 7 ? "" : std::to_string(r - 50000);
    const std::string x = std::to_string(r) + ".25";
    plain += n + "," + x + ",t" + std::to_string(r % 97) + "\n";
    quoted += n + "," + x + ",\"t" + std::to_string(r % 97) + (r % 5 ? "" : ",\"\"q\"\"") + "\"\n";
  }
  const std::string plainFile = plugintest::writeFile("big.csv", plain);
  const std::string quotedFile = plugintest::writeFile("bigq.csv", quoted);
  const std::vector<std::string> entries{"n,整数,なし,,ユーザ指定,-1", "x,実数,なし,,ユーザ指定,0", "s,文字列,なし,,ユーザ指定,NA"};
  const std::string positional = plugintest::writeFile("bigq.txt", quotedFile + "\n,\n3\n1,2,5,3,-1\n1,3,5,3,0\n1,1,5,3,NA\n1\n0\n");
  for (const std::string& param : {dataImportFile("big.ifo", plainFile, "カンマ", true, entries), positional}) {
    SCOPED_TRACE(param);
    ImportSettings s;
    ASSERT_EQ(readSettings(param, s), 0);
    std::unique_ptr<dslib::DataSheet> sheet;
    ASSERT_EQ(importText(s, kBudget, sheet), 0);
    ASSERT_TRUE(sheet->reopen());
    ASSERT_EQ(sheet->row_count(), kRows);
    EXPECT_FALSE(sheet->all_in_memory());
    bool same = true;
    for (int r = 0; r < kRows && same; ++r) {
      int32_t n = 0;
      double x = 0;
      same = sheet->get_int_cell(r, 0, &n) && n == (r % 1000 == 7 ? -1 : r - 50000) && sheet->get_real_cell(r, 1, &x) &&
             x == r + 0.25;
      const std::string text = "t" + std::to_string(r % 97) + (s.quoted && r % 5 == 0 ? "，\"q\"" : "");
      same = same && sheet->string_cell(r, 2) == text;
      EXPECT_TRUE(same) << r;
    }
  }
}

// ---------------------------------------------------------------- cleaning

TEST(Cleaning, ExportCleansTheInputSheetByName) {
  PluginEntryFn* fn = plugintest::loadExport("ImportKit.so", "cleaning");
  ASSERT_NE(fn, nullptr);
  dslib::DataSheet* input = plugintest::makeSheet({"id", "name", "score"}, {2, 1, 3},
                                                  {{"1", "a", "1"}, {"2", "b", "-1"}, {"3", "a", "5"}, {"4", "", "3"}});
  const std::string param = plugintest::writeInfoFile(
      "clean.ifo", "Cleaning",
      {"行選択方法=全件選択", "対象列数=2", "対象列名1=name,文字列,なし,,最頻値,NA",
       "対象列名2=score,実数,ユーザ指定,-1,除外,0.0", "input_qdt_file=", "max_memory=100", "input=name,1,score,3"});
  auto out = plugintest::call(fn, "cleaning", input, param);
  EXPECT_EQ(out->result, "cleaning,0");
  ASSERT_NE(out->out[0], nullptr);
  EXPECT_EQ(out->out[0]->column_names(), (std::vector<std::string>{"name", "score"}));
  EXPECT_EQ(plugintest::cells(*out->out[0]), (Rows{{"a", "1"}, {"a", "5"}, {"a", "3"}}));
}

TEST(Cleaning, EntryNamingNoInputColumnFails) {
  PluginEntryFn* fn = plugintest::loadExport("ImportKit.so", "cleaning");
  ASSERT_NE(fn, nullptr);
  dslib::DataSheet* input = plugintest::makeSheet({"id"}, {2}, {{"1"}});
  const std::string param = plugintest::writeInfoFile(
      "clean2.ifo", "Cleaning", {"対象列数=1", "対象列名1=zz,整数,なし,,ユーザ指定,0", "max_memory=100"});
  auto out = plugintest::call(fn, "cleaning", input, param);
  EXPECT_EQ(out->result, "cleaning,9900");
  EXPECT_EQ(out->out[0], nullptr);
}

// ---------------------------------------------------------------- database imports

std::string dbFile(const std::string& name, const std::string& choice, const std::string& count,
                   const std::string& option) {
  std::vector<std::string> e{"行選択方法=" + choice};
  if (choice != "全件選択") {
    e.push_back("件数=" + count);
    if (choice == "SQL") {
      e.insert(e.end(), {"SQL=", "$$$start", option, "$$$end"});
    } else {
      e.push_back("オプション=" + option);
    }
  }
  e.insert(e.end(), {"USE_REMARKS=NO", "対象列数=2", "対象列名1=id,整数,なし,,ユーザ指定,0",
                     "対象列名2=x,実数,なし,,平均値,0", "table_name=t", "max_memory=100", "input=id,2,x,3",
                     "DB接続文字列=DSN=kbxlite;User ID=***;Password=***"});
  return plugintest::writeInfoFile(name, "DatabaseImport", e);
}

Rows dbRows(const std::string& param, const std::string& connection, bool withSelection, int32_t& code) {
  ImportSettings s;
  code = readSettings(param, s);
  if (code) return {};
  DbImportOutcome out = importTable(s, connection, withSelection, 10000000, nullptr);
  code = out.code;
  return out.sheet ? plugintest::cells(*out.sheet) : Rows{};
}

std::vector<std::string> ids(const Rows& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r[0]);
  return out;
}

TEST(DatabaseImport, AllRowsAndEachRowSelectionFromSqlite) {
  int32_t code = 0;
  const Rows all = dbRows(dbFile("all.ifo", "全件選択", "", ""), lite(), false, code);
  ASSERT_EQ(code, 0);
  ASSERT_EQ(all.size(), 10u);
  // Row 5's NULL takes the mean of the other nine values.
  EXPECT_EQ(all[4], (std::vector<std::string>{"5", "8.33333"}));

  // The sampling plug-in's draw of 3 of 10 rows with seed 7.
  platform::crtSrand(7);
  const auto chosen = dslib::choose_positions(10, 3, 50.0);
  std::vector<std::string> drawn;
  for (int i = 0; i < 10; ++i)
    if (chosen[i]) drawn.push_back(std::to_string(i + 1));

  struct Case {
    const char *choice, *count, *option;
    std::vector<std::string> ids;
  } cases[] = {
      {"先頭から", "4", "3", {"3", "4", "5", "6"}},
      {"先頭から", "4", "9", {"9", "10"}},
      {"一定間隔", "3", "3", {"1", "4", "7"}},
      {"一定間隔", "9", "4", {"1", "5", "9"}},
      {"ランダム", "3", "7", drawn},
      {"ランダム", "20", "7", {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"}},
      {"SQL", "2", "id > 6", {"7", "8"}},
      {"SQL", "5", "name = 'n2' OR name = 'n3;'", {"2"}},
  };
  for (const auto& c : cases) {
    const Rows rows = dbRows(dbFile("sel.ifo", c.choice, c.count, c.option), lite(), true, code);
    EXPECT_EQ(code, 0) << c.choice << c.option;
    EXPECT_EQ(ids(rows), c.ids) << c.choice << c.option;
  }
  // The same file through db_import takes every row.
  EXPECT_EQ(dbRows(dbFile("sel.ifo", "先頭から", "4", "3"), lite(), false, code).size(), 10u);
}

TEST(DatabaseImport, ExportsRunFromTheCommandFolder) {
  for (const char* name : {"db_import", "dbs_import"}) {
    PluginEntryFn* fn = plugintest::loadExport("ImportKit.so", name);
    ASSERT_NE(fn, nullptr) << name;
  }
  // The call record's connection string reaches the import: an unknown data
  // source is a driver failure with its text after the result line.
  ImportSettings s;
  ASSERT_EQ(readSettings(dbFile("bad.ifo", "全件選択", "", ""), s), 0);
  auto out = importTable(s, "DSN=no-such-source", false, 10000000, nullptr);
  EXPECT_EQ(out.code, 103);
  EXPECT_FALSE(out.diagnostic.empty());
}

TEST(DatabaseImport, WhereTextRunsAsOneStatement) {
  struct Case {
    const char* text;
    bool one;
  } cases[] = {
      {"id > 3", true},
      {"name = 'a;b'", true},
      {"name = 'it''s'", true},
      {"1=1; DROP TABLE t", false},
      {"1=1 -- '\n; DROP TABLE t", false},
      {"1=1 /* ' */; DROP TABLE t", false},
      {"name = E'\\''; DROP TABLE t; SELECT '1'='1", false},
      {"name = $$'$$; DROP TABLE t; SELECT '", false},
      {"name = 'open", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOneStatement(c.text), c.one) << c.text;

  int32_t code = 0;
  dbRows(dbFile("drop.ifo", "SQL", "5", "1=1; DROP TABLE t"), lite(), true, code);
  EXPECT_EQ(code, 102);
  EXPECT_EQ(countRows("kbxlite", "", "", "t"), 10);
}

}  // namespace

ToldImport importTelling(const ImportSettings& s, const std::string& connection, const std::string& run,
                         bool withSelection) {
  struct Window : dslib::KbxTextWindow {
    std::string told;
    Window() {
      setText = [](KbxTextWindow* self, const char* text) { static_cast<Window*>(self)->told += text; };
    }
  } window;
  const plugintest::RunFiles files(run);
  const auto address = reinterpret_cast<uintptr_t>(static_cast<dslib::KbxTextWindow*>(&window));
  dslib::KbxRunStatus status("db_import", files.status.c_str(), files.result.c_str(), files.stop.c_str(), nullptr,
                             static_cast<uint32_t>(address),
                             static_cast<uint32_t>(static_cast<uint64_t>(address) >> 32), 100);
  ToldImport result;
  result.out = importTable(s, connection, withSelection, 10000000, &status);
  result.told = window.told;
  return result;
}

ToldImport importEntries(const std::string& name, const std::vector<std::string>& entries,
                         const std::string& connection, bool withSelection) {
  ImportSettings s;
  const int read = readSettings(plugintest::writeInfoFile(name + ".ifo", "DatabaseImport", entries), s);
  EXPECT_EQ(read, 0) << name;
  if (read != 0) {
    ToldImport none;
    none.out.code = -1;
    return none;
  }
  return importTelling(s, connection, "db_import_" + name, withSelection);
}

namespace {

// A text column's repeated cells go in as the first of them did: changed
// texts (a comma, a line end, CP932 bytes) changed again and told at every
// place, a REAL by its exact text even where a TEXT of SQLite's shorter
// rendering came first, empty and NULL cells missing.  An integer column
// taken as text tells every place of a too long integer, repeated or not.
TEST(DatabaseImport, RepeatedTextsOfASqliteTableGoInAndAreToldLikeTheFirst) {
  execOdbc("kbxlite", "", "",
           {"CREATE TABLE rep (k INTEGER, tv, big)",  // tv and big keep each value's class
            "INSERT INTO rep VALUES (1, 'a,b', '1'), (2, 'x', '9007199254740993'), (3, 'a,b', '9007199254740993'), "
            "(4, CAST(X'82A0' AS TEXT), '1'), (5, CAST(X'82A0' AS TEXT), '1'), (6, 'あ', '1'), (7, '', '1'), "
            "(8, '', '1'), (9, 'line' || char(10) || 'break', '1'), (10, 'line' || char(10) || 'break', '1'), "
            "(11, '0.3', '1'), (12, 0.1 + 0.2, '1'), (13, 0.1 + 0.2, '1'), (14, 5, '1'), (15, '5', '1'), "
            "(16, NULL, '1'), (17, NULL, '1'), (18, 'x', '1')"});
  ToldImport imported = importEntries(
      "rep",
      {"行選択方法=全件選択", "USE_REMARKS=NO", "対象列数=3", "対象列名1=k,整数,なし,,ユーザ指定,0",
       "対象列名2=tv,文字列,なし,,ユーザ指定,NA", "対象列名3=big,整数,なし,,ユーザ指定,0", "table_name=rep",
       "max_memory=100", "input=k,2,tv,1,big,2", "DB接続文字列=DSN=kbxlite"},
      lite());
  DbImportOutcome& out = imported.out;
  ASSERT_EQ(out.code, 0);
  ASSERT_NE(out.sheet, nullptr);
  std::vector<std::string> texts, bigs;
  for (const auto& row : plugintest::cells(*out.sheet)) {
    texts.push_back(row[1]);
    bigs.push_back(row[2]);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"a，b", "x", "a，b", "あ", "あ", "あ", "NA", "NA", "linebreak",
                                             "linebreak", "0.3", "0.30000000000000004", "0.30000000000000004", "5",
                                             "5", "NA", "NA", "x"}));
  std::vector<std::string> expectedBigs(18, "1");
  expectedBigs[1] = expectedBigs[2] = "9007199254740993";
  EXPECT_EQ(bigs, expectedBigs);
  const std::string& told = imported.told;
  for (const char* line : {"テーブル「rep」の1行目ほか1か所：値の中のカンマ（,）を全角の「，」にして取り込みました。（列「tv」、2個、例：「a,b」）",
                           "テーブル「rep」の9行目ほか1か所：値の中の改行を取り除いて取り込みました。（列「tv」、2個",
                           "テーブル「rep」の16行目ほか1か所：NULLを欠損値「NA」として取り込みました。（列「tv」、2個）",
                           "テーブル「rep」の2行目ほか1か所：数として正確に保てない値があるため、列全体を文字列として取り込みました。（列「big」、2個"})
    EXPECT_NE(told.find(line), std::string::npos) << line << "\n" << told;
}

// A NUMERIC is read as every reader reads its text: the double nearest to
// it, however many digits it has; a whole number beyond 2^53 written
// without a point (a NUMERIC of no scale) goes in as text, with the note.
TEST(DatabaseImport, PostgresNumericsAreTheirNearestDoublesButLongWholeNumbers) {
  REQUIRE_PG();
  execOdbc("kbxpg", PgServer::user(), PgServer::password(),
           {"DROP TABLE IF EXISTS num",
            "CREATE TABLE num (k INTEGER, wide NUMERIC(30,10), narrow NUMERIC(10,2), whole NUMERIC(30,0))",
            "INSERT INTO num VALUES (1, 1.5, 1.5, 1), (2, 12345678901234567890.1234567890, 2.25, 9007199254740993), "
            "(3, 9007199254740993, 3, 2)"});
  const ToldImport imported = importEntries(
      "num",
      {"行選択方法=全件選択", "USE_REMARKS=NO", "対象列数=4", "対象列名1=k,整数,なし,,ユーザ指定,0",
       "対象列名2=wide,実数,なし,,ユーザ指定,0", "対象列名3=narrow,実数,なし,,ユーザ指定,0",
       "対象列名4=whole,実数,なし,,ユーザ指定,0", "table_name=num", "max_memory=100",
       "input=k,2,wide,3,narrow,3,whole,3"},
      pg());
  const DbImportOutcome& out = imported.out;
  ASSERT_EQ(out.code, 0);
  ASSERT_NE(out.sheet, nullptr);
  EXPECT_EQ(out.sheet->column_types(), (std::vector<int32_t>{dslib::kIntegerColumn, dslib::kRealColumn,
                                                             dslib::kRealColumn, dslib::kStringColumn}));
  const double wide[] = {1.5, std::strtod("12345678901234567890.1234567890", nullptr),
                         std::strtod("9007199254740993.0000000000", nullptr)};
  for (int r = 0; r < 3; ++r) {
    double v = 0;
    EXPECT_TRUE(out.sheet->get_real_cell(r, 1, &v) && v == wide[r]) << r << ": " << v;
  }
  std::vector<std::string> whole;
  for (const auto& row : plugintest::cells(*out.sheet)) whole.push_back(row[3]);
  // The cell read as a number before the column turned text keeps its value.
  EXPECT_EQ(whole, (std::vector<std::string>{"1", "9007199254740993", "2"}));
  EXPECT_NE(imported.told.find("テーブル「num」の2行目：数として正確に保てない値があるため、列全体を文字列として"
                               "取り込みました。（列「whole」、1個、例：「9007199254740993」）"),
            std::string::npos)
      << imported.told;
  EXPECT_EQ(imported.told.find("列「wide」"), std::string::npos) << imported.told;
  EXPECT_EQ(imported.told.find("列「narrow」"), std::string::npos) << imported.told;
}

// SQLite keeps a number of a NUMERIC or DECIMAL column that no 64-bit
// integer holds as a REAL: it goes in as that double, like every other
// REAL; an INTEGER beyond 2^53 goes in as text, with the note.
TEST(DatabaseImport, ASqliteRealIsItsDoubleAndALongIntegerIsText) {
  execOdbc("kbxlite", "", "",
           {"DROP TABLE IF EXISTS wide",
            "CREATE TABLE wide (k INTEGER, n NUMERIC, d NUMERIC(30,10), s NUMERIC, dd DECIMAL(30,10), id NUMERIC)",
            "INSERT INTO wide VALUES (1, 12345678901234567890, 1.5, 6.02e23, 12345678901234567890.1234567891, 1), "
            "(2, 7, 2.25, 1e19, 0.5, 9007199254740993), "
            "(3, '-98765432109876543210', 0.1, 3, '3.455841920647860221e-01', 3)"});
  const ToldImport imported = importEntries(
      "wide",
      {"行選択方法=全件選択", "USE_REMARKS=NO", "対象列数=6", "対象列名1=k,整数,なし,,ユーザ指定,0",
       "対象列名2=n,実数,なし,,ユーザ指定,0", "対象列名3=d,実数,なし,,ユーザ指定,0",
       "対象列名4=s,実数,なし,,ユーザ指定,0", "対象列名5=dd,実数,なし,,ユーザ指定,0",
       "対象列名6=id,実数,なし,,ユーザ指定,0", "table_name=wide", "max_memory=100", "input=k,2,n,3,d,3,s,3,dd,3,id,3",
       "DB接続文字列=DSN=kbxlite"},
      lite());
  const DbImportOutcome& out = imported.out;
  ASSERT_EQ(out.code, 0);
  ASSERT_NE(out.sheet, nullptr);
  EXPECT_EQ(out.sheet->column_types(),
            (std::vector<int32_t>{dslib::kIntegerColumn, dslib::kRealColumn, dslib::kRealColumn, dslib::kRealColumn,
                                  dslib::kRealColumn, dslib::kStringColumn}));
  // The doubles SQLite holds, which are strtod's of these texts.
  const char* const n[] = {"12345678901234567890", "7", "-98765432109876543210"};
  const char* const dd[] = {"12345678901234567890.1234567891", "0.5", "3.455841920647860221e-01"};
  for (int r = 0; r < 3; ++r) {
    double v = 0, w = 0;
    EXPECT_TRUE(out.sheet->get_real_cell(r, 1, &v) && v == std::strtod(n[r], nullptr)) << r << ": " << v;
    EXPECT_TRUE(out.sheet->get_real_cell(r, 4, &w) && w == std::strtod(dd[r], nullptr)) << r << ": " << w;
  }
  std::vector<std::string> id;
  for (const auto& row : plugintest::cells(*out.sheet)) id.push_back(row[5]);
  EXPECT_EQ(id, (std::vector<std::string>{"1", "9007199254740993", "3"}));
  EXPECT_NE(imported.told.find("テーブル「wide」の2行目：数として正確に保てない値があるため、列全体を文字列として"
                               "取り込みました。（列「id」、1個、例：「9007199254740993」）"),
            std::string::npos)
      << imported.told;
  for (const char* column : {"列「n」", "列「d」", "列「s」", "列「dd」"})
    EXPECT_EQ(imported.told.find(column), std::string::npos) << column << "\n" << imported.told;
}

// A NUL byte would end the text for every later reader: it is dropped and
// told, where it was shown.
TEST(DatabaseImport, ANulByteOfASqliteTextIsDroppedAndTold) {
  execOdbc("kbxlite", "", "", {"CREATE TABLE nul (k INTEGER, t)", "INSERT INTO nul VALUES (1, CAST(X'61006263' AS TEXT)), (2, 'x')"});
  const ToldImport imported = importEntries(
      "nul",
      {"行選択方法=全件選択", "USE_REMARKS=NO", "対象列数=2", "対象列名1=k,整数,なし,,ユーザ指定,0",
       "対象列名2=t,文字列,なし,,ユーザ指定,NA", "table_name=nul", "max_memory=100", "input=k,2,t,1",
       "DB接続文字列=DSN=kbxlite"},
      lite());
  const DbImportOutcome& out = imported.out;
  ASSERT_EQ(out.code, 0);
  ASSERT_NE(out.sheet, nullptr);
  EXPECT_EQ(plugintest::cells(*out.sheet), (Rows{{"1", "abc"}, {"2", "x"}}));
  const std::string line = "テーブル「nul」の1行目：値の中のNUL文字（コード0）を取り除いて取り込みました。（列「t」、1個、例：「a␀bc」）";
  EXPECT_NE(imported.told.find(line), std::string::npos) << imported.told;
}

// A PostgreSQL date or timestamp arrives as the driver gives it where a
// data sheet holds it as a date, else as the server's text, told per column
// (PgDates.h); a NULL stays missing.
TEST(DatabaseImport, PostgresDatesASheetCannotHoldArriveAsTheServersTextAndAreTold) {
  REQUIRE_PG();
  for (const testsupport::PgDateCase& c : testsupport::kPgDateCases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.value);
    execOdbc("kbxpg", PgServer::user(), PgServer::password(),
             {"DROP TABLE IF EXISTS dates", std::string("CREATE TABLE dates (k INTEGER, d ") + c.type + ")",
              std::string("INSERT INTO dates VALUES (1, '") + c.value + "'), (2, '" + c.value + "'), (3, NULL)"});
    const ToldImport imported = importEntries(
        "dates",
        {"行選択方法=全件選択", "USE_REMARKS=NO", "対象列数=2", "対象列名1=k,整数,なし,,ユーザ指定,0",
         "対象列名2=d,文字列,なし,,ユーザ指定,NA", "table_name=dates", "max_memory=100", "input=k,2,d,1"},
        pg());
    ASSERT_EQ(imported.out.code, 0) << imported.out.diagnostic;
    ASSERT_NE(imported.out.sheet, nullptr);
    EXPECT_EQ(plugintest::cells(*imported.out.sheet), (Rows{{"1", c.cell}, {"2", c.cell}, {"3", "NA"}}));
    const std::string told = std::string("テーブル「dates」の1行目ほか1か所：日付として持てない値（紀元前、10000年以降、無限大）") +
                             "をデータベースの表記のまま取り込みました。（列「d」、2個、例：「" + c.cell + "」）";
    EXPECT_EQ(imported.told.find(told) != std::string::npos, c.told) << imported.told;
    EXPECT_EQ(imported.told.find("日付として持てない値") != std::string::npos, c.told) << imported.told;
  }
}

// The user's WHERE compares the table's own dates, though they are read as
// text: "infinity" is later than any year, "-infinity" earlier.
TEST(DatabaseImport, PostgresRowsChosenByTheirDatesArriveAsTheServersText) {
  REQUIRE_PG();
  execOdbc("kbxpg", PgServer::user(), PgServer::password(),
           {"DROP TABLE IF EXISTS chosen", "CREATE TABLE chosen (k INTEGER, d DATE)",
            "INSERT INTO chosen VALUES (1, '-infinity'), (2, '1999-12-31'), (3, '10000-01-01'), (4, 'infinity')"});
  int32_t code = 0;
  const Rows rows = dbRows(
      plugintest::writeInfoFile(
          "chosen.ifo", "DatabaseImport",
          {"行選択方法=SQL", "件数=10", "SQL=", "$$$start", "d > DATE '2000-01-01'", "$$$end", "USE_REMARKS=NO",
           "対象列数=2", "対象列名1=k,整数,なし,,ユーザ指定,0", "対象列名2=d,文字列,なし,,ユーザ指定,NA",
           "table_name=chosen", "max_memory=100", "input=k,2,d,1"}),
      pg(), true, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(rows, (Rows{{"3", "10000-01-01"}, {"4", "infinity"}}));
}

TEST(DatabaseImport, PostgresRefusesASecondStatementAndKeepsTheTable) {
  REQUIRE_PG();
  int32_t code = 0;
  dbRows(dbFile("pgdrop.ifo", "SQL", "5", "1=1; DROP TABLE t"), pg(), true, code);
  EXPECT_EQ(code, 102);
  EXPECT_EQ(countRows("kbxpg", PgServer::user(), PgServer::password(), "t"), 10);
  const Rows rows = dbRows(dbFile("pgsql.ifo", "SQL", "3", "id >= 8"), pg(), true, code);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(ids(rows), (std::vector<std::string>{"8", "9", "10"}));
}

}  // namespace

TEST(SheetRows, EachTextOfAColumnIsStoredOnceAndReadsBackInItsRow) {
  // Texts repeated among few, repeated among more than a column remembers
  // (70,000 distinct), long ones, the empty text, and one with a NUL byte
  // (kept up to it), in two text columns that share some texts.
  const std::string longText(100, 'x');
  const auto texts = [&](int r) {
    std::pair<std::string, std::string> t{"k" + std::to_string(r % 997), "v" + std::to_string(r % 70000)};
    if (r % 11 == 0) t.first = longText + std::to_string(r % 3);
    if (r % 13 == 0) t.second = "";
    if (r % 17 == 0) t.second = std::string("a\0b", 3);
    if (r % 19 == 0) t.second = t.first;
    return t;
  };
  const auto stored = [](const std::string& t) { return t.substr(0, t.find('\0')); };
  const int rows = 150000;
  SheetRows sheet({"a", "n", "b"}, {1, 2, 1}, int64_t{1} << 30);
  std::set<std::string> first, second;
  for (int r = 0; r < rows; ++r) {
    const auto [a, b] = texts(r);
    sheet.text(0, a);
    sheet.integer(1, r);
    sheet.text(2, b);
    ASSERT_TRUE(sheet.endRow()) << r;
    first.insert(stored(a)), second.insert(stored(b));
  }
  std::unique_ptr<dslib::DataSheet> done = sheet.finish();
  ASSERT_TRUE(done);
  EXPECT_EQ(done->string_count(0), static_cast<int>(first.size()));
  EXPECT_EQ(done->string_count(2), static_cast<int>(second.size()));
  for (int r = 0; r < rows; ++r) {
    const auto [a, b] = texts(r);
    ASSERT_EQ(done->string_cell(r, 0), stored(a)) << r;
    ASSERT_EQ(done->string_cell(r, 2), stored(b)) << r;
  }
}
