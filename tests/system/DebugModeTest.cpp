// The debug mode: fixed at start by the marker folder in the user's temp
// folder; file-operation failures then go to the dump with a message box.
#include "system/DebugMode.h"

#include <filesystem>

#include "tests/system/SystemTestSupport.h"
#include "platform/MsgBox.h"
#include "system/ShellHooks.h"
#include "system/SystemPaths.h"
#include "system/initGSUtil.h"

namespace fs = std::filesystem;
using testsupport::freshFolder;
using testsupport::readFile;
using testsupport::writeFile;

namespace {

class DebugMode : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = freshFolder("debugmode");
    initGS::systemTemp = dir + "/temp";
    fs::create_directories(initGS::systemTemp);
    // Emptied before install, since the other order would drop any hook that install had put
    // there.
    shellHooks::hooks() = {};
    modDebugProc::install();
  }
  void TearDown() override {
    // Removing the marker does not end the mode by itself; initDebugMode has to look again. So the
    // folder goes first, then the mode is read anew, and systemTemp, which leads to the marker, is
    // emptied last.
    fs::remove_all(initGS::systemTemp + "/kbxTempDebugRuningFolder");
    modDebugProc::initDebugMode();
    shellHooks::hooks() = {};
    initGS::systemTemp.clear();
  }
  // A delete that fails: a folder with content is no file to delete.
  std::string undeletable() {
    // create_directories accepts a folder that exists already, so a test may call this more than
    // once.
    fs::create_directories(dir + "/full");
    writeFile(dir + "/full/inside", "x");
    return dir + "/full";
  }
  std::string dir;
};

TEST_F(DebugMode, WithoutTheMarkerNothingIsWrittenOrShown) {
  platform::ScriptedMsgBox boxes;
  modDebugProc::initDebugMode();
  EXPECT_FALSE(modDebugProc::debugModeOn());
  EXPECT_FALSE(initGS::myDeleteFile(undeletable()));
  EXPECT_TRUE(boxes.texts().empty());
  EXPECT_FALSE(fs::exists(modDebugProc::dumpFilePath()));
  // A marker made after the start does not count until the next start.
  fs::create_directories(initGS::systemTemp + "/kbxTempDebugRuningFolder");
  EXPECT_FALSE(initGS::myDeleteFile(undeletable()));
  EXPECT_TRUE(boxes.texts().empty());
}

TEST_F(DebugMode, AFailedDeleteWritesItsLinesAndTheBox) {
  fs::create_directories(initGS::systemTemp + "/kbxTempDebugRuningFolder");
  modDebugProc::initDebugMode();
  ASSERT_TRUE(modDebugProc::debugModeOn());
  const std::string dump = initGS::systemTemp + "/kbxTempDebugRuningFolder/dump_message.txt";
  EXPECT_EQ(modDebugProc::dumpFilePath(), dump);
  platform::ScriptedMsgBox boxes;
  const std::string target = undeletable();
  EXPECT_FALSE(initGS::myDeleteFile(target));
  const std::string text = readFile(dump);
  // rfind with position 0 can match only at the start, so the dump must begin with the name of the
  // failed function.
  EXPECT_EQ(text.rfind("Error: myDeleteFile\r\n", 0), 0u) << text;
  EXPECT_NE(text.find("\r\n  srcF=" + target + "\r\n====================\r\n"), std::string::npos) << text;
  // Without this check the loop below would pass with no box at all; the number of boxes is left
  // open.
  ASSERT_FALSE(boxes.texts().empty());
  for (const std::string& box : boxes.texts()) EXPECT_EQ(box, "Debug: Internal Error! See 「" + dump + "」");
}

TEST_F(DebugMode, ListFilesGivesThePlainFilesOnly) {
  std::vector<std::string> files{"untouched"};
  fs::create_directories(dir + "/list/sub");
  writeFile(dir + "/list/sub/deeper", "d");
  // With only a subfolder present the result is 0 and the list passed in is not even emptied.
  EXPECT_EQ(modDebugProc::listFiles(dir + "/list", files), 0);
  EXPECT_EQ(files, std::vector<std::string>{"untouched"});
  writeFile(dir + "/list/a.txt", "a");
  writeFile(dir + "/list/.hidden", "h");
  // Now the match replaces the old content. The entry is a full path, and the dot file and the
  // subfolder are left out.
  EXPECT_EQ(modDebugProc::listFiles(dir + "/list", files), 1);
  EXPECT_EQ(files, std::vector<std::string>{dir + "/list/a.txt"});
}

}  // namespace
