// ScriptPlug's filtering, grouping and column-type exports against a spy
// engine (a Norvex.so that records the script, the names and the input
// sheets it was given): the exact statements each export writes, the names
// bound to the sheets, and the faults that end a run before any script.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>

#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "platform/ProgramFolders.h"
#include "tests/support/ServerEnvironment.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace fs = std::filesystem;
using plugintest::Rows;

namespace {

// Runs the filtering, grouping and colRetype exports and compares the script each one wrote with
// the exact text expected. Each test builds a parameter file and passes it with a sheet to
// PrepExports::call, which clears the old log, fills the argument slots, invokes the export and
// gathers flag, result line, slots and log into a Spied. The engine learns the log path from the
// environment, so SetUp has to come before a run. Since the log is deleted before each call, an
// empty log in Spied means that no script ran.
const std::string kSpyFolder = SPY_ENGINE_DIR;

// Outcome of one export call. It owns the sheets in its first two slots and is handed around by
// unique_ptr, since a copy would delete the same sheets twice.
struct Spied {
  std::string result;   // the run-result line
  int16_t flag = -1;    // intArgs slot 0 (preset to -1)
  intptr_t slots[4] = {};
  std::string log;      // what the spy recorded; "" when no script ran
  std::string script() const {
    const size_t at = log.find("script=\n");
    return at == std::string::npos ? "<none>" : log.substr(at + 8);
  }
  // Returns the value of the first "key=" found in the log, up to the line end. For "counts=1,1"
  // the line end lies 10 past the match, so the length is 10 - 6 - 1 = 3. The search is not tied
  // to a line start, so a key must not turn up earlier in front of another equals sign.
  std::string line(const std::string& key) const {
    const size_t at = log.find(key + "=");
    if (at == std::string::npos) return "<none>";
    return log.substr(at + key.size() + 1, log.find('\n', at) - at - key.size() - 1);
  }
  dslib::DataSheet* out(int i) const { return reinterpret_cast<dslib::DataSheet*>(slots[i]); }
  // Slots an export has set to 0 need no check, because deleting a null pointer does nothing.
  ~Spied() {
    // The export leaves its result sheets (or, after a fault, the input) in the slots.
    for (int i = 0; i < 2; ++i) delete out(i);
  }
};

class PrepExports : public ::testing::Test {
 protected:
  void SetUp() override {
    // The spy's folder takes the place of the command folder, which is how the exports come to
    // load the recording engine.
    platform::setProgramFolders(dslibtest::rootDir(), kSpyFolder);
    testsupport::takeOnServerEnvironment();
    // The spy is a separately loaded library and reads both variables with getenv on each call.
    // Clearing the failure switch here undoes what AFailedScriptLeavesNoResult sets, which would
    // otherwise fail later tests in the same process.
    log = dslibtest::rootDir() + "/spy.log";
    ::setenv("SPY_ENGINE_LOG", log.c_str(), 1);
    ::unsetenv("SPY_ENGINE_FAIL");
  }

  // Calls the export with the sheet in slot 0 and a status object.
  std::unique_ptr<Spied> call(const std::string& name, dslib::DataSheet* input, const std::string& params) {
    // A log left from the previous call would pass for this one's when the export ends before the
    // engine runs.
    fs::remove(log);
    plugintest::RunFiles files(name);
    auto status = files.make();
    auto s = std::make_unique<Spied>();
    // The preset -1 differs from the 0 of a successful run, so a test can tell that the export
    // left the flag alone.
    int16_t intArgs[4] = {-1, 0, 0, 0};
    double dblArgs[4] = {};
    // The raw pointer goes in without an owner. Whatever the slot holds after the call, input or
    // result, is deleted by Spied.
    s->slots[0] = reinterpret_cast<intptr_t>(input);
    plugintest::loadExport("ScriptPlug.so", name)(intArgs, dblArgs, s->slots, params.c_str(), "", status.get());
    s->flag = intArgs[0];
    s->result = files.resultLine();
    if (fs::exists(log)) s->log = dslibtest::readAll(log);
    return s;
  }

  // Makes a new sheet that the caller must own or pass to call(). Type 1 is text, 2 integer and 3
  // real; the fractions in sales let a conversion to integers show.
  static dslib::DataSheet* sales() {
    return plugintest::makeSheet({"id", "name", "sales", "region", "kind"}, {2, 1, 3, 1, 1},
                                 Rows{{"1", "a", "1.5", "east", "x"}, {"2", "b", "2.5", "west", "y"}});
  }

