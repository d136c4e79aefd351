// The sampling and division exports run as a node runs them: the input sheet
// read into the node-run server's data store, the library named as the
// dialogs name it ("<command folder>/SamplePlug.dll"), the result sheets taken
// back by their handles.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "NodeRunTestKit.h"
#include "PluginHarness.h"
#include "dslib/TestRoot.h"
#include "plugins/dslib/DataSheet.h"

namespace fs = std::filesystem;
using dslib::DataSheet;
using namespace plugintest;

namespace {

// Shared by storeSheet, fetch and the parameter-file writers. Each raises it before building a
// name, so no two files of a run share one, and fetch cannot read back an earlier result.
int fileNumber = 0;

// A sheet written as a data-sheet file and read into the server's store.
int32_t storeSheet(kbxtest::NodeRunTestKit& kit, DataSheet* sheet) {
  // Takes over the raw pointer from the caller, so the sheet is freed on return; from here on only
  // the handle stands for it.
  std::unique_ptr<DataSheet> owned(sheet);
  owned->reopen();
  std::string path = dslibtest::rootDir() + "/in" + std::to_string(++fileNumber) + ".qdt";
  // EXPECT rather than ASSERT: a fatal assertion returns without a value, which a function
  // returning a handle cannot do.
  EXPECT_TRUE(owned->write_to_binary_file(path));
  return kit.readQdt(path);
}

// The sheet of a store handle, read back through a data-sheet file.
std::unique_ptr<DataSheet> fetch(kbxtest::NodeRunTestKit& kit, int32_t handle) {
  std::string path = dslibtest::rootDir() + "/out" + std::to_string(++fileNumber) + ".qdt";
  // A failed export leaves handle 0. That and a failed write give nullptr without failing the
  // test, so callers check the pointer before using it.
  if (handle == 0 || kit.writeQdt(handle, path) != 0) return nullptr;
  auto sheet = std::make_unique<DataSheet>(100);
  if (!sheet->read_from_binary_file(path)) return nullptr;
  return sheet;
}

// Each id is its row's position, so the ids in a result tell which rows were taken. The names hold
// five distinct keys; a (rows 0 and 2) and b (rows 1 and 5) repeat, which the key mode case relies
// on.
DataSheet* sevenRows() {
  return makeSheet({"id", "name", "score"}, {2, 1, 3},
                   {{"0", "a", "0.5"}, {"1", "b", "1.5"}, {"2", "a", "2.5"}, {"3", "c", "3.5"},
                    {"4", "d", "4.5"}, {"5", "b", "5.5"}, {"6", "e", "6.5"}});
}

// The selected list sets the result's columns and their order; input gives name,type pairs for the
// same columns. input_qdt_file stays empty because the sheet goes in by handle.
std::string samplingFile(const std::string& method, const std::string& count,
                         const std::string& option, const std::string& selected,
                         const std::string& keys, const std::string& input) {
  return writeInfoFile("sampling" + std::to_string(++fileNumber) + ".par", "Sampling",
                       {"サンプリング方法=" + method, "サンプル数=" + count, "オプション=" + option,
                        "選択列名=" + selected, "キー列名=" + keys, "input_qdt_file=",
                        "max_memory=300", "input=" + input});
}

std::string plug(const kbxtest::NodeRunTestKit& kit, const char* library) {
  return kit.commandFolder() + "/" + library;
}

}  // namespace

