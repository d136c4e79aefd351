// "Excel.Application" on Calc, driven as its callers drive it: late-bound
// calls on objects of the server process.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/automation/Automation.h"
#include "platform/automation/RunningObjects.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcOffice.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/CalcTestEnvironment.h"

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;
using automation::VarType;

namespace {

// Namespace-scope initialization makes the call before main runs, early enough for googletest to
// set the environment up ahead of the first test. Googletest owns the object from then on, so
// nothing here may delete it.
const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

// An Empty value gives a null pointer, while a value of another kind, such as a text, raises
// kObjectRequired, so a call that returned the wrong thing fails here and not at a later use.
ObjectPtr obj(const Variant& v) { return v.toObject(); }

// Copies the stream to its end without asking for a size, which also suits /proc files. Binary
// mode keeps CR LF as written, which the CSV comparison needs. A file that cannot be opened gives
// an empty text, not an exception.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The time the process started, in seconds since the epoch (to a second).
double startedAt(long pid) {
  // The second field is the program's name in parentheses and may itself hold spaces or
  // parentheses, so the split starts after the last ')' and skips the blank that follows it.
  const std::string stat = readFile("/proc/" + std::to_string(pid) + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(')') + 2));  // from the third field, the state
  std::string field;
  // Reads fields 3 to 21 and drops them, which leaves the stream at field 22, the start time in
  // clock ticks since boot.
  for (int i = 3; i < 22; ++i) fields >> field;
  unsigned long long ticks = 0;
  fields >> ticks;
  std::istringstream machine(readFile("/proc/stat"));
  double boot = 0;
  // Goes through /proc/stat word by word; the word after btime is the boot time in seconds since
  // the epoch.
  for (std::string key; machine >> key;)
    if (key == "btime") machine >> boot;
  // Ticks become seconds before the boot time is added: at 100 ticks a second, 250000 ticks mean a
  // start 2500 seconds after boot.
  return boot + static_cast<double>(ticks) / static_cast<double>(::sysconf(_SC_CLK_TCK));
}

// Calc's once-a-version graphics self-tests run before it answers on its pipe
// and write their log into the profile: the start of our profile, which Calc
// never gets to mark as having seen its version, must not run them (a log
// of an earlier start may be there).
TEST(CalcStart, RunsNoOnceAVersionSelfTests) {
  const long pid = spreadsheet::officeProcessId();
  ASSERT_GT(pid, 0);
  // KBX_CALC_PROFILE has to be set by the time this runs, since the path is built straight from
  // it.
  const fs::path log = fs::path(std::getenv("KBX_CALC_PROFILE")) / "user/GraphicsRenderTests.log";
  struct stat written {};
  if (::stat(log.c_str(), &written) != 0) return;  // never written
  const double writtenAt = static_cast<double>(written.st_mtim.tv_sec) + written.st_mtim.tv_nsec / 1e9;
  // The boot time is known only to the second, so the log must be older than the start by more
  // than one second to count as left over. With a start at 1001.2, a log written at 1000.5 fails
  // and one written at 999.0 passes.
  EXPECT_LT(writtenAt, startedAt(pid) - 1) << "this start of Calc ran its self-tests";
}

// Gives each test an application of its own and short forms of the late-bound calls. The helpers
// fetch their objects anew at every use and keep none, so they follow sheets that are added, moved
// or renamed during a test. Sheets, rows and columns count from 1.
class CalcApplicationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    app = automation::createObjectOrThrow("Excel.Application");
    ASSERT_TRUE(app);
  }
  void TearDown() override {
    // Googletest calls TearDown even when SetUp failed, and then app may be null. After a failed
    // test body this is also what quits the application.
    if (app) automation::tryCall(app, "Quit");
  }
  ObjectPtr books() { return obj(automation::get(app, "Workbooks")); }
  ObjectPtr addBook() { return obj(automation::call(books(), "Add")); }
  // The key is either a position from 1 or a sheet's name. A position means whichever sheet stands
  // there now, so sheet(book, 1) is another sheet after an Add.
  ObjectPtr sheet(const ObjectPtr& book, Variant key) {
    return obj(automation::get(book, "Worksheets", {std::move(key)}));
  }
  ObjectPtr cell(const ObjectPtr& ws, int r, int c) { return obj(automation::get(ws, "Cells", {r, c})); }
  void setCell(const ObjectPtr& ws, int r, int c, Variant v) { automation::put(cell(ws, r, c), "Value", std::move(v)); }
  Variant value(const ObjectPtr& ws, int r, int c) { return automation::get(cell(ws, r, c), "Value"); }

  ObjectPtr app;
};

