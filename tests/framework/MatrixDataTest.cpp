/*
 * Pins down the table class: how a CSV line is split, when a load is refused, what is saved, and
 * how two tables compare. Cells are numbered from 1 in both directions. A refused load leaves the
 * old table as it was, which several tests prove by filling the table first. The last test repeats
 * the main calls by member name through the automation class. Files are written to the working
 * folder and stay there.
 */
#include "framework/MatrixData.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "framework/MatrixDataAutomation.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/automation/Automation.h"

namespace fs = std::filesystem;

namespace {

// Writes the bytes unchanged, so a test decides its own line ends. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
std::string scratch(const std::string& name, const std::string& bytes) {
  const std::string p = (fs::current_path() / name).string();
  EXPECT_TRUE(platform::writeFileBytes(p, bytes));
  return p;
}

// Row 1 is a, b and row 2 is c, d, the same cells as the first two lines of four.csv.
MatrixData twoByTwo() {
  MatrixData m;
  m.initFromSize(2, 2);
  m.setData(1, 1, "a");
  m.setData(1, 2, "b");
  m.setData(2, 1, "c");
  m.setData(2, 2, "d");
  return m;
}

}  // namespace

TEST(MatrixData, SplitsLinesWithoutQuoting) {
  using V = std::vector<std::string>;
  // A field counts when a comma ends it or text is left after the last comma. So an empty line has
  // no field, a lone comma gives one empty field rather than two, and "a,b," gives two. Quotes are
  // ordinary characters and do not protect a comma.
  EXPECT_EQ(MatrixData::splitLine(""), V{});
  EXPECT_EQ(MatrixData::splitLine(","), V{""});
  EXPECT_EQ(MatrixData::splitLine("a,b,"), (V{"a", "b"}));
  EXPECT_EQ(MatrixData::splitLine("a,,b"), (V{"a", "", "b"}));
  EXPECT_EQ(MatrixData::splitLine("\"a,b\""), (V{"\"a", "b\""}));
}

TEST(MatrixData, LoadStopsAtTheFirstLineWithoutFields) {
  MatrixData m;
  // The empty third line ends the load. Were the x after it read, its single field would not match
  // the two columns and the load would be refused.
  ASSERT_TRUE(m.initFromCsvFile(scratch("four.csv", "a,b\r\nc,d\r\n\r\nx\r\n")));
  EXPECT_EQ(m.getNRow(), 2);
  EXPECT_EQ(m.getNCol(), 2);
  EXPECT_EQ(m.getData(2, 1), "c");
  const MatrixData expected = twoByTwo();
  EXPECT_FALSE(m.diffMatrixData(&expected));
}

TEST(MatrixData, UnequalRowsAreRefusedAndTheTableKept) {
  MatrixData m;
  m.initFromSize(1, 3);
  m.setData(1, 3, "keep");
  EXPECT_FALSE(m.initFromCsvFile(scratch("ragged.csv", "a,b\r\nc,d,e\r\n")));
  EXPECT_EQ(m.getNRow(), 1);
  EXPECT_EQ(m.getNCol(), 3);
  EXPECT_EQ(m.getData(1, 3), "keep");
}

TEST(MatrixData, EmptyLastCellSavesATrailingCommaThatReadsBackShort) {
  MatrixData m = twoByTwo();
  // The second row is saved as "c,", which splits into one field against two in the first row, so
  // the table cannot be read back from its own file.
  m.setData(2, 2, "");
  const std::string p = (fs::current_path() / "saved.csv").string();
  ASSERT_TRUE(m.saveToFile(p));
  EXPECT_EQ(platform::readFileBytes(p).value(), "a,b\r\nc,\r\n");
  MatrixData back;
  EXPECT_FALSE(back.initFromCsvFile(p));
}

TEST(MatrixData, EmptyFileIsAnEmptyTable) {
  MatrixData m = twoByTwo();
  // An empty file is a successful load: it replaces the old cells with a table of no rows and no
  // columns.
  EXPECT_TRUE(m.initFromCsvFile(scratch("empty.csv", "")));
  EXPECT_EQ(m.getNRow(), 0);
  EXPECT_EQ(m.getNCol(), 0);
}

