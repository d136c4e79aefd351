#pragma once
// The sort node's key list as its dialog keeps it, and what the dialog does
// with it without a window: the checks of OK, the "## Sort" parameter file,
// restoring saved files of both layouts and the script-option block.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace sortdlg {

inline const std::string kCaption = "ソート";
inline const std::string kAscending = "昇順";
inline const std::string kDescending = "降順";
inline constexpr int kMaxRows = 20;

// One key row of the grid: the column chosen and its direction.
struct KeyRow {
  std::string name;
  std::string direction;  // "昇順", "降順" or empty
};

// The key rows after loading: min(column count, 20) empty rows.
std::vector<KeyRow> emptyRows(int32_t columnCount);
// A click on a direction cell: "昇順" becomes "降順", anything else "昇順";
// rows without a key column stay as they are.
void toggleDirection(KeyRow& row);
// A column chosen in the editor: a name fills an empty direction with
// "昇順", the empty choice empties the direction.
void chooseColumn(KeyRow& row, const std::string& name);

// The message of OK's checks ("" when the keys can run): a duplicate key,
// no key at all, a key name holding a comma.
std::string checkKeys(const std::vector<KeyRow>& rows);
// "sort_key": name and direction of each row whose direction is not blank.
std::string sortKeyValue(const std::vector<KeyRow>& rows);

// The "## Sort" parameter file.  Throws std::runtime_error when the file
// cannot be made.
void writeParameterFile(const std::string& path, const qelNode* node, const std::vector<KeyRow>& rows,
                        const nodedlg::TableInfo& table);

// Restores a "##" file: the keys of "sort_key" in the first rows, the grid
// max(parts, 20) rows long.
void restoreFromInfo(std::vector<KeyRow>& rows, const clsInfoReader& reader);
// Restores an older positional file (min(column count, 20) rows); false on
// a read error (rows read so far stay).
bool restoreFromPositional(std::vector<KeyRow>& rows, const std::string& path, int32_t columnCount);
void restoreSaved(std::vector<KeyRow>& rows, const std::string& path, int32_t columnCount);

// Appends the parameter list of an older positional file to the open file
// fn; false for a file that cannot be read in that layout.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace sortdlg