  std::string log;
};

// The condition stands between the $$$ marker lines, so it may span several lines. The tail
// replaces the default entries as a whole, so a caller that wants max_memory too must repeat it.
std::string filterFile(const std::string& condition, const std::vector<std::string>& tail = {"max_memory=20"}) {
  std::vector<std::string> entries = {"定義=", "$$$start", condition, "$$$end"};
  entries.insert(entries.end(), tail.begin(), tail.end());
  return plugintest::writeInfoFile("filter.ifo", "Filtering", entries);
}

}  // namespace

TEST_F(PrepExports, FilteringRunsTheConditionAsWrittenOverTheTable) {
  // The second condition holds a CRLF and indentation, to show that the line break and the blanks
  // inside a condition reach the script.
  for (const std::string cond : {std::string("table(\"sales\")>2"), std::string("table(\"id\")==1 |\r\n  table(\"id\")==2")}) {
    auto s = call("filtering", sales(), filterFile(cond));
    std::string lf = cond;
    lf.erase(std::remove(lf.begin(), lf.end(), '\r'), lf.end());  // the reader's lines end in LF
    EXPECT_EQ(s->script(), "outputName=sel(" + lf + ",table);\n");
    EXPECT_EQ(s->line("names"), "table,outputName");
    EXPECT_EQ(s->line("counts"), "1,1");
    EXPECT_EQ(s->line("input1"), "id:2,name:1,sales:3,region:1,kind:1;rows=2");
    EXPECT_EQ(s->flag, 0);
    EXPECT_EQ(s->result, "filtering,0");
    ASSERT_NE(s->out(0), nullptr);
    // The input has no column of this name, so slot 0 now holds the engine's sheet and not the one
    // passed in.
    EXPECT_EQ(s->out(0)->column_name(0), "spy");
  }
}

TEST_F(PrepExports, AnEmptySlotReadsTheInputFileAndAMismatchRunsNoScript) {
  std::unique_ptr<dslib::DataSheet> sheet(sales());
  sheet->reopen();
  const std::string qdt = dslibtest::rootDir() + "/sales.qdt";
  ASSERT_TRUE(sheet->write_to_binary_file(qdt));
  // With a null slot the sheet comes from input_qdt_file. The spy must see the same columns and
  // row count as when the sheet is passed in memory.
  auto fromFile = call("filtering", nullptr, filterFile("1", {"max_memory=20", "input_qdt_file=" + qdt}));
  EXPECT_EQ(fromFile->line("input1"), "id:2,name:1,sales:3,region:1,kind:1;rows=2");
  EXPECT_EQ(fromFile->result, "filtering,0");

  // The input entry lists column names with their types. In sales() id has type 2, so "id,1"
  // disagrees, and price does not exist at all.
  struct Case {
    const char* what;
    std::string params;
  } cases[] = {
      {"a column of another type", filterFile("1", {"input=id,1"})},
      {"a column the input lacks", filterFile("1", {"input=price,3"})},
      {"no condition", plugintest::writeInfoFile("nocond.ifo", "Filtering", {"max_memory=20"})},
      {"not a parameter file", plugintest::writeFile("garbage.ifo", "3\nid,2\n")},
  };
  for (const auto& c : cases) {
    auto s = call("filtering", sales(), c.params);
    EXPECT_EQ(s->result, "filtering,9900") << c.what;
    EXPECT_EQ(s->log, "") << c.what;
    // The flag still holds its preset, so the fault ended the run before anything was reported
    // through intArgs.
    EXPECT_EQ(s->flag, -1) << c.what;
  }
}

TEST_F(PrepExports, AFailedScriptLeavesNoResult) {
  ::setenv("SPY_ENGINE_FAIL", "1", 1);
  // The spy puts its message into an answer file beside the script. Capturing standard output
  // shows that the export passes that text on.
  testing::internal::CaptureStdout();
  auto s = call("filtering", sales(), filterFile("nosuch"));
  const std::string shown = testing::internal::GetCapturedStdout();
  EXPECT_EQ(s->result, "filtering,1");
  EXPECT_NE(s->flag, 0);
  // The input went in through this slot. It has to be 0 after a failure, or the caller would take
  // the input for a result.
  EXPECT_EQ(s->slots[0], 0);
  EXPECT_NE(shown.find("spy: 実行エラー"), std::string::npos) << shown;
}

