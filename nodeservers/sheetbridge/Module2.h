#pragma once
// The run of a spreadsheet-link node: the input files into their sheets, the
// workbook's macro, the output sheets back into the output files.
#include <cstdint>
#include <string>
#include <vector>

namespace sheetbridge {

namespace Module2 {
// Sheet-name lists from index 1, file lists from index 0.
bool runSpreadsheet(int32_t nOutput, const std::vector<std::string>& outputNames,
                    const std::vector<std::string>& outputFiles, int32_t nInput,
                    const std::vector<std::string>& inputNames, const std::vector<std::string>& inputFiles,
                    const std::string& macro, const std::string& workbook);
}  // namespace Module2

// The input data-sheet files (from index 0) into their sheets (names from
// index 1), read in this program and put in blocks of rows, then the
// workbook finished as after any input; "" or the error text.
std::string writeInputSheets(int32_t n, const std::vector<std::string>& names,
                             const std::vector<std::string>& files);

}  // namespace sheetbridge
