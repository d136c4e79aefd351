// The sampling export called as the node-run server calls it: the library
// loaded from the command folder, the input sheet in slot 0, the node's
// parameter file and a run-status object.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "plugins/dslib/DataSheet.h"

using dslib::DataSheet;
using namespace plugintest;

namespace {

// Drives the sampling export over small sheets and checks which rows and columns come back, how
// strings are numbered and which result code a failure gives. Most tests write a parameter file
// with params() and pass it to run(), which returns the outcome with the result line and the
// output sheet. The tests near the end call the export directly, because they need the raw
// argument slots, the status files or a null status object. The row methods are tried on plain
// rows first and then on the distinct values of a key column.
int fileNumber = 0;  // every parameter file its own name

PluginEntryFn* samplingExport() {
  // Loaded at the first use and kept, so the tests share one function pointer.
  static PluginEntryFn* fn = loadExport("SamplePlug.so", "sampling");
  return fn;
}

// Seven rows: id (integer), name (string), score (real).
DataSheet* sevenRows() {
  // The id equals the row number, so an id in the output tells which row was taken. The names a
  // and b occur twice, which gives the key tests keys of more than one row.
  return makeSheet({"id", "name", "score"}, {2, 1, 3},
                   {{"0", "a", "0.5"}, {"1", "b", "1.5"}, {"2", "a", "2.5"}, {"3", "c", "3.5"},
                    {"4", "d", "4.5"}, {"5", "b", "5.5"}, {"6", "e", "6.5"}});
}

// A "##Sampling" file as the sampling dialog writes it.
std::string params(const std::string& method, const std::string& count, const std::string& option,
                   const std::string& selected = "score,id", const std::string& keys = "",
                   const std::string& input = "score,3,id,2",
                   const std::string& inputFile = "") {
  // The number matters because some tests build a whole table of cases before running the first.
  // With one shared name, each file would overwrite the one before. The input entry lists column
  // names, each followed by its type code: 1 string, 2 integer, 3 real.
  return writeInfoFile("sampling" + std::to_string(++fileNumber) + ".par", "Sampling",
                       {"サンプリング方法=" + method, "サンプル数=" + count, "オプション=" + option,
                        "選択列名=" + selected, "キー列名=" + keys, "input_qdt_file=" + inputFile,
                        "max_memory=500", "input=" + input});
}

// A null input makes the export read the sheet from the input_qdt_file named in the parameter
// file.
std::unique_ptr<Outcome> run(DataSheet* input, const std::string& paramFile) {
  return call(samplingExport(), "sampling", input, paramFile);
}

std::vector<std::string> column(const Rows& rows, size_t c) {
  std::vector<std::string> values;
  for (const auto& r : rows) values.push_back(r[c]);
  return values;
}

}  // namespace

TEST(Sampling, ExportIsVisible) { ASSERT_NE(samplingExport(), nullptr); }

TEST(Sampling, PercentageFromTheTopKeepsSelectedColumnsInListOrder) {
  // Half of seven rows is 3.5, which gives three rows. The selected list puts score before id, the
  // reverse of the sheet, and leaves name out.
  auto out = run(sevenRows(), params("先頭から", "50%", "0"));
  ASSERT_EQ(out->result, "sampling,0");
  ASSERT_NE(out->out[0], nullptr);
  DataSheet& s = *out->out[0];
  EXPECT_EQ(s.column_names(), (std::vector<std::string>{"score", "id"}));
  EXPECT_EQ(s.column_types(), (std::vector<int32_t>{3, 2}));
  EXPECT_EQ(cells(s), (Rows{{"0.5", "0"}, {"1.5", "1"}, {"2.5", "2"}}));
}

TEST(Sampling, RowMethods) {
  // The count and option stay text, so a case can hold something that is not a number. The option
  // depends on the method: for the fixed interval it is the number of rows skipped, so 2 steps by
  // three and 0 takes each row; for the random method it is the seed; from the top it has no
  // effect, as the case with x shows.
  struct Case {
    const char* method;
    const char* count;
    const char* option;
    std::vector<std::string> ids;
  } cases[] = {
      {"一定間隔", "10", "2", {"0", "3", "6"}},        // every third row
      {"一定間隔", "2", "2", {"0", "3"}},              // stops at the count
      {"一定間隔", "10", "0", {"0", "1", "2", "3", "4", "5", "6"}},
      {"先頭から", "100", "x", {"0", "1", "2", "3", "4", "5", "6"}},  // more than the rows
      {"先頭から", "0", "0", {}},
      {"ランダム", "3", "7", {"0", "2", "5"}},          // the original platform's choice for seed 7
      {"ランダム", "7", "7", {"0", "1", "2", "3", "4", "5", "6"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.method) + " " + c.count + " " + c.option);
    auto out = run(sevenRows(), params(c.method, c.count, c.option, "id,name"));
    ASSERT_EQ(out->result, "sampling,0");
    // Rows come out in sheet order for the random method too, so the lists can be compared
    // directly.
    EXPECT_EQ(column(cells(*out->out[0]), 0), c.ids);
  }
}

