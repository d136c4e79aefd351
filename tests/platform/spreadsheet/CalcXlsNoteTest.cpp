// Workbooks saved in the .xls form: the rule of the numbers that form
// changes agrees with what Calc's file really gives back, and the save
// names every changed cell to the caller.
#include <gtest/gtest.h>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>

#include <algorithm>
#include <filesystem>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "platform/RealText.h"
#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcSheetImpl.h"
#include "platform/spreadsheet/XlsFileNumbers.h"
#include "platform/spreadsheet/XlsNumbers.h"
#include "platform/Encoding.h"
#include "tests/support/ScratchFiles.h"
#include "tests/support/CalcTestEnvironment.h"
#include "tests/support/RoundTripDoubles.h"
#include "tests/support/SpreadsheetReals.h"

namespace {

namespace fs = std::filesystem;
using automation::Args;
using automation::ObjectPtr;
using automation::Variant;
using automation::VarType;
using spreadsheet::CalcBook;
using spreadsheet::CalcSheet;
using namespace spreadsheet::uno;
using css::uno::Any;
using css::uno::UNO_QUERY_THROW;
using spreadsheet::xlsChangesValue;
using spreadsheet::xlsStoredValue;

const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

std::string cellName(int row, int col) {
  std::string letters;
  for (int c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

// Values that Calc's .xls form changes or keeps, and what it gives back.
struct Row {
  double value;
  double stored;
};
const std::vector<Row> kRows = {
    {0.7000000000000001, 0.7},      // hundredfold rounds to 70
    {-0.7000000000000001, -0.7},
    {-3.0700000000000003, -3.07},
    {99999.98999999999, 99999.99},
    {-0.0, 0.0},                    // stored as the whole number 0
    {0.1, 0.1},                     // 10/100 is 0.1 again
    {0.07, 0.07},
    {0.30000000000000004, 0.30000000000000004},  // hundredfold not whole
    {1e-300, 1e-300},
    {123456.78, 123456.78},
    {5e8 + 0.5, 5e8 + 0.5},         // hundredfold beyond the whole numbers stored
    {5368709.140000001, 5368709.140000001},  // hundredfold whole, but beyond them too
    {-536870912.0, -536870912.0},   // the lowest whole number stored
    {536870912.0, 536870912.0},     // beyond them: stored as a double
    {1e300, 1e300},
    {4.9e-324, 4.9e-324},
};

TEST(XlsNumbers, TheRuleGivesWhatTheFormHolds) {
  for (const Row& row : kRows) {
    SCOPED_TRACE(platform::realText(row.value));
    EXPECT_TRUE(testsupport::sameBits(xlsStoredValue(row.value), row.stored))
        << platform::realText(xlsStoredValue(row.value));
    EXPECT_EQ(xlsChangesValue(row.value), !testsupport::sameBits(row.value, row.stored));
  }
}

TEST(XlsNumbers, TheNoteNamesEachChangedCellAndCountsThoseBeyondTwenty) {
  EXPECT_EQ(spreadsheet::formChangeNote("/d/a.xls", {}), "");
  EXPECT_EQ(spreadsheet::formChangeNote("/d/a.xls", {{"Sheet1", "B3", 0.7000000000000001, 0.7}, {"売上", "A1", -0.0, 0.0}}),
            "ワークブック(/d/a.xls)を .xls 形式で保存したため、次のセルの値が変わりました："
            "Sheet1!B3 0.7000000000000001→0.7、売上!A1 -0→0");
  std::vector<spreadsheet::ChangedCell> many;
  for (int r = 1; r <= 23; ++r) many.push_back({"S", cellName(r, 1), -0.0, 0.0});
  const std::string note = spreadsheet::formChangeNote("a.xls", many);
  EXPECT_NE(note.find("S!A20 -0→0"), std::string::npos) << note;
  EXPECT_EQ(note.find("S!A21"), std::string::npos) << note;
  EXPECT_TRUE(note.ends_with("S!A20 -0→0 …（ほか 3 セル）")) << note;
}

// Every value of the table, then thousands of random doubles.
std::vector<double> tableAndRandomReals() {
  std::vector<double> values;
  for (const Row& row : kRows) values.push_back(row.value);
  const std::vector<double> reals = testsupport::spreadsheetReals();
  values.insert(values.end(), reals.begin(), reals.end());
  return values;
}

// Every value of the table and thousands of random doubles, saved as .xls
// and opened again: the cells the rule names are exactly the cells whose
// value came back otherwise, with the value it predicts; the note names the
// first twenty of them and counts the rest.
TEST(XlsNumbers, CalcsXlsFileChangesExactlyTheCellsTheRuleNames) {
  const std::vector<double> values = tableAndRandomReals();
  constexpr int kCols = 10;
  auto book = CalcBook::create(false);
  std::vector<spreadsheet::CellWrite> writes;
  std::vector<std::string> predicted;
  for (size_t i = 0; i < values.size(); ++i) {
    const int row = static_cast<int>(i / kCols) + 1, col = static_cast<int>(i % kCols) + 1;
    writes.push_back({row, col, Variant(values[i])});
    if (xlsChangesValue(values[i])) predicted.push_back("Sheet1!" + cellName(row, col));
  }
  ASSERT_GT(predicted.size(), 20u);
  book->write(*book->sheet(0), writes);
  const std::string xls = testsupport::scratchPath("changed.xls");
  const std::string note = book->saveAs(xls, spreadsheet::SaveFormat::ByExtension);
  book->close();

  auto again = CalcBook::open(xls, false);
  const int rows = static_cast<int>((values.size() + kCols - 1) / kCols);
  const std::vector<Variant> cells = again->sheet(0)->values(1, 1, rows, kCols);
  std::vector<std::string> changed;
  for (size_t i = 0; i < values.size(); ++i) {
    const std::string name = "Sheet1!" + cellName(static_cast<int>(i / kCols) + 1, static_cast<int>(i % kCols) + 1);
    ASSERT_EQ(cells[i].type(), VarType::Double) << name;
    const double got = cells[i].toDouble();
    if (testsupport::sameBits(got, values[i])) continue;
    changed.push_back(name);
    EXPECT_TRUE(testsupport::sameBits(got, xlsStoredValue(values[i])))
        << name << ": " << platform::realText(values[i]) << " came back as " << platform::realText(got);
  }
  again->close();
  EXPECT_EQ(changed, predicted);

  const std::string head = "ワークブック(" + xls + ")を .xls 形式で保存したため、次のセルの値が変わりました：";
  EXPECT_TRUE(note.starts_with(head)) << note;
  for (size_t i = 0; i < predicted.size(); ++i)
    EXPECT_EQ(note.find(predicted[i] + " ") != std::string::npos, i < 20) << predicted[i] << "\n" << note;
  EXPECT_TRUE(note.ends_with(" …（ほか " + std::to_string(predicted.size() - 20) + " セル）")) << note;
}

// Values the .xls file shows it kept, and those it leaves in doubt (with
// the value it holds), in a small workbook (its stream in the compound
// file's mini stream) and a large one; in a row of neighbouring numbers
// (one record of several) and alone.  The file's sheets count in the
// book's order.
TEST(XlsFileNumbers, TheFileLeavesInDoubtExactlyTheValuesItCannotShow) {
  struct Case {
    double value;
    bool doubt;
    double held;
  };
  const std::vector<Case> cases = {
      {2.5, false, 2.5},          // 250 hundredths, and 2.5 is a double
      {0.25, false, 0.25},        // 25 hundredths
      {12345.0, false, 12345.0},  // a whole number
      {-536870912.0, false, -536870912.0},
      {1e300, false, 1e300},  // 8-byte doubles
      {0.30000000000000004, false, 0.30000000000000004},
      {536870912.0, false, 536870912.0},
      {0.7, true, 0.7},  // 70 hundredths: 0.7000000000000001 is held so too
      {0.7000000000000001, true, 0.7},
      {-3.07, true, -3.07},
      {0.0, true, 0.0},  // -0 is held so too
      {-0.0, true, 0.0},
  };
  for (const int filler : {0, 2000}) {
    SCOPED_TRACE(filler);
    auto book = CalcBook::create(false);
    std::vector<spreadsheet::CellWrite> row, alone, other;
    for (size_t i = 0; i < cases.size(); ++i) {
      row.push_back({1, static_cast<int>(i) + 1, Variant(cases[i].value)});
      alone.push_back({3 + 2 * static_cast<int>(i), 2, Variant(cases[i].value)});
    }
    for (int r = 1; r <= filler; ++r) alone.push_back({r, 20, Variant(r * 4.0)});
    book->write(*book->sheet(0), row);
    book->write(*book->sheet(0), alone);
    const auto second = book->insertSheet(1, "Other");
    book->write(*second, {{2, 3, Variant(-0.0)}, {2, 4, Variant("text")}, {2, 5, Variant("=1/3")}});
    const std::string xls = testsupport::scratchPath("doubt" + std::to_string(filler) + ".xls");
    book->saveCopyAs(xls);
    book->close();

    std::vector<std::string> want;
    for (size_t i = 0; i < cases.size(); ++i)
      if (cases[i].doubt)
        for (const auto& [r, c] : {std::pair{0, static_cast<int>(i)}, {2 + 2 * static_cast<int>(i), 1}})
          want.push_back("0 " + cellName(r + 1, c + 1) + " " + platform::realText(cases[i].held));
    want.push_back("1 C2 0");
    std::sort(want.begin(), want.end());
    const auto got = spreadsheet::xlsFileUnsureNumbers(xls);
    ASSERT_TRUE(got);
    std::vector<std::string> seen;
    for (const auto& n : *got)
      seen.push_back(std::to_string(n.sheet) + " " + cellName(n.row + 1, n.col + 1) + " " + platform::realText(n.value));
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, want);
  }
}

// A file that is no compound file, whose chains lead out of it or round in
// a loop, or whose sheet is not where the book's records say, is not read
// (the note then comes from the book's numbers).
TEST(XlsFileNumbers, AFileOutOfShapeIsNotRead) {
  auto book = CalcBook::create(false);
  std::vector<spreadsheet::CellWrite> cells;
  for (int r = 1; r <= 2000; ++r) cells.push_back({r, 1, Variant(r * 0.7)});
  book->write(*book->sheet(0), cells);
  const std::string xls = testsupport::scratchPath("shape.xls");
  book->saveCopyAs(xls);
  book->close();
  const std::string bytes = platform::readFileBytes(xls).value();
  ASSERT_TRUE(spreadsheet::xlsUnsureNumbers(bytes));
  auto put32 = [](std::string b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
    return b;
  };
  const uint32_t firstFat = static_cast<uint8_t>(bytes[0x4C]) | static_cast<uint8_t>(bytes[0x4D]) << 8;
  const size_t fatAt = (firstFat + 1) * 512;
  std::string looped = bytes;
  for (size_t i = 0; i < 128; ++i) looped = put32(looped, fatAt + 4 * i, static_cast<uint32_t>(i));  // each to itself
  // The sheet's BOUNDSHEET record (place, visibility, type, name) pointing
  // one byte past the sheet's records.
  std::string misplaced = bytes;
  const size_t sheetRecord = misplaced.find(std::string("\0\0\x06\0Sheet1", 10));
  ASSERT_NE(sheetRecord, std::string::npos);
  ++misplaced[sheetRecord - 4];
  const std::vector<std::pair<const char*, std::string>> shapes = {
      {"empty", ""},
      {"the header alone", bytes.substr(0, 512)},
      {"cut short", bytes.substr(0, bytes.size() / 2)},
      {"no signature", "X" + bytes.substr(1)},
      {"odd sectors", put32(bytes, 0x1C, 0xFFFE | 10u << 16)},
      {"4096-byte sectors in a shorter file", put32(bytes.substr(0, 1000), 0x1C, 0xFFFE | 12u << 16)},
      {"more table sectors than the file", put32(bytes, 0x2C, 0x7FFFFFFF)},
      {"the directory outside", put32(bytes, 0x30, 0x00FFFFFF)},
      {"a looped chain", looped},
      {"a sheet's records not where its record says", misplaced},
  };
  for (const auto& [what, shape] : shapes) EXPECT_FALSE(spreadsheet::xlsUnsureNumbers(shape)) << what;
}

// The numbers are read where Calc leaves rows out of a block's plain
// doubles (hidden rows) and where a number is the double Calc marks cells
// without a number by: the note still names exactly the changed cells.
TEST(XlsNumbers, TheNoteNamesTheChangedCellsAmongHiddenRows) {
  auto book = CalcBook::create(false);
  const auto kept = book->sheet(0);
  CalcSheet& sheet = *kept;
  const double marker = std::numeric_limits<double>::min();
  book->write(sheet, {{1, 1, Variant(0.5)}, {2, 1, Variant(0.7000000000000001)}, {3, 1, Variant(marker)},
                      {4, 1, Variant(-0.7000000000000001)}, {5, 1, Variant(2.5)}, {1, 2, Variant(-0.0)},
                      {2, 2, Variant(1.0)}, {3, 2, Variant(3.0700000000000003)}, {4, 2, Variant(4.0)},
                      {5, 2, Variant(5.0)}});
  const Reference<css::container::XIndexAccess> rows(
      Reference<css::table::XColumnRowRange>(sheet.impl().sheet, UNO_QUERY_THROW)->getRows(), UNO_QUERY_THROW);
  for (int hidden : {1, 3})
    Reference<css::beans::XPropertySet>(rows->getByIndex(hidden), UNO_QUERY_THROW)
        ->setPropertyValue("IsVisible", Any(false));
  const std::string xls = testsupport::scratchPath("hidden.xls");
  const std::string note = book->saveAs(xls, spreadsheet::SaveFormat::ByExtension);
  book->close();
  EXPECT_EQ(note, "ワークブック(" + xls + ")を .xls 形式で保存したため、次のセルの値が変わりました："
                  "Sheet1!B1 -0→0、Sheet1!A2 0.7000000000000001→0.7、Sheet1!B3 3.0700000000000003→3.07、"
                  "Sheet1!A4 -0.7000000000000001→-0.7");
}

// The .xlsx and .ods forms keep 15 significant digits, sometimes fewer, and
// no rule tells which: the values of the table and thousands of random
// doubles saved in each form and opened again; the note names exactly the
// cells whose value came back otherwise, each with the value it came back
// as, the first twenty by name and the rest counted, in both saves.
TEST(WorkbookForms, TheXlsxAndOdsSavesNameExactlyTheCellsTheirFileChanges) {
  const std::vector<double> values = tableAndRandomReals();
  constexpr int kCols = 10;
  const int rows = static_cast<int>((values.size() + kCols - 1) / kCols);
  auto book = CalcBook::create(false);
  std::vector<spreadsheet::CellWrite> writes;
  for (size_t i = 0; i < values.size(); ++i)
    writes.push_back({static_cast<int>(i / kCols) + 1, static_cast<int>(i % kCols) + 1, Variant(values[i])});
  book->write(*book->sheet(0), writes);
  for (const std::string form : {".xlsx", ".ods"}) {
    SCOPED_TRACE(form);
    const std::string saved = testsupport::scratchPath("changed" + form), copy = testsupport::scratchPath("changed-copy" + form);
    for (const auto& [path, note] : {std::pair{saved, book->saveCopyAs(saved)}, {copy, book->saveCopyAs(copy)}}) {
      auto again = CalcBook::open(path, false);
      const std::vector<Variant> cells = again->sheet(0)->values(1, 1, rows, kCols);
      again->close();
      std::vector<std::string> changed;
      for (size_t i = 0; i < values.size(); ++i) {
        const double got = cells[i].toDouble();
        if (testsupport::sameBits(got, values[i])) continue;
        changed.push_back("Sheet1!" + cellName(static_cast<int>(i / kCols) + 1, static_cast<int>(i % kCols) + 1) +
                          " " + platform::realText(values[i]) + "→" + platform::realText(got));
      }
      ASSERT_GT(changed.size(), 20u);
      std::string want = "ワークブック(" + path + ")を " + form + " 形式で保存したため、次のセルの値が変わりました：";
      for (size_t i = 0; i < 20; ++i) want += (i ? "、" : "") + changed[i];
      want += " …（ほか " + std::to_string(changed.size() - 20) + " セル）";
      EXPECT_EQ(note, want);
    }
  }
  // A book whose numbers the form keeps gives no note.
  auto kept = CalcBook::create(false);
  kept->write(*kept->sheet(0), {{1, 1, Variant(0.5)}, {2, 1, Variant(-0.0)}, {1, 2, Variant(123456.25)}});
  EXPECT_EQ(kept->saveCopyAs(testsupport::scratchPath("kept.ods")), "");
  kept->close();
  book->close();
}

// The book's numbers compared with the saved file's come from Calc in one
// call per block of number cells, asked before the store: books of one
// block, of blocks side by side and below one another on several sheets, and
// of more blocks than are asked at once, whose numbers are read after the
// store.  The note names the changed cells sheet by sheet, each sheet's row
// by row, as Calc's opening of the saved file gives them.
TEST(WorkbookForms, TheOdsNoteFollowsTheBooksCellsHoweverTheyLieInBlocks) {
  struct Cell {
    int sheet, row, col;
  };
  auto blocks = [](int sheet, std::vector<std::pair<int, int>> columnsAndRows) {
    std::vector<Cell> cells;
    for (const auto& [col, rows] : columnsAndRows)
      for (int r = 1; r <= rows; ++r) cells.push_back({sheet, r, col});
    return cells;
  };
  std::vector<Cell> sideBySide = blocks(0, {{1, 30}, {3, 12}, {4, 12}, {7, 5}});
  for (const Cell& c : blocks(1, {{2, 25}})) sideBySide.push_back(c);
  std::vector<Cell> many;
  for (int i = 0; i < 12; ++i) many.push_back({0, 1 + 2 * i, 1 + (i % 3) * 2});
  for (const Cell& c : blocks(0, {{8, 25}})) many.push_back(c);
  struct Case {
    const char* what;
    std::vector<Cell> cells;
  };
  const std::vector<Case> cases = {
      {"one block", blocks(0, {{1, 25}, {2, 25}})},
      {"blocks side by side on two sheets", sideBySide},
      {"more blocks than are asked at once", many},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto book = CalcBook::create(false);
    book->insertSheet(1, "Other");
    std::vector<std::vector<spreadsheet::CellWrite>> writes(2);
    for (size_t i = 0; i < c.cells.size(); ++i)
      writes[c.cells[i].sheet].push_back({c.cells[i].row, c.cells[i].col, Variant((i + 1) / 7.0)});
    for (int s = 0; s < 2; ++s)
      if (!writes[s].empty()) book->write(*book->sheet(s), writes[s]);
    const std::string path = testsupport::scratchPath("blocks.ods");
    const std::string note = book->saveCopyAs(path);
    book->close();

    auto again = CalcBook::open(path, false);
    std::vector<std::tuple<int, int, int, std::string>> changed;
    for (size_t i = 0; i < c.cells.size(); ++i) {
      const Cell& cell = c.cells[i];
      const double got = again->sheet(cell.sheet)->cell(cell.row, cell.col).toDouble();
      if (!testsupport::sameBits(got, (i + 1) / 7.0))
        changed.emplace_back(cell.sheet, cell.row, cell.col,
                             (cell.sheet ? "Other!" : "Sheet1!") + cellName(cell.row, cell.col) + " " +
                                 platform::realText((i + 1) / 7.0) + "→" + platform::realText(got));
    }
    again->close();
    std::sort(changed.begin(), changed.end());
    ASSERT_GT(changed.size(), 20u);
    std::string want = "ワークブック(" + path + ")を .ods 形式で保存したため、次のセルの値が変わりました：";
    for (size_t i = 0; i < 20; ++i) want += (i ? "、" : "") + std::get<3>(changed[i]);
    want += " …（ほか " + std::to_string(changed.size() - 20) + " セル）";
    EXPECT_EQ(note, want);
  }
}

// Through the application object: SaveAs of an .xls returns the note, sheet
// by sheet in the book's order; a book with nothing changed returns Empty,
// and the .ods form its own note.
TEST(XlsNumbers, TheApplicationsSaveReturnsTheNote) {
  ObjectPtr app = automation::createObjectOrThrow("Excel.Application");
  ObjectPtr book = automation::call(automation::get(app, "Workbooks").toObject(), "Add").toObject();
  auto cell = [&](const ObjectPtr& sheet, int r, int c) {
    return automation::get(sheet, "Cells", {Variant(int32_t{r}), Variant(int32_t{c})}).toObject();
  };
  ObjectPtr first = automation::get(book, "Worksheets", {Variant(int32_t{1})}).toObject();
  automation::put(cell(first, 1, 1), "Value", Variant(0.1));
  const std::string ods = testsupport::scratchPath("kept.ods"), xls = testsupport::scratchPath("note.xls"), copy = testsupport::scratchPath("note-copy.xls");
  EXPECT_EQ(automation::call(book, "SaveAs", Args().add("Filename", Variant(xls))).type(), VarType::Empty);
  automation::put(cell(first, 3, 2), "Value", Variant(0.7000000000000001));
  ObjectPtr second = automation::call(automation::get(book, "Worksheets").toObject(), "Add").toObject();
  automation::put(second, "Name", Variant("Other"));
  automation::put(cell(second, 2, 1), "Value", Variant(-0.0));
  automation::put(cell(second, 1, 3), "Value", Variant("0.7000000000000001 as text"));
  // The added sheet goes before the first one: the cells come in the
  // book's order of sheets.
  const std::string want = "、次のセルの値が変わりました：Other!A2 -0→0、Sheet1!B3 0.7000000000000001→0.7";
  const std::string prefix = "を .xls 形式で保存したため";
  EXPECT_EQ(automation::call(book, "Save").toString(), "ワークブック(" + xls + ")" + prefix + want);
  EXPECT_EQ(automation::call(book, "SaveCopyAs", {Variant(copy)}).toString(),
            "ワークブック(" + copy + ")" + prefix + want);
  // The .ods form keeps -0 but not the 16th digit.
  EXPECT_EQ(automation::call(book, "SaveAs", Args().add("Filename", Variant(ods))).toString(),
            "ワークブック(" + ods + ")を .ods 形式で保存したため、次のセルの値が変わりました：Sheet1!B3 0.7000000000000001→0.7");
  automation::call(book, "Close", Args().add("SaveChanges", Variant(false)));
  automation::tryCall(app, "Quit");
}

}  // namespace
