// The histogram library run as the grouping dialog runs it: the call record
// of each export sized as the dialog sizes it, the input sheet by its store
// handle; and the interval counts checked against the group sizes that the
// grouping export makes of the same sheet.
#include <gtest/gtest.h>

#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tests/outside/norvex/Harness.h"
#include "NodeRunTestKit.h"

using namespace enginetest;

namespace {

// Ages 18 to 80 and a name cycling a, b, c.
int32_t storeAges(kbxtest::NodeRunTestKit& kit) {
  std::string csv = "age,name\n";
  for (int age = 18; age <= 80; ++age) csv += std::to_string(age) + "," + std::string(1, char('a' + age % 3)) + "\n";
  makeQdt(path("ages.qdt"), csv);
  return kit.readQdt(path("ages.qdt"));
}

std::string binInfo(const kbxtest::NodeRunTestKit& kit) { return kit.commandFolder() + "/BinInfo.dll"; }

std::vector<int32_t> slice(const std::vector<int32_t>& v, size_t from, size_t n) {
  return {v.begin() + from, v.begin() + from + n};
}

}  // namespace

TEST(BinInfoThroughServer, HistogramSplitPointsAndIntervalCounts) {
  kbxtest::NodeRunTestKit kit;
  const int32_t in = storeAges(kit);
  ASSERT_NE(in, 0);

  const int32_t k = 20;
  std::vector<int32_t> lng(k + 5, 0);
  lng[0] = in, lng[1] = 0, lng[2] = k;
  kit.startExport(binInfo(kit), "numberInfo", {0}, {0, 0}, lng);
  auto run = kit.waitExport();
  EXPECT_EQ(run.answerLine, "numberInfo,0");
  EXPECT_EQ(run.lngArgs[0], 0);
  EXPECT_EQ(run.dblArgs[0], 80);
  EXPECT_EQ(run.dblArgs[1], 18);
  EXPECT_EQ(run.lngArgs[3], 4);
  EXPECT_EQ(slice(run.lngArgs, 4, k),
            (std::vector<int32_t>{4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 3, 3, 3, 3, 3, 3, 4}));

  const int32_t g = 4;
  std::vector<int32_t> lngG(g + 10, 0);
  lngG[0] = in, lngG[1] = 0, lngG[2] = g;
  kit.startExport(binInfo(kit), "equalBlockInfo", {0}, std::vector<double>(g + 7, 0.0), lngG);
  run = kit.waitExport();
  EXPECT_EQ(run.lngArgs[0], 0);
  EXPECT_EQ(std::vector<double>(run.dblArgs.begin(), run.dblArgs.begin() + 3), (std::vector<double>{33, 49, 65}));

  // A string column fails: lngArgs(0) non-zero.
  lng[1] = 1;
  kit.startExport(binInfo(kit), "numberInfo", {0}, {0, 0}, lng);
  run = kit.waitExport();
  EXPECT_NE(run.lngArgs[0], 0);
  EXPECT_NE(run.answerLine, "numberInfo,0");

  // The input sheet stays in the store for the next call.
  EXPECT_EQ(kit.writeQdt(in, path("again.qdt")), 0);
}

TEST(BinInfoThroughServer, IntervalCountsAreTheGroupSizesOfTheGroupingExport) {
  kbxtest::NodeRunTestKit kit;
  const int32_t in = storeAges(kit);
  ASSERT_NE(in, 0);
  const std::vector<double> bounds = {-1e20, 30, 30, 60.5, 60.5, 1e20};
  const int32_t r = 3;
  std::vector<double> dbl(2 * r + 7, 0.0);
  std::copy(bounds.begin(), bounds.end(), dbl.begin());
  std::vector<int32_t> lng(r + 10, 0);
  lng[0] = in, lng[2] = r;
  kit.startExport(binInfo(kit), "counterInfo", {0}, dbl, lng);
  auto run = kit.waitExport();
  ASSERT_EQ(run.lngArgs[0], 0);
  const std::vector<int32_t> counts = slice(run.lngArgs, 4, r);
  EXPECT_EQ(counts, (std::vector<int32_t>{12, 31, 20}));

  const std::string params = path("grouping.par");
  writeText(params, "## Grouping\nfunction=par\nkey=1\nicon_name=グルーピング\nmemo=\n指定列数=1\n"
                    "指定列1=age,数値,age.Grp,20,3,-inf,G01,30,G02,60.5,G03\n"
                    "input_qdt_file=\nmax_memory=50\ninput=age,2\n");
  run = kit.runExport(kit.commandFolder() + "/ScriptPlug.dll", "grouping", in, params);
  ASSERT_EQ(run.answerLine, "grouping,0");
  ASSERT_EQ(kit.writeQdt(run.lngArgs[0], path("grouped.qdt")), 0);
  std::istringstream text(renderFile(path("grouped.qdt")));
  std::string line;
  std::getline(text, line);
  EXPECT_EQ(line, "age,name,age.Grp");
  std::map<std::string, int32_t> sizes;
  while (std::getline(text, line)) ++sizes[line.substr(line.rfind(',') + 1)];
  EXPECT_EQ(sizes, (std::map<std::string, int32_t>{{"G01", counts[0]}, {"G02", counts[1]}, {"G03", counts[2]}}));
}
