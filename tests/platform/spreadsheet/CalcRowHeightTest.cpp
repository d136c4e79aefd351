// Rows after blocks of cells written: each row has the height Calc fits to
// its cells, whether the write left Calc's fitting out (plain values into
// empty cells of the default look) or not (a line break, a wrapped text).
#include <gtest/gtest.h>

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNameAccess.hpp>
#include <com/sun/star/container/XNameContainer.hpp>
#include <com/sun/star/document/XEmbeddedScripts.hpp>
#include <com/sun/star/script/XLibraryContainer.hpp>
#include <com/sun/star/lang/XMultiServiceFactory.hpp>
#include <com/sun/star/style/XStyleFamiliesSupplier.hpp>
#include <com/sun/star/table/XColumnRowRange.hpp>

#include <functional>
#include <string>
#include <vector>

#include "platform/automation/Automation.h"
#include "platform/spreadsheet/CalcBook.h"
#include "platform/spreadsheet/CalcBookImpl.h"
#include "platform/spreadsheet/CalcSheetImpl.h"
#include "tests/support/CalcTestEnvironment.h"

namespace {

using automation::Variant;
using spreadsheet::CalcBook;
using spreadsheet::CalcSheet;
using namespace spreadsheet::uno;
using css::uno::Any;
using css::uno::UNO_QUERY_THROW;

// The initialiser runs before the tests start, so the environment is registered in time; gtest
// then owns the object and deletes it.
const auto* const env = ::testing::AddGlobalTestEnvironment(new calctest::CalcEnvironment);

// The size shared by the table, the cells written and the rows measured. `plainTable` pushes
// exactly three values a row and `withText` replaces `t[1][2]`, so fewer than 2 rows or a column
// count other than 3 would break them.
constexpr int kRows = 4, kCols = 3;

Reference<css::beans::XPropertySet> rowsOf(CalcSheet& sheet) {
  // UNO positions count from 0 and include the last cell, hence the -1; here the range is (0, 0)
  // to (2, 3), the same cells `writeBlock` addresses from row 1, column 1.
  const auto range = sheet.impl().sheet->getCellRangeByPosition(0, 0, kCols - 1, kRows - 1);
  return Reference<css::beans::XPropertySet>(
      Reference<css::table::XColumnRowRange>(range, UNO_QUERY_THROW)->getRows(), UNO_QUERY_THROW);
}

std::vector<sal_Int32> heights(CalcSheet& sheet) {
  const Reference<css::container::XIndexAccess> rows(rowsOf(sheet), UNO_QUERY_THROW);
  std::vector<sal_Int32> out;
  for (int r = 0; r < kRows; ++r) {
    // Declared anew for each row: if the property did not hold a number, the extraction would
    // leave 0 here, not the height of the row before.
    sal_Int32 h = 0;
    Reference<css::beans::XPropertySet>(rows->getByIndex(r), UNO_QUERY_THROW)->getPropertyValue("Height") >>= h;
    out.push_back(h);
  }
  return out;
}

// Throws if the object has no properties, so a preparation that cannot be made fails the test at
// once. The name must be plain ASCII.
void setProperty(const Reference<css::uno::XInterface>& object, const char* name, const Any& value) {
  Reference<css::beans::XPropertySet>(object, UNO_QUERY_THROW)->setPropertyValue(rtl::OUString::createFromAscii(name),
                                                                                 value);
}

std::vector<std::vector<Variant>> plainTable() {
  std::vector<std::vector<Variant>> t;
  // Row 1 holds "row1", 0.5 and "a b c"; row 4 holds "row4", 2.0 and "a b c".
  for (int r = 1; r <= kRows; ++r)
    t.push_back({Variant("row" + std::to_string(r)), Variant(r * 0.5), Variant(std::string("a b c"))});
  return t;
}

// One run on a workbook of its own. An empty `before` is skipped; `table` must hold `kRows` rows
// of `kCols` values, as it is indexed without a check.
struct Case {
  const char* name;
  // What the sheet holds before the write.
  std::function<void(CalcSheet&)> before;
  std::vector<std::vector<Variant>> table;
};

TEST(RowHeights, EveryRowHasTheHeightCalcFitsToItsCellsAfterABlockWrite) {
  auto withText = [](const std::string& text) {
    auto t = plainTable();
    // Only the third cell of the second row changes, so the other rows keep plain values beside
    // the one that may need more height.
    t[1][2] = Variant(text);
    return t;
  };
  const std::vector<Case> cases = {
      {"plain values into empty cells", {}, plainTable()},
      {"a text with a line break", {}, withText("two\nlines")},
      {"wrapped cells and a long text",
       [](CalcSheet& s) {
         // Set before the write, so the cells are still empty but no longer have the default look.
         setProperty(s.impl().sheet->getCellRangeByPosition(0, 0, kCols - 1, kRows - 1), "IsTextWrapped", Any(true));
       },
       withText(std::string(300, 'x') + " " + std::string(300, 'y'))},
      {"a long text into cells of a style that wraps texts",
       [](CalcSheet& s) {
         const auto doc = s.book().impl().doc;
         const auto style =
             Reference<css::lang::XMultiServiceFactory>(doc, UNO_QUERY_THROW)->createInstance("com.sun.star.style.CellStyle");
         const auto families = Reference<css::style::XStyleFamiliesSupplier>(doc, UNO_QUERY_THROW)->getStyleFamilies();
         // The cells refer to the style by its name, so it has to be in the family before
         // "Wrapping" is assigned to them.
         Reference<css::container::XNameContainer>(families->getByName("CellStyles"), UNO_QUERY_THROW)
             ->insertByName("Wrapping", Any(style));
         setProperty(style, "IsTextWrapped", Any(true));
         setProperty(s.impl().sheet->getCellRangeByPosition(0, 0, kCols - 1, kRows - 1), "CellStyle",
                     Any(rtl::OUString("Wrapping")));
       },
       withText(std::string(300, 'x') + " " + std::string(300, 'y'))},
      // The book has had a block written before its default style changed:
      // what the first write learnt of the style no longer holds.
      {"a long text after the default style came to wrap texts",
       [](CalcSheet& s) {
         const auto t = plainTable();
         // Goes to rows 5 to 8, below the four rows measured, so those are still empty when the
         // tested write reaches them.
         s.book().writeBlock(s, kRows + 1, 1, kRows, kCols, [&](int r, int c) -> const Variant& { return t[r][c]; });
         const auto families =
             Reference<css::style::XStyleFamiliesSupplier>(s.book().impl().doc, UNO_QUERY_THROW)->getStyleFamilies();
         const Reference<css::container::XNameAccess> cellStyles(families->getByName("CellStyles"), UNO_QUERY_THROW);
         // The measured cells have no style of their own set, so they take wrapping from "Default"
         // without being touched themselves.
         setProperty(Reference<css::uno::XInterface>(cellStyles->getByName("Default"), UNO_QUERY_THROW),
                     "IsTextWrapped", Any(true));
       },
       withText(std::string(300, 'x') + " " + std::string(300, 'y'))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto book = CalcBook::create(false);
    // Holds the sheet for as long as the reference taken from it is used.
    const auto kept = book->sheet(0);
    CalcSheet& sheet = *kept;
    if (c.before) c.before(sheet);
    // The callback's indices count from 0 within the block, while the block's place counts from 1.
    // The explicit return type hands out the table's own element; without it the lambda would
    // return a copy.
    book->writeBlock(sheet, 1, 1, kRows, kCols, [&](int r, int col) -> const Variant& { return c.table[r][col]; });
    // Read before the rows are refitted: setting "OptimalHeight" makes Calc fit them again, and
    // that result is the measure. Read afterwards, the heights would only be compared with
    // themselves.
    const auto written = heights(sheet);
    setProperty(rowsOf(sheet), "OptimalHeight", Any(true));
    EXPECT_EQ(written, heights(sheet));
    book->close();
  }
}

}  // namespace

namespace {

bool switchOn(CalcBook& book, const char* name) {
  bool on = false;
  Reference<css::beans::XPropertySet>(book.impl().doc, UNO_QUERY_THROW)
          ->getPropertyValue(rtl::OUString::createFromAscii(name)) >>=
      on;
  return on;
}

// A Basic module of the book holding `source`.
void addMacros(CalcBook& book, const std::string& source) {
  const Reference<css::script::XLibraryContainer> libs(
      Reference<css::document::XEmbeddedScripts>(book.impl().doc, UNO_QUERY_THROW)->getBasicLibraries(),
      UNO_QUERY_THROW);
  // Creating a library whose name is taken throws, so an existing "Standard" is used. The module
  // name has no such check, so this can be called only once for a book.
  if (!Reference<css::container::XNameAccess>(libs, UNO_QUERY_THROW)->hasByName("Standard"))
    libs->createLibrary("Standard");
  Reference<css::container::XNameContainer>(
      Reference<css::container::XNameAccess>(libs, UNO_QUERY_THROW)->getByName("Standard"), UNO_QUERY_THROW)
      ->insertByName("Switches", Any(str(source)));
}

void setUndo(CalcBook& book, bool on) {
  Reference<css::beans::XPropertySet>(book.impl().doc, UNO_QUERY_THROW)->setPropertyValue("IsUndoEnabled", Any(on));
}

// Calc's undo and row fitting are paused for large block writes only: after
// a run of them each is as the book had it, on or off, a macro run between
// the writes included.
TEST(RowHeights, BlockWritesLeaveUndoAndFittingAsTheyWere) {
  constexpr int kBig = 400;  // rows: a block too large for an undo step
  std::vector<std::vector<Variant>> table;
  for (int r = 1; r <= kBig; ++r) table.push_back({Variant("row" + std::to_string(r)), Variant(r * 0.5), Variant(1.0)});
  struct SwitchCase {
    const char* name;
    std::function<void(CalcBook&)> before, between;  // the first write, and the others
    bool undoAfter;
  };
  auto macroSets = [](bool on) {
    // Captures `on` by value, because the returned function runs after `macroSets` has ended. For
    // false the macro's one statement is `ThisComponent.IsUndoEnabled = False`.
    return [on](CalcBook& book) {
      addMacros(book, std::string("Sub SetUndo\n  ThisComponent.IsUndoEnabled = ") + (on ? "True" : "False") +
                          "\nEnd Sub\n");
      book.runMacro("SetUndo", {});
    };
  };
  // Each macro sets the opposite of what the book had at the first write, so putting back a value
  // remembered from then would give the wrong `undoAfter`.
  const std::vector<SwitchCase> cases = {
      {"undo on", {}, {}, true},
      {"undo off", [](CalcBook& b) { setUndo(b, false); }, {}, false},
      {"a macro turns undo off between the writes", {}, macroSets(false), false},
      {"a macro turns undo on between the writes", [](CalcBook& b) { setUndo(b, false); }, macroSets(true), true},
  };
  for (const SwitchCase& c : cases) {
    SCOPED_TRACE(c.name);
    auto book = CalcBook::create(false);
    const auto kept = book->sheet(0);
    if (c.before) c.before(*book);
    for (int block = 0; block < 3; ++block) {
      // Runs once, after the first write and before the second, so two more writes follow the
      // change and could undo it.
      if (block == 1 && c.between) c.between(*book);
      // The blocks start at rows 1, 401 and 801, so each goes into empty cells directly below the
      // last one, with the same table.
      book->writeBlock(*kept, 1 + block * kBig, 1, kBig, kCols,
                       [&](int r, int col) -> const Variant& { return table[r][col]; });
    }
    EXPECT_EQ(switchOn(*book, "IsUndoEnabled"), c.undoAfter);
    // No case changes row fitting, so it is expected on in all of them, whatever happened to undo.
    EXPECT_TRUE(switchOn(*book, "IsAdjustHeightEnabled"));
    book->close();
  }
}

}  // namespace
