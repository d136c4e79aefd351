// The import library stand-in through the server: a comma-separated file
// becomes a data sheet with the column types and missing values its parameter
// file asks for.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "NodeRunTestKit.h"
#include "ProbeSheets.h"

namespace fs = std::filesystem;
using namespace noderuntest;

namespace {

TEST(ImportKit, CommaSeparatedFileBecomesASheet) {
  kbxtest::NodeRunTestKit kit;
  const std::string csv = fs::absolute("source.csv").string();
  std::ofstream(csv) << "n,x,name,skip\r\n"
                        "1,2.5,\"a,b\",z\r\n"
                        ",,,z\r\n"
                        "3,oops,c,z\r\n";
  // Integer, real and text columns with their missing values; the last column
  // is not taken.  A comma inside a text becomes the full-width comma, which
  // the data-sheet file can keep.
  const std::string param = fs::absolute("import.txt").string();
  std::ofstream(param) << csv << "\n,\n4\n"
                       << "1,2,5,3,0\n1,3,5,3,0.0\n1,1,5,3,NA\n0,1,5,3,NA\n"
                       << "300\n0\n";
  kbxtest::ExportRun run = kit.runExport(kit.commandFolder() + "\\ImportKit.dll", "import", 0, param);
  ASSERT_EQ(run.result, 0);
  EXPECT_EQ(run.answerLine, "import,0");
  EXPECT_EQ(std::stod(run.statusText), 101.0);
  const int32_t h = run.lngArgs[0];
  ASSERT_NE(h, 0);
  ASSERT_EQ(kit.writeText(h, "imported.csv", "%.1f"), 0);
  EXPECT_EQ(testsupport::readFile("imported.csv"), "n,x,name\n1,2.5,a，b\n0,0.0,NA\n3,0.0,c\n");

  const std::string qdt = fs::absolute("imported.qdt").string();
  ASSERT_EQ(kit.writeQdt(h, qdt), 0);
  automation::Args a{automation::Variant(qdt), automation::Variant(int32_t{0}),
                     automation::Variant(), automation::Variant(int32_t{0}),
                     automation::Variant(int32_t{0}), automation::Variant()};
  EXPECT_EQ(automation::call(kit.server(), "ds_getDataSheetInfos", a).toLong(), 3);
  EXPECT_EQ(a[2].array().at(0).toInt(), 2);
  EXPECT_EQ(a[2].array().at(1).toInt(), 3);
  EXPECT_EQ(a[2].array().at(2).toInt(), 1);
  EXPECT_EQ(a[3].toLong(), 3);
}

TEST(ImportKit, UnreadableParameterFileIsReported) {
  kbxtest::NodeRunTestKit kit;
  kbxtest::ExportRun run = kit.runExport(kit.commandFolder() + "/ImportKit.dll", "import", 0,
                                         fs::absolute("missing.txt").string());
  EXPECT_EQ(run.result, 101);
  EXPECT_EQ(run.answerLine, "import,101");
  EXPECT_EQ(run.lngArgs[0], 0);
}

}  // namespace
