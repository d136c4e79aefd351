// The system parameters file (33 lines) and the property file (8 pairs).
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "system/StartUpHooks.h"
#include "system/SysParameters.h"
#include "tests/support/InstallTree.h"

namespace fs = std::filesystem;

namespace {

// Each test gets an install tree named after itself and points the global folder variables into
// it. The parameter and property files are therefore written below that tree's own user folder.
class SysParametersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree = std::make_unique<testtree::InstallTree>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    initGS::systemRoot = tree->root.string();
    initGS::systemCmd = initGS::systemRoot + "/Cmd";
    initGS::systemIcon = initGS::systemRoot + "/Icon";
    initGS::systemUserRoot = (tree->base / "user").string();
    initGS::systemTemp = initGS::systemUserRoot + "/temp";
    initGS::systemDummyData = initGS::systemUserRoot + "/DummyData";
    Module1::commonFolder = initGS::systemRoot + "/共通";
    // Both folders start from a known value, so a test can tell a line that was taken over from a
    // blank one that left the variable alone.
    Module1::lastOpenFolder = Module1::lastSaveFolder = initGS::systemUserRoot;
    fs::create_directories(initGS::systemUserRoot);
  }
  // CommonFolderOfTheFile installs a hook that holds a reference to a local variable of the test
  // body, so it must not stay installed once the test is over.
  void TearDown() override { startUpHooks::hooks().setupCommonFolder = nullptr; }
  // A file that cannot be read gives an empty vector, so the ASSERT on the line count stops the
  // test before a line is indexed.
  std::vector<std::string> paramLines() {
    return platform::readTextLines(Module1::sysParametersPath()).value_or(std::vector<std::string>{});
  }
  std::unique_ptr<testtree::InstallTree> tree;
  platform::ScriptedMsgBox boxes;
};

TEST_F(SysParametersTest, FirstStartWritesBothFiles) {
  Module1::loadSystemParameters();
  auto lines = paramLines();
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[3], "10000");
  EXPECT_EQ(lines[4], "5");
  EXPECT_EQ(lines[5], initGS::systemUserRoot);
  EXPECT_EQ(lines[12], "False");
  EXPECT_EQ(lines[20], initGS::systemRoot + "/共通");
  EXPECT_EQ(lines[24], "16777215");  // the defaults file's canvas colour
  EXPECT_EQ(lines[29], "700");
  // The line reader drops the line ends, so the CR LF the file must have can be checked only on
  // its raw bytes.
  auto bytes = platform::readFileBytes(Module1::sysParametersPath()).value_or("");
  EXPECT_NE(bytes.find("False\r\n"), std::string::npos);

  auto props = platform::readTextLines(Module1::propertyFilePath()).value_or(std::vector<std::string>{});
  const std::vector<std::string> keys = {"==systemRoot==", "==systemUserRoot==", "==systemCmd==",
                                         "==systemIcon==", "==systemTemp==", "==systemDummyData==",
                                         "==max_work_memory==", "==number_prt_format=="};
  ASSERT_EQ(props.size(), 16u);
  // Keys stand on the even lines, each with its value below it: key i is props[2 * i] and its
  // value props[2 * i + 1]. So props[13] belongs to max_work_memory (i = 6) and props[15] to
  // number_prt_format (i = 7).
  for (size_t i = 0; i < keys.size(); ++i) EXPECT_EQ(props[2 * i], keys[i]);
  EXPECT_EQ(props[3], initGS::systemUserRoot);
  EXPECT_EQ(props[13], std::to_string(Module1::maxWorkMemory));
  EXPECT_EQ(props[15], "%.6f");  // the defaults file's decimals
}

// The seven lines are, in order, work memory, decimals, exponent switch, message characters, open
// projects, last open folder and last save folder. Blanks around a value are trimmed, as "
// /data/in " shows. Settings beyond the seventh line take their defaults, and loading also writes
// the file back with all 33 lines.
TEST_F(SysParametersTest, OldSevenLineFileIsCompletedWithDefaults) {
  platform::writeTextLines(Module1::sysParametersPath(),
                           {"800", "4", "1", "50000", "7", " /data/in ", "   "});
  Module1::loadSystemParameters();
  EXPECT_EQ(Module1::maxWorkMemory, 800);
  EXPECT_EQ(Module1::numberDecimals, 4);
  EXPECT_EQ(Module1::messageMaxChars, 50000);
  EXPECT_EQ(Module1::maxOpenProjects, 7);
  EXPECT_EQ(Module1::lastOpenFolder, "/data/in");
  EXPECT_EQ(Module1::lastSaveFolder, initGS::systemUserRoot);  // blank line: kept
  EXPECT_EQ(Module1::dataViewOnTop, 1);
  EXPECT_EQ(Module1::messageTimeStamp, 1);
  EXPECT_EQ(Module1::scriptEditorOnTop, 1);
  EXPECT_EQ(Module1::browserProjectOrder, 1);
  auto lines = paramLines();
  ASSERT_EQ(lines.size(), 33u);
  EXPECT_EQ(lines[3], "50000");
  auto props = platform::readTextLines(Module1::propertyFilePath()).value_or(std::vector<std::string>{});
  // Four decimals from the second line and the exponent switch 1 from the third make "%.4e".
  EXPECT_EQ(props[15], "%.4e");

  // What was written is read back the same.
  Module1::loadSystemParameters();
  EXPECT_EQ(paramLines(), lines);
}