TEST_F(PrepExports, GroupingWritesOneLinePerColumnAndTheBind) {
  // A numeric entry has two numbers before its pairs, a categorical one has a single number. In
  // the second case the numbers 5 and 3 stand before four pairs, and all four are written. The
  // bounds -inf and inf become -9e30 and 9e30, while 2.0 and 1e1 keep their spelling. Inside
  // quoted text a quote is doubled and a backslash stays single.
  struct Case {
    const char* what;
    std::vector<std::string> columns;
    std::string script;
  } cases[] = {
      {"one numeric column with one pair",
       {"指定列1=sales,数値,level,1,1,-inf,all"},
       "b1(\"level\")=grouping(a(\"sales\"),{-9e30},{\"all\"});\nb=cbind(a,b1);\n"},
      {"open bounds, numbers as written, a categorical column",
       {"指定列1=sales,数値,level,5,3,-inf,low,2.0,mid,1e1,high,inf,top",
        "指定列2=region,カテゴリ,area,2,east,E,west,W"},
       "b1(\"level\")=grouping(a(\"sales\"),{-9e30,2.0,1e1,9e30},{\"low\",\"mid\",\"high\",\"top\"});\n"
       "b2(\"area\")=grouping(a(\"region\"),{\"east\",\"west\"},{\"E\",\"W\"});\nb=cbind(a,b1,b2);\n"},
      {"quotes, backslashes, semicolons and Japanese stand quoted",
       {"指定列1=reg\"ion,カテゴリ,地\\域;x,2,ea\"st,E\"1,west;),W\\"},
       "b1(\"地\\域;x\")=grouping(a(\"reg\"\"ion\"),{\"ea\"\"st\",\"west;)\"},{\"E\"\"1\",\"W\\\"});\n"
       "b=cbind(a,b1);\n"},
  };
  for (const auto& c : cases) {
    // The count entry is taken from the case's own list, so a new case cannot disagree with it.
    std::vector<std::string> entries = {"指定列数=" + std::to_string(c.columns.size())};
    entries.insert(entries.end(), c.columns.begin(), c.columns.end());
    entries.push_back("max_memory=20");
    auto s = call("grouping", sales(), plugintest::writeInfoFile("group.ifo", "Grouping", entries));
    EXPECT_EQ(s->script(), c.script) << c.what;
    EXPECT_EQ(s->line("names"), "a,b") << c.what;
    EXPECT_EQ(s->result, "grouping,0") << c.what;
    EXPECT_EQ(s->flag, 0) << c.what;
  }
}

TEST_F(PrepExports, GroupingRefusesWhatAScriptTextCannotHold) {
  // Bounds go into the script unquoted, so text that is not a plain decimal number is refused;
  // 1);x=(2 would close the call and begin another statement. The infinities count in lower case,
  // hence -Inf and INF fail here although -inf and inf pass above. The last two cases have a value
  // without its label and no pair at all.
  struct Case {
    std::string column, shown;
  } cases[] = {
      {"sales,数値,level,1,1,-Inf,all", "境界値(-Inf)"},
      {"sales,数値,level,1,1,INF,all", "境界値(INF)"},
      {"sales,数値,level,1,1,1);x=(2,all", "境界値(1);x=(2)"},
      {"sales,数値,level,1,1,0x10,all", "境界値(0x10)"},
      {"region,カテゴリ,area,1,east", "組"},
      {"sales,数値,level,1,1", "組"},
  };
  for (const auto& c : cases) {
    testing::internal::CaptureStdout();
    auto s = call("grouping", sales(),
                  plugintest::writeInfoFile("bad.ifo", "Grouping", {"指定列数=1", "指定列1=" + c.column}));
    const std::string shown = testing::internal::GetCapturedStdout();
    EXPECT_EQ(s->result, "grouping,9900") << c.column;
    EXPECT_EQ(s->log, "") << c.column;
    // The message has to name the entry as well as the offending part, so that a user with many
    // columns can find it.
    EXPECT_NE(shown.find("指定列1: "), std::string::npos) << shown;
    EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
  }
  // The count promises two entries but 指定列2 is absent, which ends the run like a malformed entry.
  auto missing = call("grouping", sales(), plugintest::writeInfoFile("miss.ifo", "Grouping", {"指定列数=2",
                                                                                          "指定列1=sales,数値,l,1,1,0,a"}));
  EXPECT_EQ(missing->result, "grouping,9900");
  EXPECT_EQ(missing->log, "");
}

