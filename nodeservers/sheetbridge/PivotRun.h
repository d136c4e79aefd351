#pragma once
// The run of a pivot-table node: a script of the system's script language
// summarises the input table by the key items into a CSV file; the file
// goes into the sheet "KobixStudio集計結果" of the workbook, and the add-in's
// makePivot builds a pivot table from it.
#include <cstdint>
#include <string>
#include <vector>

#include "nodeservers/sheetbridge/PivotEntries.h"

namespace sheetbridge::pivot {

inline constexpr const char* kSummarySheet = "KobixStudio集計結果";

// The summary script (CR LF lines).  The first line reads `input` into the
// table a when `readInput`.
std::string summaryScript(const PivotItems& items, const std::string& input, bool readInput,
                          const std::string& csvPath, int32_t memory);

// The arguments of makePivot after the macro name.
struct PivotRequest {
  std::string sheet = kSummarySheet;
  int32_t columns = 0;
  std::vector<std::string> rowFields, columnFields, pageFields, dataFields;
};
PivotRequest pivotRequest(const PivotItems& items);

// The whole run on the node I/O record's first input: false with the
// message in the message window when a step fails.
bool runPivot(const PivotItems& items, const std::string& workbook, bool openWorkbook);

// The summary CSV into the workbook and the pivot table made from it; opens
// the workbook for the user afterwards when asked.  The macro's result.
bool writePivotWorkbook(const std::string& workbook, const std::string& csvPath, const PivotRequest& request,
                        bool openWorkbook);

}  // namespace sheetbridge::pivot
