/*
 * Builds a DataPilot table from a macro call's six arguments and counts the tables on a sheet for
 * callers. makePivot settles every false result before it changes the workbook; only then does it
 * replace the pivot sheet, fill a descriptor with source range and field orientations, and insert
 * the table. The helpers above it unpack field lists, find the end of the source data and set one
 * field's orientation. UNO exceptions raised while building or counting leave through fail as
 * automation errors.
 */
#include "platform/spreadsheet/PivotMacro.h"

#include <com/sun/star/beans/XPropertySet.hpp>
#include <com/sun/star/container/XIndexAccess.hpp>
#include <com/sun/star/container/XNamed.hpp>
#include <com/sun/star/sheet/DataPilotFieldOrientation.hpp>
#include <com/sun/star/sheet/GeneralFunction.hpp>
#include <com/sun/star/sheet/XCellRangeAddressable.hpp>
#include <com/sun/star/sheet/XDataPilotDataLayoutFieldSupplier.hpp>
#include <com/sun/star/sheet/XDataPilotDescriptor.hpp>
#include <com/sun/star/sheet/XDataPilotTables.hpp>
#include <com/sun/star/sheet/XDataPilotTablesSupplier.hpp>
#include <com/sun/star/sheet/XSheetCellCursor.hpp>
#include <com/sun/star/sheet/XUsedAreaCursor.hpp>
#include <com/sun/star/table/CellAddress.hpp>
#include <com/sun/star/table/CellRangeAddress.hpp>

#include <map>

#include "platform/spreadsheet/CalcApplication.h"
#include "platform/spreadsheet/CalcSheetImpl.h"
#include "platform/spreadsheet/ExcelObjects.h"

