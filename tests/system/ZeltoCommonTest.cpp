// The optimisation common module's values and the model file, without windows.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/ScratchFiles.h"
#include "system/ZeltoCommon.h"
#include "system/ZeltoModelFile.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "system/Module1Util.h"
#include "system/Module2.h"
#include "system/SystemPaths.h"

namespace fs = std::filesystem;

namespace {

using testsupport::readFile;
using testsupport::writeFile;

class ZeltoCommonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZeltoCommon::resetForTest();
    dir = testsupport::freshFolder(::testing::UnitTest::GetInstance()->current_test_info()->name());
    log = dir + "/debug.log";
    Module1::setDebugLogPath(log);
  }
  void TearDown() override { Module1::setDebugLogPath(""); }

  // What the getter hands back (the files only when there are some).
  struct Stored {
    int32_t n = 0;
    std::vector<std::string> files;
    std::string text;
  };
  static Stored stored() {
    Stored s;
    EXPECT_TRUE(ZeltoCommon::getEnvironmentForLoadModule(s.n, s.files, s.text));
    return s;
  }

  std::string dir, log;
  platform::ScriptedMsgBox boxes;
};

}  // namespace

TEST_F(ZeltoCommonTest, RightAfterStartNothingIsStored) {
  int32_t n = -1;
  std::vector<std::string> files = {"left over"};
  std::string text = "x";
  EXPECT_TRUE(ZeltoCommon::getEnvironmentForLoadModule(n, files, text));
  EXPECT_EQ(n, 0);
  EXPECT_EQ(text, "");
  // the array is only filled when there are files
  EXPECT_EQ(files, std::vector<std::string>{"left over"});
  float left = -1, top = -1;
  ZeltoCommon::getRunWindowPosition(left, top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
  ZeltoCommon::getNextDataSheetPosition(left, top);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(top, 0);
}

TEST_F(ZeltoCommonTest, FilesAndTextAreHandedOverAndLogged) {
  const std::string a = dir + "/a.dat", b = dir + "/b b.dat";
  writeFile(a, "1\n");
  writeFile(b, "2\n");
  ASSERT_TRUE(ZeltoCommon::ZeltoCommon_setEnvironmentForLoadModule(2, {a, b}, "result.xls"));
  EXPECT_TRUE(boxes.shown().empty());
  Stored s = stored();
  EXPECT_EQ(s.n, 2);
  EXPECT_EQ(s.files, (std::vector<std::string>{a, b}));
  EXPECT_EQ(s.text, "result.xls");
  EXPECT_EQ(readFile(log), "Begin of ZeltoCommon_setEnvironmentForLoadModule()\r\nnDataFile = 2dataFile(1) = " + a +
                              "dataFile(2) = " + b + "\r\n\r\nEnd of ZeltoCommon_setEnvironmentForLoadModule()\r\n\r\n");

  // 0 files clears the list and keeps only the text
  ASSERT_TRUE(ZeltoCommon::ZeltoCommon_setEnvironmentForLoadModule(0, {}, "only text"));
  s = stored();
  EXPECT_EQ(s.n, 0);
  EXPECT_TRUE(s.files.empty());
  EXPECT_EQ(s.text, "only text");
}

TEST_F(ZeltoCommonTest, AMissingFileIsRefusedWithTheMessageBox) {
  const std::string a = dir + "/a.dat";
  writeFile(a, "1\n");
  ASSERT_TRUE(ZeltoCommon::ZeltoCommon_setEnvironmentForLoadModule(0, {}, "before"));
  fs::remove(log);
  struct Case {
    int32_t n;
    std::vector<std::string> files;
  };
  // a missing file, and a list shorter than its count
  for (const Case& c : {Case{2, {a, dir + "/missing.dat"}}, Case{2, {a}}}) {
    boxes.clear();
    EXPECT_FALSE(ZeltoCommon::ZeltoCommon_setEnvironmentForLoadModule(c.n, c.files, "after"));
    EXPECT_EQ(boxes.texts(),
              std::vector<std::string>{"internal error : ZeltoCommon::ZeltoCommon_setEnvironmentForLoadModule()"});
    const Stored s = stored();
    EXPECT_EQ(s.text, "before");  // the text is not taken
    EXPECT_EQ(s.files, (std::vector<std::string>{a, ""}));
  }
  // the refused call logs its beginning only
  EXPECT_EQ(readFile(log).find("End of"), std::string::npos);
}

TEST_F(ZeltoCommonTest, ExtensionsInstallRootEditionAndPositions) {
  EXPECT_EQ(ZeltoCommon::getModelFileExtension(), "sbm");
  EXPECT_EQ(ZeltoCommon::getDataFileExtension(), "dat");
  initGS::systemRoot = "/opt/kobix";
  EXPECT_EQ(ZeltoCommon::getInstallRootPath(), "/opt/kobix");

  for (const auto& [title, zelto] : std::vector<std::pair<std::string, bool>>{
           {"ZELTO", true}, {"Kobix Studio", false}, {"zelto", false}, {"", false}}) {
    Module2::setAppTitle(title);
    EXPECT_EQ(ZeltoCommon::isZeltoGui(), zelto) << title;
  }
  Module2::setAppTitle("");

  ZeltoCommon::setRunWindowPosition(10000, 1000);
  ZeltoCommon::setNextDataSheetPosition(300.5f, 600);
  float left = 0, top = 0;
  ZeltoCommon::getRunWindowPosition(left, top);
  EXPECT_EQ(left, 10000);
  EXPECT_EQ(top, 1000);
  ZeltoCommon::getNextDataSheetPosition(left, top);
  EXPECT_EQ(left, 300.5f);
  EXPECT_EQ(top, 600);
}

// A model file read and written again keeps its bytes: the line end that
// writing adds is dropped on reading, CR LF files and Shift_JIS files keep
// their form.
TEST_F(ZeltoCommonTest, ModelFileRoundTripIsByteIdentical) {
  const std::vector<std::string> files = {
      "var x >= 0;\nmaximize z: x;\ns.t. c: x <= 4;\nend;\n",
      "var x >= 0;\r\nmaximize z: x;\r\n\r\n",
      platform::utf8ToCp932("# 目的関数\r\nvar 量 >= 0;\r\n"),
      "no final line end",
      "\n",
  };
  for (const std::string& bytes : files) {
    const std::string path = dir + "/model.sbm";
    writeFile(path, bytes);
    auto text = zeltomodel::readModelFile(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(text->body.find('\r'), std::string::npos);
    ASSERT_TRUE(zeltomodel::writeModelFile(path, *text));
    if (bytes.back() == '\n') EXPECT_EQ(readFile(path), bytes);
    // without a final line end writing adds one, and from then on it stays
    else EXPECT_EQ(readFile(path), bytes + "\n");
  }
  const std::string path = dir + "/sjis.sbm";
  writeFile(path, platform::utf8ToCp932("# 目的関数\r\n"));
  EXPECT_EQ(zeltomodel::readModelFile(path)->body, "# 目的関数");
  EXPECT_FALSE(zeltomodel::readModelFile(dir + "/missing.sbm"));
  EXPECT_FALSE(zeltomodel::readModelFile(dir));  // a folder is no model file
}