TEST(Sampling, SameSeedSameSampleAndStringsOfTakenRowsOnly) {
  std::vector<Rows> samples;
  std::vector<std::vector<std::string>> lists;
  for (int i = 0; i < 2; ++i) {
    auto out = run(sevenRows(), params("ランダム", "3", "7", "name,id", "", "name,1,id,2"));
    ASSERT_EQ(out->result, "sampling,0");
    samples.push_back(cells(*out->out[0]));
    lists.push_back(stringList(*out->out[0], 0));
  }
  EXPECT_EQ(samples[0], samples[1]);
  // Seed 7 takes rows 0, 2 and 5, whose names are a, a and b.
  EXPECT_EQ(samples[0], (Rows{{"a", "0"}, {"a", "2"}, {"b", "5"}}));
  // "c", "d" and "e" occur only in rows not taken; the list is numbered by first use.
  EXPECT_EQ(lists[0], (std::vector<std::string>{"a", "b"}));
  // For another seed only the number of rows is checked, not which rows they are.
  auto other = run(sevenRows(), params("ランダム", "3", "8", "name,id", "", "name,1,id,2"));
  EXPECT_EQ(cells(*other->out[0]).size(), 3u);
}

TEST(Sampling, KeyModeKeepsEveryRowOfChosenKeys) {
  // Keys by first appearance: a (rows 0, 2), b (1, 5), c, d, e.
  auto out = run(sevenRows(), params("先頭から", "2", "0", "id,name", "name", "id,2,name,1"));
  ASSERT_EQ(out->result, "sampling,0");
  EXPECT_EQ(cells(*out->out[0]), (Rows{{"0", "a"}, {"1", "b"}, {"2", "a"}, {"5", "b"}}));

  // Fixed interval over keys: keys 0 and 3 (a and d).
  out = run(sevenRows(), params("一定間隔", "5", "2", "id", "name", "id,2,name,1"));
  ASSERT_EQ(out->result, "sampling,0");
  EXPECT_EQ(column(cells(*out->out[0]), 0), (std::vector<std::string>{"0", "2", "4"}));
  EXPECT_EQ(out->out[0]->column_count(), 1);  // an unselected key column is not output
}

TEST(Sampling, KeyModeWithEveryKeyKeepsStringIndices) {
  auto* in = reversedCodesSheet();
  // There are three keys and the count is three, so no row is dropped. The string list then keeps
  // its input order z, y, x, unlike a partial sample, which numbers strings anew.
  auto out = run(in, params("ランダム", "3", "1", "k,v", "k", "k,1,v,2"));
  ASSERT_EQ(out->result, "sampling,0");
  DataSheet& s = *out->out[0];
  EXPECT_EQ(cells(s), (Rows{{"x", "0"}, {"y", "10"}, {"z", "20"}}));
  EXPECT_EQ(stringList(s, 0), (std::vector<std::string>{"z", "y", "x"}));
  // Starts at a value that is no valid index, so a read that sets nothing cannot pass. The x in
  // the first row is third in the list, hence index 2.
  int32_t code = -1;
  s.get_int_cell(0, 0, &code);
  EXPECT_EQ(code, 2);
}

TEST(Sampling, RealKeyColumnIsKeyedOnAllEightBytes) {
  // 1.0 and 2.0 have the same low four bytes; they are two keys.
  auto* in = makeSheet({"r", "id"}, {3, 2}, {{"1", "0"}, {"2", "1"}, {"1", "2"}});
  // One key is asked for, the 1.0 of rows 0 and 2. If the low four bytes alone were compared, row
  // 1 would join them.
  auto out = run(in, params("先頭から", "1", "0", "id", "r", "r,3,id,2"));
  ASSERT_EQ(out->result, "sampling,0");
  EXPECT_EQ(column(cells(*out->out[0]), 0), (std::vector<std::string>{"0", "2"}));
}

TEST(Sampling, InputFromBinaryFileWhenNoSheetIsGiven) {
  std::unique_ptr<DataSheet> sheet(sevenRows());
  sheet->reopen();
  std::string qdt = dslibtest::rootDir() + "/in.qdt";
  ASSERT_TRUE(sheet->write_to_binary_file(qdt));
  // An option of 1 steps by two and the count of 3 stops before row 6, so rows 0, 2 and 4 are
  // taken. The input list names just one column, yet id can still be selected.
  auto out = run(nullptr, params("一定間隔", "3", "1", "name,id", "", "name,1", qdt));
  ASSERT_EQ(out->result, "sampling,0");
  EXPECT_EQ(cells(*out->out[0]), (Rows{{"a", "0"}, {"a", "2"}, {"d", "4"}}));
}

TEST(Sampling, PositionalParameterFile) {
  // path, 3 columns, positions (name second, score first), key flags, method,
  // count, option, memory.
  std::string file = writeFile("sampling.txt", "\r\n3\r\n-1\r\n1\r\n0\r\n0,0,0\r\n2\r\n3\r\n1\r\n500\r\n");
  auto out = run(sevenRows(), file);
  ASSERT_EQ(out->result, "sampling,0");
  EXPECT_EQ(cells(*out->out[0]), (Rows{{"0.5", "a"}, {"2.5", "a"}, {"4.5", "d"}}));
}