TEST_F(CalcApplicationTest, NewSheetGoesBeforeTheActiveOneAndBecomesActive) {
  ObjectPtr book = addBook();
  EXPECT_EQ(automation::get(books(), "Count").toLong(), 1);
  ObjectPtr sheets = obj(automation::get(book, "Worksheets"));
  ASSERT_EQ(automation::get(sheets, "Count").toLong(), 1);
  // Both sheets get names of the test's own, so the checks do not depend on what Calc calls a new
  // sheet. Data is at position 1 here and at 2 once Input has been added before it.
  automation::put(sheet(book, 1), "Name", "Data");

  ObjectPtr added = obj(automation::call(sheets, "Add"));
  automation::put(added, "Name", "Input");
  EXPECT_EQ(automation::get(sheets, "Count").toLong(), 2);
  EXPECT_EQ(automation::get(sheet(book, 1), "Name").toString(), "Input");
  EXPECT_EQ(automation::get(sheet(book, 2), "Name").toString(), "Data");
  EXPECT_EQ(automation::get(obj(automation::get(app, "ActiveSheet")), "Name").toString(), "Input");

  // By name, without regard to case; a missing sheet is out of range.
  EXPECT_EQ(automation::get(sheet(book, "data"), "Index").toLong(), 2);
  // The look-up itself must raise the error, as nothing is done with the sheet it would return.
  try {
    sheet(book, "nothing");
    FAIL() << "a missing sheet was found";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), automation::kSubscriptOutOfRange);
  }
}

// A sheet is shown or hidden by its Visible (-1 or True shown, 0, False or
// 2 hidden); Calc keeps the last shown sheet.  A cell's Activate makes its
// sheet active with the cursor on it, as ActiveSheet and ActiveCell tell.
TEST_F(CalcApplicationTest, SheetsShowAndHideAndACellTakesTheCursor) {
  ObjectPtr book = addBook();
  ObjectPtr sheets = obj(automation::get(book, "Worksheets"));
  automation::put(sheet(book, 1), "Name", "One");
  // A second sheet is needed because the last shown one cannot be hidden: Two stays visible while
  // One is switched below.
  automation::put(obj(automation::call(sheets, "Add")), "Name", "Two");
  ObjectPtr one = sheet(book, "One"), two = sheet(book, "Two");
  EXPECT_EQ(automation::get(one, "Visible").toLong(), -1);
  // Every case expects the opposite of the state before it, starting from shown, so a write
  // without effect cannot pass. The value 2 hides the sheet but reads back as 0.
  struct Case {
    Variant set;
    int32_t shown;
  } cases[] = {{Variant(false), 0}, {Variant(true), -1}, {Variant(int32_t{0}), 0},
               {Variant(int32_t{-1}), -1}, {Variant(int32_t{2}), 0}};
  for (const auto& c : cases) {
    automation::put(one, "Visible", c.set);
    EXPECT_EQ(automation::get(one, "Visible").toLong(), c.shown) << c.set.toString();
  }
  // The last case left One hidden. It has to be shown before Two is hidden, or Two would be the
  // last shown sheet and its hiding would be refused.
  automation::put(one, "Visible", true);
  automation::put(two, "Visible", false);
  EXPECT_THROW(automation::put(one, "Visible", false), automation::Error);
  automation::put(two, "Visible", true);

  // Row 3 and column 2 differ on purpose, so that swapped coordinates would be noticed in the
  // checks of ActiveCell.
  automation::call(cell(one, 3, 2), "Activate");
  EXPECT_EQ(automation::get(obj(automation::get(app, "ActiveSheet")), "Name").toString(), "One");
  ObjectPtr active = obj(automation::get(app, "ActiveCell"));
  EXPECT_EQ(automation::get(active, "Row").toLong(), 3);
  EXPECT_EQ(automation::get(active, "Column").toLong(), 2);
  // Two is not the active sheet at this point, so the call has to change the sheet as well as the
  // cursor.
  automation::call(cell(two, 1, 4), "Activate");
  EXPECT_EQ(automation::get(obj(automation::get(app, "ActiveSheet")), "Name").toString(), "Two");
  EXPECT_EQ(automation::get(obj(automation::get(app, "ActiveCell")), "Column").toLong(), 4);
}

TEST_F(CalcApplicationTest, CellWritesArriveAsTheirKindsAndFormulasFollowTheirCells) {
  ObjectPtr ws = sheet(addBook(), 1);
  // Variants are equal only when their kinds match too, so the expected value also fixes the kind:
  // the integer 7 comes back as the Double 7.0, and the text \"12\" as a number.
  struct Case {
    Variant written;
    Variant read;
  } cases[] = {
      {Variant(2.5), Variant(2.5)},
      {Variant(int32_t{7}), Variant(7.0)},
      {Variant("text, with comma"), Variant("text, with comma")},
      {Variant("12"), Variant(12.0)},                  // a typed-in number
      {Variant("12 apples"), Variant("12 apples")},
      {Variant("日本語"), Variant("日本語")},
  };
  int row = 1;
  // All rows are written before the first is read, so a write that disturbed an earlier cell would
  // be caught as well.
  for (const auto& c : cases) setCell(ws, row++, 1, c.written);
  row = 1;
  for (const auto& c : cases) {
    EXPECT_EQ(value(ws, row, 1), c.read) << "row " << row;
    ++row;
  }
  // The last of several writes to a cell counts; an untouched cell is Empty.
  setCell(ws, 1, 3, 1.0);
  setCell(ws, 1, 3, 3.0);
  EXPECT_EQ(value(ws, 1, 3), Variant(3.0));
  EXPECT_TRUE(value(ws, 50, 50).isEmpty());

  // A1 holds 2.5 and A2 holds 7 from the table above, so B1 is 2.5 * 2 = 5 and B2 is 2.5 + 7 =
  // 9.5. The comma in SUM is the caller's way of separating arguments; Calc's own is the
  // semicolon.
  setCell(ws, 1, 2, "=A1*2");
  setCell(ws, 2, 2, "=SUM(A1,A2)");
  EXPECT_DOUBLE_EQ(value(ws, 1, 2).toDouble(), 5.0);
  EXPECT_DOUBLE_EQ(value(ws, 2, 2).toDouble(), 9.5);
  // With A1 at 10 the formulas must give 10 * 2 = 20 and 10 + 7 = 17, which shows that they were
  // stored as formulas and not as their first results.
  setCell(ws, 1, 1, 10.0);
  automation::call(app, "Calculate");
  EXPECT_DOUBLE_EQ(value(ws, 1, 2).toDouble(), 20.0);
  EXPECT_DOUBLE_EQ(value(ws, 2, 2).toDouble(), 17.0);
}