TEST_F(SysParametersTest, ABadValueStopsTheReadingAndTheFileIsRepaired) {
  Module1::loadSystemParameters();
  auto lines = paramLines();
  lines[7] = "0";          // dataViewOnTop read
  lines[8] = "ja";         // beepAtRunEnd cannot be converted
  lines[9] = "1";          // messageLogOn never read
  lines[15] = "12.5";
  platform::writeTextLines(Module1::sysParametersPath(), lines);
  Module1::loadSystemParameters();
  EXPECT_EQ(Module1::dataViewOnTop, 0);
  EXPECT_EQ(Module1::messageLogOn, 0);
  EXPECT_EQ(Module1::scriptEditorPlacement[0], 0.0f);
  auto again = paramLines();
  ASSERT_EQ(again.size(), 33u);
  EXPECT_EQ(again[8], "0");
}

TEST_F(SysParametersTest, CommonFolderOfTheFile) {
  Module1::loadSystemParameters();
  auto lines = paramLines();
  lines[20] = (tree->base / "nowhere").string();
  platform::writeTextLines(Module1::sysParametersPath(), lines);
  Module1::loadSystemParameters();
  ASSERT_EQ(boxes.texts().size(), 1u);
  EXPECT_EQ(boxes.texts()[0], "共通ディレクトリ(\"" + (tree->base / "nowhere").string() +
                                  "\")を開けません。ディフォルトを使用する");
  EXPECT_EQ(Module1::commonFolder, initGS::systemRoot + "/共通");

  fs::create_directories(tree->base / "shared");
  lines[20] = (tree->base / "shared").string();
  platform::writeTextLines(Module1::sysParametersPath(), lines);
  std::string prepared;
  // Notes which folder the loader passes and returns true, so that the folder counts as set up.
  startUpHooks::hooks().setupCommonFolder = [&](const std::string& f) {
    prepared = f;
    return true;
  };
  Module1::loadSystemParameters();
  EXPECT_EQ(prepared, (tree->base / "shared").string());
  EXPECT_EQ(Module1::commonFolder, (tree->base / "shared").string());
  EXPECT_EQ(paramLines()[20], (tree->base / "shared").string());
}

// Loading moves the present log to ".bak" over the older copy, so one earlier log is kept and the
// new run starts without a log file.
TEST_F(SysParametersTest, MessageLogIsRotatedAtStart) {
  platform::writeFileBytes(Module1::messageLogPath(), "this run");
  platform::writeFileBytes(Module1::messageLogPath() + ".bak", "older run");
  Module1::loadSystemParameters();
  EXPECT_FALSE(fs::exists(Module1::messageLogPath()));
  EXPECT_EQ(platform::readFileBytes(Module1::messageLogPath() + ".bak").value_or(""), "this run");
}

// Saving does not create a missing user root; it leaves the disk as it was.
TEST_F(SysParametersTest, NothingIsWrittenWithoutAUserRoot) {
  initGS::systemUserRoot = (tree->base / "missing").string();
  Module1::saveSystemParameters();
  EXPECT_FALSE(fs::exists(tree->base / "missing"));
}

// 1024 MB and 1536 MB give their half, 512 and 768, while 512 MB gives 300 and not 256. Sizes of 2
// GB and 8 GB, converted from bytes, both give 500, yet 3500 MB passed in directly gives 1500. The
// last two rows are the same size written in two ways.
TEST(WorkMemory, FromThePhysicalMemory) {
  struct Case { uint64_t bytes; int32_t work; } cases[] = {
      {8ull << 30, 500}, {1ull << 30, 512}, {512ull << 20, 300}, {2ull << 30, 500},
      {1536ull << 20, 768}, {3ull << 29, 768}};
  for (const auto& c : cases)
    EXPECT_EQ(Module1::workMemoryFromPhysical(Module1::physicalMBFromBytes(c.bytes)), c.work)
        << c.bytes;
  EXPECT_EQ(Module1::workMemoryFromPhysical(3500), 1500);
}

// The switch chooses between "f" and "e", and the decimals go in front of it. Both are globals, so
// each case sets the two of them before asking.
TEST(NumberFormat, DecimalsAndExponent) {
  Module1::numberDecimals = 3;
  Module1::numberFormatExponent = 0;
  EXPECT_EQ(Module1::numberPrintFormat(), "%.3f");
  Module1::numberDecimals = 4;
  Module1::numberFormatExponent = 1;
  EXPECT_EQ(Module1::numberPrintFormat(), "%.4e");
}

}  // namespace