TEST(MatrixData, MissingFileTellsTheProgramsThatAskAndUnreadableFileFails) {
  std::vector<std::string> printed;
  // The printer refers to a local vector, so it has to be taken out again before the test returns.
  MatrixData::messagePrinter() = [&](const std::string& t) { printed.push_back(t); };
  MatrixData m = twoByTwo();
  const std::string missing = (fs::current_path() / "none.csv").string();
  EXPECT_FALSE(m.initFromCsvFile(missing));
  EXPECT_EQ(printed, std::vector<std::string>{"ファイル " + missing + " が存在しません。"});
  MatrixData::messagePrinter() = nullptr;
  EXPECT_FALSE(m.initFromCsvFile(missing));  // the workbench prints nothing
  EXPECT_EQ(printed.size(), 1u);
  EXPECT_EQ(m.getNRow(), 2);

  // Root may read a file whatever its mode, so the unreadable case can be made only for other
  // users.
  if (geteuid() != 0) {
    const std::string locked = scratch("locked.csv", "a,b\r\n");
    chmod(locked.c_str(), 0);
    EXPECT_FALSE(m.initFromCsvFile(locked));
    EXPECT_EQ(m.getNRow(), 2);
    chmod(locked.c_str(), 0644);
  }
}

TEST(MatrixData, OutOfRangeAccessShowsTheInternalError) {
  platform::ScriptedMsgBox box;
  MatrixData m = twoByTwo();
  // Row 0 is already out of range, as is row 3 of two. The read answers an empty text and the
  // write false, each after one message.
  EXPECT_EQ(m.getData(0, 1), "");
  EXPECT_FALSE(m.setData(3, 1, "x"));
  EXPECT_EQ(box.texts(),
            (std::vector<std::string>{"internal error : MatrixData::getData()", "internal error : MatrixData::setData()"}));
  const MatrixData unchanged = twoByTwo();
  EXPECT_FALSE(m.diffMatrixData(&unchanged));
}

TEST(MatrixData, DiffersFromNoneOtherSizeOrOneCell) {
  const MatrixData m = twoByTwo();
  EXPECT_TRUE(m.diffMatrixData(nullptr));
  MatrixData other = twoByTwo();
  EXPECT_FALSE(m.diffMatrixData(&other));
  // Only the case of one letter differs, and that is enough.
  other.setData(2, 2, "D");
  EXPECT_TRUE(m.diffMatrixData(&other));
  MatrixData wider;
  wider.initFromSize(2, 3);
  EXPECT_TRUE(m.diffMatrixData(&wider));
  EXPECT_FALSE(MatrixData().initFromSize(-1, 2));
}

TEST(MatrixData, AutomationClassAnswersByMemberName) {
  matrixDataAutomation::registerClass();
  automation::ObjectPtr a = automation::createObject("KBX.MatrixData");
  // The class is found whatever the case of its name.
  automation::ObjectPtr b = automation::createObject("kbx.matrixdata");
  ASSERT_TRUE(a && b);
  EXPECT_TRUE(automation::call(a, "InitFromCsvFile", {scratch("auto.csv", "1,2\r\n3,4\r\n")}).toBool());
  EXPECT_EQ(automation::call(a, "getNRow").toLong(), 2);
  EXPECT_EQ(automation::call(a, "getData", {2, 1}).toString(), "3");
  automation::call(b, "initFromSize", {2, 2});
  // Numbers the cells row by row: row 2, column 1 gets (2 - 1) * 2 + 1 = 3, as in auto.csv.
  for (int r = 1; r <= 2; ++r)
    for (int c = 1; c <= 2; ++c) automation::call(b, "setData", {r, c, std::to_string((r - 1) * 2 + c)});
  EXPECT_FALSE(automation::call(a, "diffMatrixData", {b}).toBool());
  automation::call(b, "setData", {1, 1, "x"});
  EXPECT_TRUE(automation::call(a, "diffMatrixData", {b}).toBool());
  // An empty variant stands for no table and differs, like the null pointer in the direct call.
  EXPECT_TRUE(automation::call(a, "diffMatrixData", {automation::Variant()}).toBool());
  automation::unregisterClass("KBX.MatrixData");
}
