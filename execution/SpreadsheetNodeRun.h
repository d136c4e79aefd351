#pragma once
// The spreadsheet-application node (kind 37): its inputs go into worksheets
// of the live "Excel.Application" (Calc), one worksheet per input named after
// the input, and the workbook is kept as the node's book
// "<work>/qelNode<key>.xls".  The node keeps the application it started
// between runs: while it is shown, the next run writes into it again.
#include <cstdint>

#include "platform/automation/Object.h"

class qelNode;

namespace execution::spreadsheetNode {

// The run; true when the workbook is shown.  An error while the
// application and its workbook are prepared prints
// "Excel起動中にエラーが発生しました。" and quits the application.
bool runExcelApp(qelNode& node);
// Copies every worksheet of source before the first worksheet of target
// and removes target's own worksheets; false on any error.
bool copyWorkbookSheets(const automation::ObjectPtr& source, const automation::ObjectPtr& target);
// The application object the node keeps (null when none).
automation::ObjectPtr keptApplication(const qelNode& node);
// Enters runExcelApp for kind 37 in the run dispatch.
void install();

}  // namespace execution::spreadsheetNode
