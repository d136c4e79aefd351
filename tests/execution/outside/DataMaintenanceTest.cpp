// The files, parameter file and key list of the consistency check.
#include <gtest/gtest.h>

#include <filesystem>

#include "ScratchFiles.h"
#include "execution/DataMaintenance.h"
#include "platform/MsgBox.h"
#include "system/ShellHooks.h"

namespace fs = std::filesystem;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

// Checks the steps around a consistency-check run on real files in a scratch folder: reading the
// key list from the column types, deriving the file names, writing the parameter file, and tidying
// before and after the run. The program itself is not started. The fixture saves and restores the
// process-wide shell hooks, because one test replaces the data type form.
class DataMaintenanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved = shellHooks::hooks();
    dir = testsupport::freshFolder("maintenance");
  }
  void TearDown() override { shellHooks::hooks() = saved; }
  shellHooks::Hooks saved;
  std::string dir;
};

TEST_F(DataMaintenanceTest, TheKeyListTakesTheThirdFieldOfEachColumnLine) {
  struct Case {
    const char* attributes;
    const char* keys;
  };
  const Case cases[] = {
      {"3\r\n2,1\r\na,Numeric,1\r\nb,Numeric,なし\r\nc,Category,2\r\n", "1,,2"},
      {"1\r\n\r\nonly,Character,なし,x\r\n", ""},
      {"2\nline 2\nid,Category,id\namount,Numeric,id\n", "id,id"},
      {"0\r\n\r\n", ""},
      // Read errors: too few column lines, a short line, no count.
      {"3\r\n2,1\r\na,Numeric,1\r\nb,Numeric,2\r\n", ""},
      {"2\r\n2,1\r\na,Numeric,1\r\nb,Numeric\r\n", ""},
      {"three\r\n2,1\r\na,Numeric,1\r\n", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    writeFile(dir + "/d.atr", c.attributes);
    EXPECT_EQ(dataMaintenance::keyColumnList(dir + "/d.atr"), c.keys) << c.attributes;
  }
  EXPECT_EQ(dataMaintenance::keyColumnList(dir + "/missing.atr"), "");
}

TEST_F(DataMaintenanceTest, BindingDerivesTheFilesAndAsksForMissingColumnTypes) {
  std::vector<std::pair<std::string, std::string>> asked;
  bool makeTypes = false;
  shellHooks::hooks().showDataTypeForm = [&](const std::string& data, const std::string& title) {
    asked.emplace_back(data, title);
    // Writing the column types only on demand lets the same form play both a user who gives up and
    // one who finishes.
    if (makeTypes) writeFile(dir + "/d.atr", "1\r\n\r\na,Numeric,なし\r\n");
  };
  dataMaintenance::Files files;
  EXPECT_FALSE(dataMaintenance::bindDataFile(files, dir + "/d.qdt", dir + "/r.qdt"));
  // A refused binding leaves the data file unset.
  EXPECT_TRUE(files.dataFile.empty());
  makeTypes = true;
  ASSERT_TRUE(dataMaintenance::bindDataFile(files, dir + "/d.qdt", dir + "/r.qdt"));
  // One entry for each of the two bindings, the failed one included.
  EXPECT_EQ(asked, (std::vector<std::pair<std::string, std::string>>{{dir + "/d.qdt", "Maintenance"},
                                                                      {dir + "/d.qdt", "Maintenance"}}));
  EXPECT_EQ(files.parameterFile, dir + "/r.par");
  EXPECT_EQ(files.answerFile, dir + "/r.ans");

  // With its column types there already, nothing is asked.
  asked.clear();
  ASSERT_TRUE(dataMaintenance::bindDataFile(files, dir + "/d.qdt", dir + "/結果.qdt"));
  EXPECT_TRUE(asked.empty());
  EXPECT_EQ(files.parameterFile, dir + "/結果.par");
}

TEST_F(DataMaintenanceTest, TheRunWritesItsParametersAndCarriesTheColumnTypesOver) {
  writeFile(dir + "/d.atr", "3\r\n2,1\r\na,Numeric,1\r\nb,Numeric,なし\r\nc,Category,2\r\n");
  // Leftovers of an earlier run, which prepareRun has to delete so that they cannot pass for new
  // results.
  for (const char* ext : {".qdt", ".adt", ".ans", ".atr"}) writeFile(dir + "/r" + std::string(ext), "old");
  dataMaintenance::Files files;
  ASSERT_TRUE(dataMaintenance::bindDataFile(files, dir + "/d.qdt", dir + "/r.qdt"));
  dataMaintenance::prepareRun(files, "、");
  // The four lines are data file, result file, key list and separator.
  EXPECT_EQ(readFile(dir + "/r.par"), dir + "/d.qdt\r\n" + dir + "/r.qdt\r\n1,,2\r\n、\r\n");
  for (const char* ext : {".qdt", ".adt", ".ans", ".atr"}) EXPECT_FALSE(fs::exists(dir + "/r" + ext)) << ext;

  dataMaintenance::finishRun(files);
  EXPECT_EQ(readFile(dir + "/r.atr"), readFile(dir + "/d.atr"));
}

TEST_F(DataMaintenanceTest, AnUnwritableParameterFileIsReported) {
  platform::ScriptedMsgBox boxes;
  dataMaintenance::Files files;
  files.dataFile = dir + "/d.qdt";
  // The folder does not exist, so the parameter file cannot be opened for writing.
  files.resultFile = dir + "/no folder/r.qdt";
  files.parameterFile = dir + "/no folder/r.par";
  EXPECT_FALSE(dataMaintenance::writeParameterFile(files, ","));
  EXPECT_EQ(boxes.texts(), std::vector<std::string>{"パラメータファイルが作成できません。"});
}

}  // namespace