TEST_F(CalcApplicationTest, ATextThatIsNoFormulaFailsAndTheApostropheKeepsText) {
  ObjectPtr book = addBook();
  ObjectPtr ws = sheet(book, 1);
  setCell(ws, 1, 1, 4.0);
  // Gives the cell a known content, so that the check after each refusal can tell an untouched
  // cell from one that was cleared or overwritten.
  setCell(ws, 2, 1, "before");
  // As typed in: a text that does not compile is refused with Calc's reason
  // and the cell keeps what it held.
  for (const char* text : {"=not a formula?", "=1 2", "=1+", "=)", "=ROUND()"}) {
    try {
      setCell(ws, 2, 1, text);
      // Records the failure and goes on with the remaining texts, where FAIL would leave the test
      // at the first one.
      ADD_FAILURE() << text << " was stored";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.number(), 1004) << text;
      EXPECT_NE(std::string(e.what()).find(text), std::string::npos) << std::string(e.what());
      // Only the beginning of the code is compared, so any of Calc's 5xx errors will do; which one
      // appears depends on what is wrong with the text.
      EXPECT_NE(std::string(e.what()).find("Err:5"), std::string::npos) << std::string(e.what());
    }
    EXPECT_EQ(value(ws, 2, 1), Variant("before")) << text;
  }
  // Formulas that compute an error value are formulas all the same.
  setCell(ws, 3, 1, "=1/0");
  // These writes have no check of their own beside them: an exception from any of them ends the
  // test. An unknown name such as nosuchname compiles and only its result is an error, unlike the
  // texts refused above.
  setCell(ws, 4, 1, "=NA()");
  setCell(ws, 9, 1, "=SQRT(-1)");
  setCell(ws, 10, 1, "=\"a\"+1");
  setCell(ws, 11, 1, "=nosuchname");
  setCell(ws, 5, 1, "=HYPERLINK(\"https://example.com/\",\"link\")");
  // The apostrophe prefix: the rest is text, whatever it looks like.
  setCell(ws, 6, 1, "'=1+1");
  setCell(ws, 7, 1, "'007");
  // Only the first apostrophe is the prefix; the second belongs to the text and is read back with
  // it.
  setCell(ws, 8, 1, "''quoted");
  EXPECT_EQ(value(ws, 5, 1), Variant("link"));
  EXPECT_EQ(value(ws, 6, 1), Variant("=1+1"));
  EXPECT_EQ(value(ws, 7, 1), Variant("007"));
  EXPECT_EQ(value(ws, 8, 1), Variant("'quoted"));

  const std::string path = testsupport::scratchPath("formulas.ods");
  fs::remove(path);
  // Close can give up changes because SaveAs has just written them all.
  automation::call(book, "SaveAs", Args().add("Filename", path));
  automation::call(book, "Close", Args().add("SaveChanges", false));
  // Opens the file through CalcBook and not through the application, because it tells a cell's
  // formula apart from its value. Sheets count from 0 here, though rows and columns still count
  // from 1.
  auto saved = spreadsheet::CalcBook::open(path, false);
  auto s = saved->sheet(0);
  EXPECT_EQ(s->formula(3, 1), "=1/0");
  EXPECT_EQ(s->formula(4, 1), "=NA()");
  EXPECT_EQ(s->formula(11, 1), "=nosuchname");
  // No formula in row 2 shows that the refused texts left nothing behind, and none in row 6 that
  // the apostrophe's text was saved as text.
  EXPECT_EQ(s->formula(2, 1), "");
  EXPECT_EQ(s->formula(6, 1), "");
  EXPECT_EQ(s->cell(6, 1), Variant("=1+1"));
  saved->close();
}