TEST(Sampling, Failures) {
  std::unique_ptr<DataSheet> sheet(sevenRows());
  sheet->reopen();
  std::string qdt = dslibtest::rootDir() + "/fail.qdt";
  ASSERT_TRUE(sheet->write_to_binary_file(qdt));
  // The expected codes fall into three groups: 101 when the parameters or the input cannot be read
  // or matched, 102 for a negative number, 103 when the rows cannot be read after a good head.
  struct Case {
    const char* what;
    bool withSheet;
    std::string file;
    const char* result;
  } cases[] = {
      {"input list type differs", true, params("先頭から", "3", "0", "id", "", "id,1"), "sampling,101"},
      {"input list names a missing column", true, params("先頭から", "3", "0", "id", "", "zz,2"),
       "sampling,101"},
      {"selected column missing", true, params("先頭から", "3", "0", "id,zz"), "sampling,101"},
      {"key column missing", true, params("先頭から", "3", "0", "id", "zz"), "sampling,101"},
      {"unknown method", true, params("全部", "3", "0"), "sampling,101"},
      {"no parameter file", true, dslibtest::rootDir() + "/none.par", "sampling,101"},
      {"negative interval", true, params("一定間隔", "3", "-1"), "sampling,102"},
      {"negative count", true, params("先頭から", "-3", "0"), "sampling,102"},
      {"input file unreadable", false,
       params("先頭から", "3", "0", "id", "", "", dslibtest::rootDir() + "/none.qdt"), "sampling,101"},
      {"input file shorter than its head", false, "", "sampling,103"},
  };
  // A file whose head names the columns but whose rows are missing.
  std::string cut = dslibtest::readAll(qdt);
  dslibtest::writeAll(dslibtest::rootDir() + "/cut.qdt", cut.substr(0, 60));
  // The index points at the last case, whose file was left empty above. A case inserted before it
  // must move this index.
  cases[9].file = params("先頭から", "3", "0", "id", "", "", dslibtest::rootDir() + "/cut.qdt");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto out = run(c.withSheet ? sevenRows() : nullptr, c.file);
    EXPECT_EQ(out->result, c.result);
    // A failed run must hand back no sheet.
    EXPECT_EQ(out->out[0], nullptr);
  }
}

TEST(Sampling, ColumnMismatchEndsTheRunWithTheReadFailure) {
  // The mismatch (9900) is replaced by the parameter read failure.
  RunFiles files("sampling");
  auto status = files.make();
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  // Slot 0 carries the input sheet in and the result out. After the failure it must be 0, not the
  // old input pointer.
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(sevenRows()), 0, 0, 0};
  // The list gives id as type 3 while the sheet holds type 2, which causes the mismatch.
  std::string par = params("先頭から", "3", "0", "id", "", "id,3");
  samplingExport()(intArgs, dblArgs, lngArgs, par.c_str(), "", status.get());
  EXPECT_EQ(lngArgs[0], 0);
  EXPECT_EQ(status->result, 101);
  EXPECT_EQ(files.resultLine(), "sampling,101");
  EXPECT_EQ(dslibtest::readAll(files.status), "101.000000\n");
}

TEST(Sampling, WithoutStatusObject) {
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(sevenRows()), 0, 0, 0};
  std::string par = params("先頭から", "2", "0", "id");
  samplingExport()(intArgs, dblArgs, lngArgs, par.c_str(), "", nullptr);
  // The sheet left in slot 0 now belongs to the test, which frees it through this pointer.
  std::unique_ptr<DataSheet> out(reinterpret_cast<DataSheet*>(lngArgs[0]));
  ASSERT_NE(out, nullptr);
  out->reopen();
  EXPECT_EQ(cells(*out), (Rows{{"0"}, {"1"}}));
}

namespace {
// Calls the export with the stop file removed; ends the process.
void runWithoutStopFile(const RunFiles& files, const std::string& par) {
  auto status = files.make();
  // Comes after the status object is made and before the call, so the export finds the file gone
  // during its run.
  std::remove(files.stop.c_str());
  int16_t intArgs[4] = {};
  double dblArgs[4] = {};
  intptr_t lngArgs[4] = {reinterpret_cast<intptr_t>(sevenRows()), 0, 0, 0};
  samplingExport()(intArgs, dblArgs, lngArgs, par.c_str(), "", status.get());
  // Reached only if the export returns. The test expects exit code 1, so a normal return counts as
  // a failure.
  std::exit(0);
}
}  // namespace

TEST(SamplingDeathTest, RemovedStopFileEndsTheProcessWith9990) {
  RunFiles files("sampling");
  std::string par = params("先頭から", "2", "0", "id");
  // The statement runs in a child process, so the exit does not end the test program. The result
  // line checked next was written to disk by that child.
  EXPECT_EXIT(runWithoutStopFile(files, par), ::testing::ExitedWithCode(1), "");
  EXPECT_EQ(files.resultLine(), "sampling,9990");
}
