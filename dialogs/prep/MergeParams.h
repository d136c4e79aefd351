#pragma once
// The merge node's inputs and grids as its dialog keeps them, and what the
// dialog does with them without a window: the key check, the output grid's
// defaults and unique names, the "## Merge" parameter file, the call record,
// restoring saved files of both layouts and the script-option block.
#include <cstdint>
#include <string>
#include <vector>

#include "dialogs/prep/HashCls.h"
#include "dialogs/prep/NodeDialog.h"

class clsInfoReader;
class qelNode;

namespace mergedlg {

inline const std::string kCaption = "マージ";
inline const std::string kRows = "行";
inline const std::string kColumns = "列";
inline const std::string kFill = "埋める";
inline const std::string kCommonOnly = "共通のみ";
inline const std::string kOnKeys = "マージキー列指定";
inline const std::string kPlain = "単純結合";
inline const std::string kKeyMessage = "キー列の個数、または、属性が一致しません。";

// One input of the merge.
struct Input {
  std::string name;  // "<caption>.<output>(<seq>)"
  nodedlg::TableInfo table;
  HashCls index;  // the input's column names
  std::vector<int32_t> firstPosition;  // per element of index: its first column position
  // The column position of a name, -1 when the input has none.
  int32_t position(const std::string& column) const;
  // The type code of a column name, 0 when the input has none.
  int16_t typeOf(const std::string& column) const;
};
Input makeInput(const std::string& name, const nodedlg::TableInfo& table);

// An output cell of the output grid.
struct OutputCell {
  std::string name;   // the output name; empty = not in the output
  bool fixed = false; // a key cell (painted in the fixed colours, not editable)
};

struct MergeState {
  std::vector<Input> inputs;
  std::vector<int32_t> order;  // input at each position of the output grid and of the handle list
  std::string method = kRows;
  std::string rowOption = kFill;
  std::string columnOption = kOnKeys;
  std::vector<bool> unmatched;                 // per input: keep its unmatched rows
  std::vector<std::vector<std::string>> keys;  // key grid rows below the heading, N cells each
  std::vector<std::vector<OutputCell>> output; // per position p: one cell per column of input order[p]
  bool withKeys() const { return method == kColumns && columnOption == kOnKeys; }
};
// A state for the inputs: order 0..N-1, one empty key row, nothing ticked.
MergeState makeState(std::vector<Input> inputs);

// The key check: every row filled or wholly empty, the N cells of a filled
// row of one type, at least one filled row.
bool keysMatch(const MergeState& state);
// The output grid's defaults: every column its own output name; with keys, a
// key column of the first position keeps its name, a later one is emptied;
// key cells are fixed.
void buildOutput(MergeState& state);
// Output names made unique, positions in turn and rows downwards: a later
// equal name takes the smallest free numeric suffix from 0.
void makeNamesUnique(MergeState& state);
// The message for key and output names holding a comma, "" when none does.
std::string commaCheck(const MergeState& state);

// The call record of a run: lngLen N + 3, the input handles by position.
void fillCallRecord(DllCallRec& rec, const MergeState& state, const std::string& paramPath);

// The "## Merge" parameter file.  Throws std::runtime_error when the file
// cannot be made.
void writeParameterFile(const std::string& path, const qelNode* node, const MergeState& state);

// Restores a saved file into the state.  A file that no longer fits the
// inputs is deleted (the column-count and column-order messages go to the
// message window).  True when a column merge was restored onto page 2.
bool restoreSaved(MergeState& state, const std::string& path);

// Appends the parameter list of an older positional file to the open file
// fn; false for a file that cannot be read in that layout.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace mergedlg
