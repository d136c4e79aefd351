#pragma once
// The grouping node's dialog state without a window: one record per input
// column (its numeric split lists or its named value groups), the run's
// checks, the "## Grouping" parameter file and its restore, and the script
// parameter list of the older positional layout.  The two pages' own rules
// are in GroupingPages.h.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace grouping {

inline const std::string kCaption = "グルーピング";
inline const std::string kNumeric = "数値";
inline const std::string kCategory = "カテゴリ";
inline const std::string kSpecifiedMark = "<<指定済み>>";
// The run-time's text for a failed number conversion.
inline const std::string kTypeMismatch = "型が一致しません。";

// One member of a value group: its text and its index among the column's
// values, -1 for a value typed by hand and for the blank entry.
struct Member {
  std::string text;
  int32_t index = -1;
  bool operator==(const Member&) const = default;
};

// The grouping of one input column.
struct Column {
  std::string name;
  int16_t type = nodedlg::kTypeString;
  std::string resultName;
  bool prepared = false;
  // Numeric page.
  double maximum = 0, minimum = 0;
  int32_t binCount = 0;
  std::vector<double> binLower;
  std::optional<std::vector<std::string>> splitLower;  // none: not specified
  std::vector<std::string> splitNames;
  int32_t largest = 0;
  std::vector<int32_t> binCounts;
  // Category page.
  std::vector<std::string> values;
  std::vector<int32_t> frequencies;
  std::vector<bool> assigned;
  int32_t groupCount = 0;
  std::vector<std::string> groupNames;  // never shorter than groupCount
  std::vector<std::vector<Member>> groups;

  bool isString() const { return type == nodedlg::kTypeString; }
};

// "G" and the number formatted "0#": G01, G02, ..., G100.
std::string defaultGroupName(int number);

// One record per input column: its name and type, result name name + ".Grp".
std::vector<Column> columnsOf(const nodedlg::TableInfo& table);
// A string column is specified once prepared, a numeric one with split lists.
bool isSpecified(const Column& column);
// The target list's entry: name + ".文字列" or ".数値列", "<<指定済み>>" after it
// when specified.
std::string entryText(const Column& column);

// "" when the text holds neither "," nor a double quote, else the refusal.
std::string separatorMessage(const std::string& text);

// The checks of a run over all columns; `specified` gets one flag per column.
// ok false: the message to show.
struct Check {
  bool ok = true;
  std::string message;
};
Check paramCheck(const std::vector<Column>& columns, std::vector<bool>& specified);

// The "指定列" value of a specified column.
std::string columnEntry(const Column& column);
// The "## Grouping" parameter file of the specified columns.  Throws
// std::runtime_error when the file cannot be made.
void writeParameterFile(const std::string& path, const qelNode* node, const std::vector<Column>& columns,
                        const nodedlg::TableInfo& table);

// The distinct values of a string column and their row counts; false when
// none can be had.
using ValueSource = std::function<bool(int32_t column, std::vector<std::string>& values,
                                       std::vector<int32_t>& counts)>;
// The input's source of values: a string column's distinct texts (in the
// order of the data store's list, at most 1000: more give the one text
// "Error:列種類数多すぎます") and their row counts, read from the input sheet
// (written from the data store to a temporary file when it has a handle).
bool columnValueCounts(const nodedlg::TableInfo& table, int32_t column, std::vector<std::string>& values,
                       std::vector<int32_t>& counts);

// Restores from the "##" file just read into the reader; the index of the
// first restored column, -1 when none was restored.  `failedFetch` is told of
// each string column whose values could not be had.
int32_t restoreFromInfo(std::vector<Column>& columns, const clsInfoReader& reader, const ValueSource& values,
                        const std::function<void()>& failedFetch);

// Appends the parameter list of an older positional file to the open file
// fn; false for a file that cannot be read in that layout.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace grouping