TEST(PluginsThroughServer, Sampling) {
  kbxtest::NodeRunTestKit kit;
  const int32_t in = storeSheet(kit, sevenRows());
  ASSERT_NE(in, 0);
  // Half of seven rows is 3.5 and yields three. Interval option 2 skips two rows between picks,
  // giving 0, 3, 6, and stops at the sheet's end although 10 were asked for. In key mode the count
  // is of keys: 2 takes a and b, so four rows, in sheet order.
  struct Case {
    const char* what;
    std::string file;
    Rows expected;
  } cases[] = {
      {"50% from the top, list order", samplingFile("先頭から", "50%", "0", "score,id", "", "score,3,id,2"),
       {{"0.5", "0"}, {"1.5", "1"}, {"2.5", "2"}}},
      {"interval option 2", samplingFile("一定間隔", "10", "2", "id", "", "id,2"),
       {{"0"}, {"3"}, {"6"}}},
      {"seed 7", samplingFile("ランダム", "3", "7", "id,name", "", "id,2,name,1"),
       {{"0", "a"}, {"2", "a"}, {"5", "b"}}},
      {"key mode, first two keys", samplingFile("先頭から", "2", "0", "id,name", "name", "id,2,name,1"),
       {{"0", "a"}, {"1", "b"}, {"2", "a"}, {"5", "b"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    auto run = kit.runExport(plug(kit, "SamplePlug.dll"), "sampling", in, c.file);
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.answerLine, "sampling,0");
    auto out = fetch(kit, run.lngArgs[0]);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(cells(*out), c.expected);
  }

  // The same seed twice gives the same sample.
  std::string seeded = samplingFile("ランダム", "4", "7", "name,id", "", "name,1,id,2");
  auto first = fetch(kit, kit.runExport(plug(kit, "SamplePlug.dll"), "sampling", in, seeded).lngArgs[0]);
  auto second = fetch(kit, kit.runExport(plug(kit, "SamplePlug.dll"), "sampling", in, seeded).lngArgs[0]);
  ASSERT_TRUE(first && second);
  EXPECT_EQ(cells(*first), cells(*second));
  // Guards against two equal but short samples passing the comparison.
  EXPECT_EQ(first->row_count(), 4);

  // A column list that does not fit the input.
  auto run = kit.runExport(plug(kit, "SamplePlug.dll"), "sampling", in,
                           samplingFile("先頭から", "3", "0", "id", "", "id,1"));
  // The file calls id type 1 while the sheet holds it as type 2; the code follows the export's
  // name in the answer, and slot 0 holds no handle.
  EXPECT_EQ(run.answerLine, "sampling,101");
  EXPECT_EQ(run.lngArgs[0], 0);
}

TEST(PluginsThroughServer, KeyModeKeepsStringIndices) {
  kbxtest::NodeRunTestKit kit;
  const int32_t in = storeSheet(kit, reversedCodesSheet());
  auto run = kit.runExport(plug(kit, "SamplePlug.dll"), "sampling", in,
                           samplingFile("ランダム", "5", "1", "k,v", "k", "k,1,v,2"));
  ASSERT_EQ(run.answerLine, "sampling,0");
  auto out = fetch(kit, run.lngArgs[0]);
  ASSERT_NE(out, nullptr);
  EXPECT_EQ(cells(*out), (Rows{{"x", "0"}, {"y", "10"}, {"z", "20"}}));
  // The rows read x, y, z while the column's string list runs z, y, x; a list rebuilt in row order
  // would fail here.
  EXPECT_EQ(stringList(*out, 0), (std::vector<std::string>{"z", "y", "x"}));
}

TEST(PluginsThroughServer, Division) {
  kbxtest::NodeRunTestKit kit;
  Rows rows;
  for (int i = 0; i < 5; ++i) rows.push_back({std::to_string(i), "n" + std::to_string(i)});
  const int32_t in = storeSheet(kit, makeSheet({"id", "name"}, {2, 1}, rows));
  auto divideFile = [](const std::string& ratio) {
    return writeInfoFile("divide" + std::to_string(++fileNumber) + ".par", "File Divide",
                         {"分割比=" + ratio, "乱数の初期値=7", "input_qdt_file=", "max_memory=300",
                          "input=id,2,name,1"});
  };
  // Slot 0 carries the input handle in and the first part's handle out; slot 1 receives the second
  // part.
  kit.startExport(plug(kit, "SplitPlug.dll"), "divide", {0, 0, 0}, {0, 0, 0}, {in, 0, 0},
                  divideFile("1,1"), "");
  auto run = kit.waitExport();
  EXPECT_EQ(run.answerLine, "divide,0");
  auto part1 = fetch(kit, run.lngArgs[0]);
  auto part2 = fetch(kit, run.lngArgs[1]);
  ASSERT_TRUE(part1 && part2);
  // With seed 7, a 1,1 ratio splits five rows three to two. Each row lands in exactly one part,
  // and input order is kept.
  EXPECT_EQ(cells(*part1), (Rows{{"1", "n1"}, {"3", "n3"}, {"4", "n4"}}));
  EXPECT_EQ(cells(*part2), (Rows{{"0", "n0"}, {"2", "n2"}}));

  kit.startExport(plug(kit, "SplitPlug.dll"), "divide", {0, 0, 0}, {0, 0, 0}, {in, 0, 0},
                  divideFile("0,0"), "");
  run = kit.waitExport();
  EXPECT_EQ(run.result, 102);
  EXPECT_EQ(run.answerLine, "divide,102");
  // Slot 0 went in holding the input handle, so 0 shows that the failure cleared it and a caller
  // cannot take the input for a result.
  EXPECT_EQ(run.lngArgs[0], 0);
  EXPECT_EQ(run.lngArgs[1], 0);
}
