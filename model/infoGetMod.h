#pragma once
// Checks of stored node parameter files against the columns of the node's
// current input: a parameter file that no longer fits is deleted so that the
// dialog starts from its defaults.  Two layouts: an info file (begins with
// "##") and the older positional column list.
#include <cstdint>
#include <string>
#include <vector>

class NodeIOData;
class NodeFlowWindow;

namespace infoGetMod {

// Table information of a result (its handle and qdt path are handed back)
// or of a data sheet / qdt file, through the node-run server; false on any
// error or when there is nothing to ask about.
bool getTableInfo(NodeIOData* result, std::string& path, int32_t& handle, std::vector<int16_t>& colTypes,
                  int32_t& nRows, int32_t& nCols, std::vector<std::string>& colNames, NodeFlowWindow* flow);
// True when the file's first two characters are "##".
bool isInfoFile(const std::string& path);
// The column list at the head of a positional column list file.
bool readColumnListFile(const std::string& path, std::vector<int16_t>& colTypes, int32_t& n,
                        std::vector<std::string>& colNames);
// Every column of the info file's idx-th input list must be among the
// current columns with its type; otherwise the file is deleted and `why`
// (when given) says which column did not fit.  False without deleting when
// the file cannot be read.
bool checkInfoFileColumns(const std::string& infofile, int32_t nCols, const std::vector<std::string>& colNames,
                          const std::vector<int16_t>& colTypes, int32_t idx, std::string* why = nullptr);
inline bool checkInfoFileFirstColumns(const std::string& infofile, int32_t nCols,
                                      const std::vector<std::string>& colNames,
                                      const std::vector<int16_t>& colTypes) {
  return checkInfoFileColumns(infofile, nCols, colNames, colTypes, 0);
}
// A stored parameter file of either layout against the current columns; a
// file that does not fit is deleted, `why` (when given) saying why.
bool checkTableInfoFile(const std::string& path, int32_t nCols, const std::vector<std::string>& colNames,
                        const std::vector<int16_t>& colTypes, std::string* why = nullptr);
// Why stored settings do not fit: the column the input lacks, or holds with
// another type.
std::string missingColumnReason(const std::string& column);
std::string changedTypeReason(const std::string& column);
// The caption in the header of a node's info file ("icon_name="); "" when
// the file has none.
std::string iconNameOf(const std::string& path);
// The one line that tells a node's stored settings were dropped because the
// input's columns changed.
std::string droppedSettingsLine(const std::string& caption, const std::string& why);

}  // namespace infoGetMod
