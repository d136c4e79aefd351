#pragma once
// Connects the report node's routine and its data-sheet window.
namespace execution::reporting {

void installReportNodeSheets();

}  // namespace execution::reporting