TEST_F(CalcApplicationTest, SavesAsXlsAndReopens) {
  ObjectPtr book = addBook();
  ObjectPtr ws = sheet(book, 1);
  automation::put(ws, "Name", "Result");
  setCell(ws, 1, 1, "name");
  setCell(ws, 2, 1, 3.25);
  setCell(ws, 2, 2, "=A2*4");
  const std::string path = testsupport::scratchPath("saved.xls");
  // Removes the result of an earlier run, so that the file found below can only come from this
  // save.
  fs::remove(path);
  automation::call(book, "SaveAs", Args().add("Filename", path).add("CreateBackup", false));
  EXPECT_EQ(automation::get(book, "Name").toString(), "saved.xls");
  EXPECT_TRUE(automation::get(book, "Saved").toBool());
  automation::call(book, "Close", Args().add("SaveChanges", false));
  // The book must be gone from the application before Open, so that the values checked next come
  // from the file and not from a workbook still in memory.
  EXPECT_EQ(automation::get(books(), "Count").toLong(), 0);
  ASSERT_TRUE(fs::exists(path));
  // An .xls file begins with the compound-document signature.
  EXPECT_EQ(readFile(path).substr(0, 4), std::string("\xD0\xCF\x11\xE0", 4));

  ObjectPtr again = obj(automation::call(books(), "Open", Args().add("fileName", path)));
  ObjectPtr rs = sheet(again, "Result");
  EXPECT_EQ(value(rs, 1, 1), Variant("name"));
  EXPECT_EQ(value(rs, 2, 1), Variant(3.25));
  // The formula =A2*4 over 3.25 gives 13.
  EXPECT_EQ(value(rs, 2, 2), Variant(13.0));
  // Changes given up at Close stay out of the file.
  setCell(rs, 1, 1, "changed");
  automation::call(again, "Close", Args().add("SaveChanges", false));
  // Opens the file a third time: the first cell must still read as it was saved, not as it was
  // changed just before the Close.
  ObjectPtr third = obj(automation::call(books(), "Open", Args().add("fileName", path)));
  EXPECT_EQ(value(sheet(third, 1), 1, 1), Variant("name"));
}

TEST_F(CalcApplicationTest, FileFormat6WritesTheActiveSheetAsCsvAndACsvOpensAsOneSheet) {
  ObjectPtr book = addBook();
  ObjectPtr first = sheet(book, 1);
  setCell(first, 1, 1, "not this sheet");
  // Add makes the new sheet the active one, which leaves the sheet filled above out of the CSV,
  // since that format holds a single sheet.
  ObjectPtr ws = obj(automation::call(obj(automation::get(book, "Worksheets")), "Add"));
  setCell(ws, 1, 1, "id");
  setCell(ws, 1, 2, "name");
  setCell(ws, 2, 1, 1.5);
  setCell(ws, 2, 2, "a, \"quoted\" text");
  setCell(ws, 3, 1, 2.0);
  setCell(ws, 3, 2, "日本語");
  const std::string path = testsupport::scratchPath("sheet.csv");
  fs::remove(path);
  automation::call(book, "SaveAs", Args().add("Filename", path).add("FileFormat", int32_t{6}));
  // Compares the whole file byte by byte: lines end in CR LF, 2.0 is written as 2, and the field
  // with a comma and quotes is enclosed with its inner quotes doubled. The text is UTF-8 with no
  // byte order mark in front.
  EXPECT_EQ(readFile(path), "id,name\r\n1.5,\"a, \"\"quoted\"\" text\"\r\n2,日本語\r\n");
  automation::call(book, "Close", Args().add("SaveChanges", false));

  ObjectPtr csv = obj(automation::call(books(), "Open", Args().add("fileName", path)));
  ObjectPtr cs = sheet(csv, 1);
  EXPECT_EQ(automation::get(obj(automation::get(csv, "Worksheets")), "Count").toLong(), 1);
  EXPECT_EQ(value(cs, 2, 2), Variant("a, \"quoted\" text"));
  // A field of digits comes in as a number, not as the text \"2\".
  EXPECT_EQ(value(cs, 3, 1), Variant(2.0));
  EXPECT_EQ(value(cs, 3, 2), Variant("日本語"));
}

TEST_F(CalcApplicationTest, MovesASheetBeforeASheetOfAnotherWorkbook) {
  ObjectPtr from = addBook();
  ObjectPtr moving = sheet(from, 1);
  automation::put(moving, "Name", "Moved");
  setCell(moving, 1, 1, 42.0);
  automation::call(obj(automation::get(from, "Worksheets")), "Add");  // from keeps a sheet

  ObjectPtr to = addBook();
  automation::put(sheet(to, 1), "Name", "Target");
  // Before takes a sheet object, and the workbook that sheet belongs to decides where the moved
  // one goes; no workbook is named in the call.
  automation::call(moving, "Move", Args().add("Before", sheet(to, "Target")));

  EXPECT_EQ(automation::get(sheet(to, 1), "Name").toString(), "Moved");
  EXPECT_EQ(automation::get(sheet(to, 2), "Name").toString(), "Target");
  EXPECT_EQ(value(sheet(to, 1), 1, 1), Variant(42.0));
  // One of the two sheets has left, so this was a move and not a copy.
  EXPECT_EQ(automation::get(obj(automation::get(from, "Worksheets")), "Count").toLong(), 1);
  // The object follows its sheet into the other workbook.
  EXPECT_EQ(value(moving, 1, 1), Variant(42.0));
  EXPECT_EQ(automation::get(obj(automation::get(moving, "Parent")), "Name").toString(),
            automation::get(to, "Name").toString());
}

