#pragma once
// Shared node-I/O routines: the names of the argument data types, the
// internal-error message box, string replacement and counting, the crossing
// point of two line segments (arrows end at the edge of an icon), the column
// analysis of a comma-separated table and its conversion into a binary data
// sheet through the import library, the truncation of a comma-separated file
// at its first empty line and a recursive sub-folder listing.
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

class MatrixData;
class qelNode;

// The data type of a node argument, written into files by name.
enum NodeIODataType : int32_t {
  NodeIODataType_txtFile = 0,
  NodeIODataType_qdtFile = 1,
  NodeIODataType_S_DataFrame = 2,
  NodeIODataType_S_anything = 3,
  NodeIODataType_DataSheetPointer = 4,
  NodeIODataType_undefined = 5,
};

namespace NodeIOCommon {

// Column type codes of a table.
constexpr int16_t kColumnText = 1;
constexpr int16_t kColumnInteger = 2;
constexpr int16_t kColumnReal = 3;

// Message box with the OK button and the application's title.
void NodeIOCommon_showMessage(const std::string& text);

// The name of a code; "" for a code outside the table.
std::string NodeIOCommon_dataTypeName(int32_t code);
// The code whose name equals the text exactly; 0 for any other text.
int32_t NodeIOCommon_dataTypeFromName(const std::string& name);

// Non-overlapping, case-sensitive, left to right; the inserted text is never
// searched again; an empty search text leaves the text unchanged.
std::string NodeIOCommon_replaceString(const std::string& text, const std::string& search,
                                       const std::string& replacement);
// Non-overlapping occurrences; 0 for an empty search text.
int16_t NodeIOCommon_countString(const std::string& text, const std::string& search);
// "<caption>(<n>).<output name>".
std::string NodeIOCommon_parentOutputLabel(int16_t parentNumber, const qelNode& node, const std::string& outputName);

// Where the lines through segment 1 (x1,y1)-(x2,y2) and segment 2
// (x3,y3)-(x4,y4) cross.  Flags are -1 (true) or 0; outputs a case does not
// set keep their values.
void NodeIOCommon_getLineCrossPoint(double x1, double y1, double x2, double y2, double x3, double y3, double x4,
                                    double y4, int16_t& isParallel, int16_t& isCross, double& crossX,
                                    double& crossY);

// Loads the csv file into table (row 1 the titles) and types each column:
// 1 text, 2 integer, 3 real; colTypes[1..nCol] (element 0 unused).  Quoted
// fields, empty last fields and empty lines (skipped) are read as users'
// files mean them; a file whose rows differ in length, or that cannot be read
// as records, is refused with its name, line and reason in the message window.
bool NodeIOCommon_getTableInfo(const std::string& csvPath, MatrixData& table, std::vector<int16_t>& colTypes);
bool NodeIOCommon_writeColumnInfoFile(const MatrixData& table, const std::vector<int16_t>& colTypes,
                                      const std::string& path);
bool NodeIOCommon_writeImportDefFile(const std::string& csvPath, const MatrixData& table,
                                     const std::vector<int16_t>& colTypes, const std::string& path);

// The column analysis of the csv file for its import, record by record: the
// column information file and the import parameter file are written, and
// the changes the import makes to values are told in the message window, one
// line per column and kind.  A column holding an integer a number column
// would not give back as written ("007", beyond 2^53) is typed text.  False
// when the file is refused (reported: its reason told) or a file cannot be
// written.
// Whether a file with a title row and no rows of data is refused (a user's
// file) or taken as an empty table (a program's result that found nothing).
enum class NoRows { Refused, Allowed };

bool NodeIOCommon_prepareCsvImport(const std::string& csvPath, const std::string& columnInfoPath,
                                   const std::string& parFile, bool& reported, NoRows noRows = NoRows::Refused);

// Converts the csv file into a binary data sheet at qdtPath through the
// "import" of the import library, run by the connected node-run server, and
// writes the column information file.  Cells the data-sheet file cannot hold
// as written (a comma or line end in a text, an empty text) are told in the
// message window.  False when the file is refused or one of the import's
// files cannot be written (the file and the reason told), when the run ends
// without a table (its result told, the run having said why), or after the
// internal-error box when the run cannot be started or has not ended within
// timeout.
bool NodeIOCommon_makeQdtFileFromCsvFile(const std::string& csvPath, const std::string& qdtPath,
                                         const std::string& columnInfoPath,
                                         std::chrono::milliseconds timeout = std::chrono::minutes(30),
                                         NoRows noRows = NoRows::Refused);

// Keeps the lines of the file up to its first empty line.  The file stays
// as it was when the copy cannot be made.
void NodeIOCommon_cleanCsvFile(const std::string& path);

// Every folder below path ("path/name", hidden ones left out): the immediate
// sub-folders first, then each one's own listing.  Count 0 leaves list as it was.
void NodeIOCommon_getSubFolderList(const std::string& path, std::vector<std::string>& list, int16_t& count);

// The largest data file, in bytes, that the data-sheet editing commands accept.
constexpr int32_t NodeIOCommon_getMaxEditableFileSize() { return 5000000; }
// The output name of the old S-function kind in its one-input, one-output layout.
inline std::string getSFunctionPubResultName() { return "kbxSFunctionPubResult"; }

}  // namespace NodeIOCommon