namespace spreadsheet {

namespace {

using namespace uno;
using automation::Args;
using automation::Variant;
using css::uno::Any;
using css::uno::UNO_QUERY;
using css::uno::UNO_QUERY_THROW;
namespace sheet = css::sheet;

constexpr const char* kDataLayout = "データ";
constexpr const char* kNoField = "===ThisIsNull===";

// The texts of an array argument (a single text counts as one).
std::vector<std::string> texts(const Variant& v) {
  std::vector<std::string> out;
  if (v.isArray()) {
    for (const auto& item : v.array().items)
      if (!item.isEmpty()) out.push_back(item.toString());
  } else if (!v.isEmpty()) {
    out.push_back(v.toString());
  }
  // Dropped after collecting, so a list holding only this marker ends up empty, just like an empty
  // argument.
  std::erase(out, std::string(kNoField));
  return out;
}

// The last used row of a sheet (0-based).
sal_Int32 lastUsedRow(const CalcSheet& s) {
  auto cursor = s.impl().sheet->createCursor();
  Reference<sheet::XUsedAreaCursor> used(cursor, UNO_QUERY_THROW);
  // The first move collapses the cursor to the start of the used area; the second passes true to
  // extend the selection, so the range's EndRow is the last used row.
  used->gotoStartOfUsedArea(false);
  used->gotoEndOfUsedArea(true);
  return Reference<sheet::XCellRangeAddressable>(cursor, UNO_QUERY_THROW)->getRangeAddress().EndRow;
}

// Takes a plain interface because both ordinary fields and the data layout field are passed here;
// each is asked for its property set.
void orient(const Reference<css::uno::XInterface>& field, sheet::DataPilotFieldOrientation orientation) {
  Reference<css::beans::XPropertySet>(field, UNO_QUERY_THROW)->setPropertyValue("Orientation", Any(orientation));
}

// Throws when arguments are missing or no open workbook has the sheet, but returns false for a
// column count below 1, an unknown field or an empty data list.
Variant makePivot(std::vector<Variant>& args) {
  if (args.size() < 6) fail("makePivot needs six arguments");
  const std::string name = args[0].toString();
  const int32_t columns = args[1].toLong();
  auto book = findWorkbookWithSheet(name);
  if (!book) fail("No open workbook has the sheet " + name);
  CalcBook& cb = book->book();
  SheetPtr source = cb.sheet(name);
  if (columns < 1) return Variant(false);

  // The column names of the first row, and every field checked against them.
  std::map<std::string, int> column;
  // Cells count from 1 here and the stored positions from 0. With duplicate headers, emplace keeps
  // the first.
  for (int c = 1; c <= columns; ++c) column.emplace(source->cell(1, c).toString(), c - 1);
  const auto rows = texts(args[2]), cols = texts(args[3]), pages = texts(args[4]), data = texts(args[5]);
  for (const auto* list : {&rows, &cols, &pages, &data})
    for (const auto& field : *list)
      if (field != kDataLayout && !column.count(field)) return Variant(false);
  if (data.empty()) return Variant(false);

  try {
    const std::string pivotName = name + ".Pivot";
    // The old sheet has to go first: its name must be free for the rename below, and the insert
    // position is read after the removal.
    if (SheetPtr old = cb.sheet(pivotName)) cb.removeSheet(*old);
    SheetPtr target = cb.insertSheet(source->index() + 1, "Sheet");
    target->rename(pivotName);

    Reference<sheet::XDataPilotTables> tables(
        Reference<sheet::XDataPilotTablesSupplier>(target->impl().sheet, UNO_QUERY_THROW)->getDataPilotTables());
    Reference<sheet::XDataPilotDescriptor> desc = tables->createDataPilotDescriptor();
    css::table::CellRangeAddress range;
    range.Sheet = static_cast<sal_Int16>(source->index());
    range.StartColumn = 0;
    range.StartRow = 0;
    range.EndColumn = columns - 1;
    // Rows count from 0, so the minimum of 1 keeps a row below the header: a sheet with only
    // headers gives rows 0 to 1, one filled down to row 10 gives EndRow 9.
    range.EndRow = std::max<sal_Int32>(lastUsedRow(*source), 1);
    desc->setSourceRange(range);

    Reference<css::container::XIndexAccess> fields = desc->getDataPilotFields();
    // Finds a field by its header text, first match winning. The data layout field is fetched
    // through its own supplier instead of being searched for by name.
    auto field = [&](const std::string& text) -> Reference<css::uno::XInterface> {
      if (text == kDataLayout)
        return Reference<sheet::XDataPilotDataLayoutFieldSupplier>(desc, UNO_QUERY_THROW)->getDataLayoutField();
      for (sal_Int32 i = 0; i < fields->getCount(); ++i) {
        Reference<css::container::XNamed> f(fields->getByIndex(i), UNO_QUERY_THROW);
        if (str(f->getName()) == text) return f;
      }
      fail("No pivot field " + text);
    };
    // Data fields first: the data layout field exists once they are there.
    for (const auto& f : data) {
      auto df = field(f);
      orient(df, sheet::DataPilotFieldOrientation_DATA);
      Reference<css::beans::XPropertySet>(df, UNO_QUERY_THROW)
          ->setPropertyValue("Function", Any(sheet::GeneralFunction_SUM));
    }
    for (const auto& f : rows) orient(field(f), sheet::DataPilotFieldOrientation_ROW);
    for (const auto& f : cols) orient(field(f), sheet::DataPilotFieldOrientation_COLUMN);
    for (const auto& f : pages) orient(field(f), sheet::DataPilotFieldOrientation_PAGE);

    css::table::CellAddress at;
    at.Sheet = static_cast<sal_Int16>(target->index());
    at.Column = 0;
    at.Row = 0;
    // Nothing appears on the sheet until this call, so the descriptor must be complete by now. The
    // fixed name cannot clash, because the target sheet was just created.
    tables->insertNewByName("PivotTable1", at, desc);
    // The data sheet stays the active one: a book saved with its pivot
    // sheet active would, once that sheet is replaced while the book is
    // hidden, gain an empty sheet in its place when a window shows it.
    cb.activate(*source);
  } catch (const css::uno::Exception& e) {
    fail(e);
  }
  return Variant(true);
}

// Holds the sheet rather than a number: Count queries Calc on each call and so follows tables
// added or removed later.
class PivotTables : public CalcObject {
 public:
  explicit PivotTables(SheetPtr s) : CalcObject("PivotTables"), sheet_(std::move(s)) {
    method("Count", [this](Args&) {
      try {
        Reference<sheet::XDataPilotTablesSupplier> supplier(sheet_->impl().sheet, UNO_QUERY_THROW);
        return Variant(static_cast<int32_t>(supplier->getDataPilotTables()->getElementNames().getLength()));
      } catch (const css::uno::Exception& e) {
        fail(e);
      }
    });
  }

 private:
  SheetPtr sheet_;
};

}  // namespace

void registerPivotMacro() { registerBuiltinMacro("kobixstudioApp.xla!makePivot", makePivot); }

automation::ObjectPtr pivotTablesOf(const SheetPtr& s) { return std::make_shared<PivotTables>(s); }

}  // namespace spreadsheet