TEST_F(CalcApplicationTest, CopiesEverySheetIntoAnotherWorkbookAndSavesACopy) {
  ObjectPtr from = addBook();
  automation::put(sheet(from, 1), "Name", "b");
  // Add puts the new sheet in front, so the one named b goes to position 2 and the new one becomes
  // a.
  automation::call(obj(automation::get(from, "Worksheets")), "Add");
  automation::put(sheet(from, 1), "Name", "a");
  setCell(sheet(from, "a"), 1, 1, "first");
  setCell(sheet(from, "b"), 2, 2, 7.0);

  ObjectPtr to = addBook();
  automation::put(sheet(to, 1), "Name", "own");
  // Copy is called on the collection, not on one sheet, and so takes them all. They keep their
  // order in front of the given sheet: a, b, then own.
  automation::call(obj(automation::get(from, "Worksheets")), "Copy", Args().add("Before", sheet(to, 1)));
  ObjectPtr toSheets = obj(automation::get(to, "Worksheets"));
  ASSERT_EQ(automation::get(toSheets, "Count").toLong(), 3);
  EXPECT_EQ(automation::get(sheet(to, 1), "Name").toString(), "a");
  EXPECT_EQ(automation::get(sheet(to, 2), "Name").toString(), "b");
  EXPECT_EQ(automation::get(sheet(to, 3), "Name").toString(), "own");
  EXPECT_EQ(value(sheet(to, "a"), 1, 1), Variant("first"));
  EXPECT_EQ(value(sheet(to, "b"), 2, 2), Variant(7.0));
  EXPECT_EQ(automation::get(obj(automation::get(from, "Worksheets")), "Count").toLong(), 2);  // still there

  // A copy of a saved book goes to another file; the book keeps its own.
  const std::string own = testsupport::scratchPath("own.xls"), copy = testsupport::scratchPath("copy.xls");
  fs::remove(copy);
  automation::call(to, "SaveAs", {Variant(own)});
  // A change made after SaveAs lets the next checks tell the two saves apart: the copy must hold
  // it, while the book keeps its own name and still counts as unsaved.
  setCell(sheet(to, "own"), 1, 1, "after");
  automation::call(to, "SaveCopyAs", {Variant(copy)});
  EXPECT_EQ(automation::get(to, "FullName").toString(), own);
  EXPECT_FALSE(automation::get(to, "Saved").toBool());
  ObjectPtr reopened = obj(automation::call(books(), "Open", {Variant(copy)}));
  // The copy was written from the workbook in memory, including the change that own.xls had not
  // received.
  EXPECT_EQ(value(sheet(reopened, "own"), 1, 1), Variant("after"));
  EXPECT_EQ(value(sheet(reopened, "b"), 2, 2), Variant(7.0));
}

// An application that quit shows nothing.
// An array of rows, each an array of values, as a block's Value takes it.
Variant rowsOf(const std::vector<std::vector<Variant>>& rows) {
  // The outer array counts from 1, but items is indexed from 0, so row r of the input is at(r +
  // 1). This constructor takes the size first and the lower bound second, the one for the rows
  // below the lower bound first. For {{a, b}, {c, d}}, at(2).array().at(1) is c.
  automation::SafeArray block(rows.size(), 1);
  for (size_t r = 0; r < rows.size(); ++r) block.items[r] = Variant(automation::SafeArray(1, rows[r]));
  return Variant(std::move(block));
}

TEST_F(CalcApplicationTest, ABlockOfCellsIsWrittenAndReadInOneCall) {
  ObjectPtr ws = sheet(addBook(), 1);
  // An ordinary write just before the block's, to see that both arrive.
  setCell(ws, 1, 1, "written one by one first");
  // Three rows and two columns from row 2, column 2 make the block B2:C4.
  ObjectPtr block = obj(automation::call(cell(ws, 2, 2), "Resize", {Variant(3), Variant(2)}));
  automation::put(block, "Value",
                  rowsOf({{Variant("12"), Variant(2.5)},
                          {Variant("'=1+1"), Variant("=B2*2")},  // text kept as text; a formula runs
                          {Variant(""), Variant("''007")}}));
  EXPECT_EQ(value(ws, 1, 1), Variant("written one by one first"));
  // Row and column in the sheet, not in the block. C3 is =B2*2, which needs B2 to have become the
  // number 12 from its text to give 24. The empty text in B4 leaves the cell Empty, and C4 loses
  // only the first of its two apostrophes.
  struct Case {
    int row, col;
    Variant read;
  } cases[] = {{2, 2, Variant(12.0)}, {2, 3, Variant(2.5)}, {3, 2, Variant("=1+1")},
               {3, 3, Variant(24.0)}, {4, 2, Variant()},    {4, 3, Variant("'007")}};
  for (const auto& c : cases) EXPECT_EQ(value(ws, c.row, c.col), c.read) << c.row << "," << c.col;

  // Read back as rows from 1, each from 1; empty cells are Empty.
  const Variant read = automation::get(obj(automation::call(cell(ws, 1, 2), "Resize", {Variant(4), Variant(3)})), "Value");
  ASSERT_TRUE(read.isArray());
  ASSERT_EQ(read.array().size(), 4u);
  EXPECT_EQ(read.array().lbound(), 1);
  // Positions count within the range read: row 3, element 2 is cell C3, and row 4, element 3 below
  // is D4. A1 with its text lies outside the range, so element 1 of row 1 is the empty B1.
  EXPECT_EQ(read.array().at(3).array().at(2), Variant(24.0));
  EXPECT_TRUE(read.array().at(1).array().at(1).isEmpty());
  EXPECT_TRUE(read.array().at(4).array().at(3).isEmpty());

  // One value fills the block; an array of another shape is refused and
  // writes nothing.
  automation::put(obj(automation::call(cell(ws, 10, 1), "Resize", {Variant(2), Variant(2)})), "Value", Variant(7.0));
  // B11 is the corner farthest from where the block starts, so a value put into the first cell
  // alone would not pass.
  EXPECT_EQ(value(ws, 11, 2), Variant(7.0));
  // Both arrays miss the 2 by 2 block in one direction only: the first has a full row but just one
  // of them, the second has two rows of one value each.
  for (const Variant& wrong : {rowsOf({{Variant(1.0), Variant(2.0)}}), rowsOf({{Variant(1.0)}, {Variant(2.0)}})}) {
    try {
      automation::put(obj(automation::call(cell(ws, 20, 1), "Resize", {Variant(2), Variant(2)})), "Value", wrong);
      FAIL() << "an array of another shape was taken";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.number(), 1004);
    }
    // Looked at after each refusal, as the value 1.0 for this cell was present in both arrays and
    // would show a write that began before the shape was checked.
    EXPECT_TRUE(value(ws, 20, 1).isEmpty());
  }
  // Every cell of a sheet is more than one call moves.
  try {
    // Resize is given no size here and leaves the range at the whole sheet. The read has to be
    // refused with an error and must not try to build the array.
    automation::get(obj(automation::call(obj(automation::get(ws, "Cells")), "Resize")), "Value");
    FAIL() << "every cell of the sheet was read";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), 1004);
  }
}

