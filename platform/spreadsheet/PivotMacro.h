#pragma once
// The add-in macro makePivot and the worksheet's list of pivot tables, on
// Calc's pivot tables (DataPilot).
#include "platform/automation/Object.h"
#include "platform/spreadsheet/CalcBook.h"

namespace spreadsheet {

// makePivot(sheet name, column count, row fields, column fields, page
// fields, data fields) of "kobixstudioApp.xla": a pivot table of the first
// `column count` columns of the named sheet (names in its first row) on a
// new sheet "<sheet name>.Pivot" after it, replacing an older one.  The field
// lists are arrays of column names; "データ" among the row or column fields
// places the data fields there, "===ThisIsNull===" stands for no field.
// Every data field is summed.  False (and nothing made) when a field names
// no column.
void registerPivotMacro();

// Worksheet.PivotTables: a collection whose Count is the number of pivot
// tables placed on the sheet.
automation::ObjectPtr pivotTablesOf(const SheetPtr& sheet);

}  // namespace spreadsheet