TEST_F(PrepExports, ColumnTypeUpdateExpandsTheMarkedColumnsOverTheConvertedSheet) {
  // Each entry gives old name, new name, new type and mark. An unmarked column still needs its
  // fourth field, here a blank.
  auto s = call("colRetype", sales(),
                plugintest::writeInfoFile("retype.ifo", "列属性変更",
                                          {"列数=5", "列1=id,番号,文字列, ", "列2=name,名前,文字列,数量化",
                                           "列3=sales,売上,整数, ", "列4=region,地域,文字列, ",
                                           "列5=kind,種類,文字列,数量化", "input_qdt_file=", "max_memory=20",
                                           "input=id,2,name,1,sales,3,region,1,kind,1"}));
  // Columns 2 and 5 carry the mark 数量化, and the script counts columns from 1. The indicators come
  // from a, the sheet before conversion, and are joined to ans, the converted one.
  EXPECT_EQ(s->script(), "b=make_indicator(a(2,5));\nb=cbind(ans,b);\n");
  EXPECT_EQ(s->line("names"), "a,ans,b");
  EXPECT_EQ(s->line("counts"), "2,1");
  // a: the input with its old types; ans: the converted sheet
  EXPECT_EQ(s->line("input1"), "id:2,name:1,sales:3,region:1,kind:1;rows=2");
  // The new names and types show together: id goes from 2 to 1 as text, and sales from 3 to 2 as
  // an integer.
  EXPECT_EQ(s->line("input2"), "番号:1,名前:1,売上:2,地域:1,種類:1;rows=2");
  EXPECT_EQ(s->flag, 0);
  EXPECT_EQ(s->result, "colRetype,0");
  ASSERT_NE(s->out(0), nullptr);
  EXPECT_EQ(s->out(0)->column_name(0), "spy");
  EXPECT_EQ(s->slots[1], 0);  // the converted sheet went to the engine
}

TEST_F(PrepExports, ColumnTypeUpdateWithoutMarksConvertsAloneAndFaultsEndWith9900) {
  auto s = call("colRetype", sales(),
                plugintest::writeInfoFile("plain.ifo", "列属性変更",
                                          {"列数=5", "列1=id,id,実数, ", "列2=name,name,文字列, ",
                                           "列3=sales,sales,整数, ", "列4=region,region,文字列, ",
                                           "列5=kind,k,文字列, ", "max_memory=20"}));
  EXPECT_EQ(s->log, "");     // no script ran
  EXPECT_EQ(s->flag, -1);    // and slot 0 of intArgs was left as it was
  EXPECT_EQ(s->result, "colRetype,0");
  ASSERT_NE(s->out(0), nullptr);
  s->out(0)->reopen();
  // Conversion to integer cuts the fraction off: 1.5 becomes 1 and 2.5 becomes 2. Rounding would
  // have made 1.5 a 2.
  EXPECT_EQ(plugintest::cells(*s->out(0)), (Rows{{"1", "a", "1", "east", "x"}, {"2", "b", "2", "west", "y"}}));
  EXPECT_EQ(s->out(0)->column_type(0), dslib::kRealColumn);
  EXPECT_EQ(s->out(0)->column_name(4), "k");

  // Three and five fields both fail, so an entry must have exactly four. The last case lists six
  // columns against the five of sales().
  struct Case {
    const char* what;
    std::vector<std::string> entries;
  } faults[] = {
      {"no count", {"列1=id,id,実数, "}},
      {"count 0", {"列数=0"}},
      {"a missing entry", {"列数=2", "列1=id,id,実数, "}},
      {"three fields", {"列数=1", "列1=id,id,実数"}},
      {"five fields", {"列数=1", "列1=id,id,実数, ,x"}},
      {"more columns than the input", {"列数=6", "列1=a,a,実数, ", "列2=a,b,実数, ", "列3=a,c,実数, ",
                                       "列4=a,d,実数, ", "列5=a,e,実数, ", "列6=a,f,実数, "}},
  };
  for (const auto& f : faults) {
    auto bad = call("colRetype", sales(), plugintest::writeInfoFile("bad.ifo", "列属性変更", f.entries));
    EXPECT_EQ(bad->result, "colRetype,9900") << f.what;
    EXPECT_EQ(bad->log, "") << f.what;
  }
}