TEST_F(CalcApplicationTest, CopyOfASheetWithoutFormulasKeepsEachCellsKind) {
  ObjectPtr src = sheet(addBook(), 1);
  setCell(src, 1, 1, "'007");  // a text that reads as a number
  setCell(src, 1, 2, "'=A1");  // a text that reads as a formula
  setCell(src, 2, 1, 0.1);
  setCell(src, 3, 3, "日本語");
  ObjectPtr destBook = addBook();
  ObjectPtr dest = sheet(destBook, 1);
  // Taken before the copy, so the sheet can be recognized afterwards by the name it had.
  const std::string destName = automation::get(dest, "Name").toString();
  // Row 5, column 5 is outside everything the source holds, so it becomes empty only if the copy
  // also clears cells.
  setCell(dest, 5, 5, "old");
  // The destination is a single cell, the top left corner from which the copied cells are laid
  // out.
  automation::call(obj(automation::get(src, "Cells")), "Copy", Args().add("Destination", cell(dest, 1, 1)));
  // The copy leaves the destination's workbook with its own sheets only (no
  // helper sheet of the copy stays behind).
  ObjectPtr destSheets = obj(automation::get(destBook, "Worksheets"));
  EXPECT_EQ(automation::get(destSheets, "Count").toLong(), 1);
  EXPECT_EQ(automation::get(sheet(destBook, 1), "Name").toString(), destName);
  // Were the copied texts typed in again, 007 would turn into a number and =A1 into a formula. The
  // kinds have to come across with the contents.
  EXPECT_EQ(value(dest, 1, 1), Variant("007"));
  EXPECT_EQ(value(dest, 1, 2), Variant("=A1"));
  EXPECT_EQ(value(dest, 2, 1), Variant(0.1));
  EXPECT_EQ(value(dest, 3, 3), Variant("日本語"));
  EXPECT_TRUE(value(dest, 2, 2).isEmpty());
  EXPECT_TRUE(value(dest, 5, 5).isEmpty());  // the copy replaces the whole sheet
}

// Stands outside the fixture because it quits the application itself and then goes on to ask it:
// the object must still answer after Quit. Visible is set to True first, so the False at the end
// is the work of Quit.
TEST(CalcApplicationQuit, AQuitApplicationIsNotVisible) {
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  automation::call(obj(automation::get(app, "Workbooks")), "Add");
  automation::put(app, "Visible", true);
  EXPECT_TRUE(automation::get(app, "Visible").toBool());
  automation::call(app, "Quit");
  EXPECT_FALSE(automation::get(app, "Visible").toBool());
}

