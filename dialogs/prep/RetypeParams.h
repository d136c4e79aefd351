#pragma once
// The column-type update node's grid as its dialog keeps it, and what the
// dialog does with it without a window: the mark rule, the name checks, the
// "## 列属性変更" parameter file, restoring saved files of both layouts and
// the script-option block.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace coltype {

inline const std::string kCaption = "列形式変更";
inline const std::string kHelpTopic = "列属性変更";
inline const std::string kInteger = "整数";
inline const std::string kReal = "実数";
inline const std::string kString = "文字列";
inline const std::string kExpand = "数量化";
inline const std::vector<std::string> kTypeWords = {kInteger, kReal, kString};

// One grid row: an input column and what becomes of it.
struct Row {
  std::string name;     // column 0
  std::string type;     // column 1: the current type word
  std::string newName;  // column 2
  std::string newType;  // column 3
  bool mark = false;    // column 4 "X": expanded into indicator columns
};

// "整数" for 2, "実数" for 3, "文字列" for any other code.
std::string typeWord(int code);
// The code of a type word: "整数" 2, "文字列" 1, any other word 3.
int16_t typeCode(const std::string& word);

// One row per input column: the name and type twice, no mark.
std::vector<Row> rowsOf(const nodedlg::TableInfo& table);
// Only a string column that stays a string can be expanded.
bool canMark(const Row& row);

// The checks of OK, rows in order.  ok false: the messages to show in turn
// and the row (0-based) whose new-name cell is selected, -1 for none.
struct Check {
  bool ok = true;
  std::vector<std::string> messages;
  int row = -1;
};
Check checkRows(const std::vector<Row>& rows);

// The "## 列属性変更" parameter file.  Throws std::runtime_error when the file
// cannot be made.
void writeParameterFile(const std::string& path, const qelNode* node, const std::vector<Row>& rows,
                        const nodedlg::TableInfo& table);

// Restores from the file just read into the reader ("##" layout, entries by
// position): nothing for another column count, up to the first row that
// does not fit.
void restoreFromInfo(std::vector<Row>& rows, const clsInfoReader& reader);
// Restores from an older positional file; false on a read error (the rows
// read so far stay).
bool restoreFromPositional(std::vector<Row>& rows, const std::string& path);
void restoreSaved(std::vector<Row>& rows, const std::string& path);

// Appends the parameter list of an older positional file to the open file
// fn; false for a file that cannot be read in that layout.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace coltype