TEST_F(CalcApplicationTest, CopiesEveryCellOfASheetAndDeletesASheet) {
  ObjectPtr from = addBook();
  ObjectPtr src = sheet(from, 1);
  setCell(src, 1, 1, "head");
  setCell(src, 2, 1, 4.0);
  setCell(src, 2, 2, "=A2*3");
  ObjectPtr to = addBook();
  ObjectPtr dest = sheet(to, 1);
  automation::call(obj(automation::get(src, "Cells")), "Copy", Args().add("Destination", cell(dest, 1, 1)));
  EXPECT_EQ(value(dest, 1, 1), Variant("head"));
  EXPECT_EQ(value(dest, 2, 1), Variant(4.0));
  EXPECT_EQ(value(dest, 2, 2), Variant(12.0));
  // Changing the copied A2 to 5 makes the copied =A2*3 give 15. A cell that had received only the
  // value would still show 12.
  setCell(dest, 2, 1, 5.0);
  EXPECT_EQ(value(dest, 2, 2), Variant(15.0));  // the formula came along

  // Formulas over another sheet keep their values in the other book, texts
  // as texts; text in quotes that looks like a reference is no reference.
  ObjectPtr other = obj(automation::call(obj(automation::get(from, "Worksheets")), "Add"));
  automation::put(other, "Name", "Src");
  setCell(other, 1, 1, 7.0);
  setCell(other, 1, 2, "seven");
  // The dot after the sheet's name is Calc's own notation, and $ makes the reference to the sheet
  // absolute. The destination's workbook has no sheet Src, so these references have nothing to
  // point to there.
  setCell(src, 3, 1, "=Src.A1*2");
  setCell(src, 3, 2, "=$Src.B1");
  setCell(src, 3, 3, "=\"Src.A1\"");
  // This second copy also puts 4 back over the 5 written into the destination's A2, which is why
  // B2 is expected to be 12 again below.
  automation::call(obj(automation::get(src, "Cells")), "Copy", Args().add("Destination", cell(dest, 1, 1)));
  // Src.A1 holds 7, so the value carried over is 7 * 2 = 14.
  EXPECT_EQ(value(dest, 3, 1), Variant(14.0));
  EXPECT_EQ(value(dest, 3, 2), Variant("seven"));
  EXPECT_EQ(value(dest, 3, 3), Variant("Src.A1"));
  EXPECT_EQ(value(dest, 2, 2), Variant(12.0));

  ObjectPtr sheets = obj(automation::get(to, "Worksheets"));
  ObjectPtr extra = obj(automation::call(sheets, "Add"));
  // Removes the sheet just added, which brings the workbook back to one sheet, the state in which
  // the next Delete must be refused.
  automation::call(extra, "Delete");
  EXPECT_EQ(automation::get(sheets, "Count").toLong(), 1);
  try {
    automation::call(dest, "Delete");  // the last sheet stays
    FAIL() << "the last sheet was deleted";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), 1004);
  }
}

TEST_F(CalcApplicationTest, RunCallsTheWorkbooksBasicFunction) {
  const std::string path = testsupport::scratchPath("book.ods");
  // Works on a copy in the scratch folder, replacing that of an earlier run, so the test data
  // stays as it is. KBX_TEST_DATA_DIR has to be a string literal, since it is joined to the rest
  // of the path by the preprocessor's adjacent text.
  fs::copy_file(KBX_TEST_DATA_DIR "/spreadsheet/book.ods", path, fs::copy_options::overwrite_existing);
  ObjectPtr book = obj(automation::call(books(), "Open", Args().add("fileName", path)));
  ASSERT_TRUE(book);
  // The text before the exclamation mark names the open workbook and the rest the function; what
  // follows in the list are the function's own arguments.
  EXPECT_EQ(automation::call(app, "Run", {"book.ods!Twice", int16_t{21}}).toDouble(), 42.0);
  // The longer form: the workbook in apostrophes and the function qualified by its module.
  EXPECT_EQ(automation::call(app, "Run", {"'book.ods'!Module1.Greeting", "Calc"}).toString(), "Hello, Calc");
  // One miss for each part of the name: a function the book lacks, a workbook that is not open,
  // and the mere beginning of an existing function's name, which must not match Twice.
  for (const char* missing : {"book.ods!NoSuchMacro", "other.xls!Twice", "book.ods!Twi"}) {
    try {
      automation::call(app, "Run", {missing, 1.0});
      ADD_FAILURE() << missing << " ran";
    } catch (const automation::Error& e) {
      EXPECT_EQ(e.number(), 1004) << missing;
    }
  }
}

TEST_F(CalcApplicationTest, TheVisibleApplicationIsActiveAndBindsItsWorkbookByPath) {
  // A hidden application is no active one.
  EXPECT_THROW(automation::getActiveObject("Excel.Application"), automation::Error);

  const std::string path = testsupport::scratchPath("bound.xls");
  {
    ObjectPtr book = addBook();
    setCell(sheet(book, 1), 1, 1, "bound");
    fs::remove(path);
    // The file is written and its workbook closed first, so that binding by path further down has
    // to open it.
    automation::call(book, "SaveAs", Args().add("Filename", path));
    automation::call(book, "Close", Args().add("SaveChanges", false));
  }
  // Becoming visible is what makes the application findable as the active one; until here the same
  // look-up raised an error.
  automation::put(app, "Visible", true);
  ObjectPtr active = automation::getActiveObject("excel.application");
  ASSERT_TRUE(active);
  // Compares the server processes, not the object pointers: what matters is that the look-up led
  // to the application this test started.
  EXPECT_EQ(automation::serverProcessId(active), automation::serverProcessId(app));
  EXPECT_TRUE(automation::get(active, "Visible").toBool());

  ObjectPtr bound = automation::getObject(path);
  ASSERT_TRUE(bound);
  EXPECT_EQ(automation::get(bound, "Name").toString(), "bound.xls");
  EXPECT_EQ(automation::get(books(), "Count").toLong(), 1);  // opened in the visible application
  EXPECT_EQ(value(sheet(bound, 1), 1, 1), Variant("bound"));
  // It opens hidden; the caller shows its window.
  ObjectPtr window = obj(automation::get(app, "Windows", {"bound.xls"}));
  EXPECT_FALSE(automation::get(window, "Visible").toBool());
  // Asking again gives the same workbook, not a second copy.
  automation::getObject(path);
  EXPECT_EQ(automation::get(books(), "Count").toLong(), 1);

  automation::put(app, "Visible", false);
  // The look-up fails again although the object it gave earlier is still held, so the entry
  // follows Visible and not the references to the application.
  EXPECT_THROW(automation::getActiveObject("Excel.Application"), automation::Error);
}

TEST_F(CalcApplicationTest, AddInsAreListedPerUserAndCopiedIntoTheAddInFolder) {
  const std::string file = testsupport::scratchPath("tool.xla");
  // The temporary stream is closed at the end of this statement, so the content is on disk before
  // Add copies the file.
  std::ofstream(file) << "add-in";
  ObjectPtr addIns = obj(automation::get(app, "AddIns"));
  // The list belongs to the user and outlives an application, so it may already hold entries. The
  // later check counts from here and not from zero.
  const int before = automation::get(addIns, "Count").toLong();
  ObjectPtr added = obj(automation::call(addIns, "Add", Args().add("Filename", file).add("CopyFile", true)));
  EXPECT_EQ(automation::get(added, "Name").toString(), "tool.xla");
  EXPECT_FALSE(automation::get(added, "Installed").toBool());
  automation::put(added, "Installed", true);
  // With CopyFile set, FullName is the path of the copy and no longer that of the file given to
  // Add.
  const std::string copied = automation::get(added, "FullName").toString();
  EXPECT_NE(copied, file);
  EXPECT_EQ(readFile(copied), "add-in");

  // Another application of the user sees the list.
  ObjectPtr other = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr list = obj(automation::get(other, "AddIns"));
  EXPECT_EQ(automation::get(list, "Count").toLong(), before + 1);
  // The second application sees the Installed flag set through the first, and finds the entry by
  // its name in other letter case.
  EXPECT_TRUE(automation::get(obj(automation::get(other, "AddIns", {"TOOL.XLA"})), "Installed").toBool());
  // TearDown quits only the fixture's own application, so this one has to be quit here.
  automation::call(other, "Quit");

  try {
    // No file of this name is created by the test, so the copying has nothing to read and Add must
    // raise an error.
    automation::call(addIns, "Add", Args().add("Filename", testsupport::scratchPath("missing.xla")).add("CopyFile", true));
    FAIL() << "a missing add-in was added";
  } catch (const automation::Error& e) {
    EXPECT_EQ(e.number(), 1004);
  }
}

TEST_F(CalcApplicationTest, TheCallLogKeepsEachCallAndItsArguments) {
  ObjectPtr ws = sheet(addBook(), 1);
  setCell(ws, 4, 2, "logged");
  automation::call(app, "Calculate");
  // The log is read while the application is still running, so the entries of the calls above must
  // already be in the file.
  const std::string log = readFile(calctest::callLogPath());
  EXPECT_NE(log.find("Workbooks.Add()"), std::string::npos) << log;
  EXPECT_NE(log.find("Worksheet.Cells(4, 2)"), std::string::npos) << log;
  // A property that is set appears with \" =\" before its value, while a call or an indexed read
  // has its arguments directly in parentheses. Texts are logged in quotes.
  EXPECT_NE(log.find("Range.Value =(\"logged\")"), std::string::npos) << log;
  EXPECT_NE(log.find("Application.Calculate()"), std::string::npos) << log;
}

TEST(CalcTextRules, FormulasAndTypedNumbers) {
  EXPECT_EQ(spreadsheet::calcFormula("=SUM(A1,B1)"), "=SUM(A1;B1)");
  // Only the commas that separate arguments become semicolons; the one inside the quoted text
  // stays, or the text itself would change.
  EXPECT_EQ(spreadsheet::calcFormula("=IF(A1>0,\"a,b\",C1)"), "=IF(A1>0;\"a,b\";C1)");
  // The whole text has to be a number: trailing words, a leading blank, a decimal comma and nan
  // are all refused. This is stricter than a Variant's conversion, which takes \" 12 \" as 12.
  struct Case {
    const char* text;
    bool number;
    double value;
  } cases[] = {{"12", true, 12}, {"-1.5e3", true, -1500}, {"+4", true, 4}, {"12 apples", false, 0},
               {" 12", false, 0}, {"", false, 0}, {"nan", false, 0}, {"1,5", false, 0}};
  for (const auto& c : cases) {
    double v = 0;
    EXPECT_EQ(spreadsheet::readsAsNumber(c.text, v), c.number) << c.text;
    // The value is compared only for texts that are numbers; for the others the test makes no
    // demand on what is left in v.
    if (c.number) {
      EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    }
  }
}

// Last: this program lets go of Calc, and Calc ends with the last
// application that used it.
TEST(CalcApplicationEnd, CalcEndsWithItsLastApplication) {
  ASSERT_GT(spreadsheet::officeProcessId(), 0);
  // Gives up this program's own hold on Calc, which would otherwise keep it running after the
  // application below is gone.
  spreadsheet::releaseOffice();
  {
    // The application is let go at the end of this block without a Quit and with a workbook still
    // open: dropping the last reference has to be enough for Calc to end.
    ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
    automation::call(obj(automation::get(app, "Workbooks")), "Add");
    EXPECT_GT(spreadsheet::officeProcessId(), 0);
  }
  // Calc ends on its own time, so its process id is polled until it is 0. The limit of three
  // minutes only keeps a failing run from hanging; a good one goes on within about 50 milliseconds
  // of the end.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
  while (spreadsheet::officeProcessId() != 0 && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The loop also stops at the deadline, so the id is asked for once more to tell the two outcomes
  // apart.
  EXPECT_EQ(spreadsheet::officeProcessId(), 0);
}

}  // namespace
