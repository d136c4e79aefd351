#pragma once
// The filter node's condition as its dialog keeps it, and what the dialog
// does with it without a window: the "## Filtering" parameter file,
// restoring the condition from saved files of both layouts and the
// script-option block.  A condition of several lines holds CR LF between
// its lines, as the condition box gives it.
#include <cstdint>
#include <optional>
#include <string>

#include "dialogs/prep/NodeDialog.h"

class qelNode;

namespace filtering {

inline const std::string kCaption = "フィルタリング";
inline const std::string kEmptyCondition = "フィルタリング条件が指定されていません。";

// The column reference that a double click on a column name inserts.
std::string columnReference(const std::string& name);

// The "## Filtering" parameter file.  Throws std::runtime_error when the
// file cannot be made.
void writeParameterFile(const std::string& path, const qelNode* node, const std::string& condition,
                        const nodedlg::TableInfo& table);

// The condition of a saved file of either layout; nullopt when it cannot be
// read.  An older positional file holds two lines per input column before
// the condition (nColumns: the current input's column count).
std::optional<std::string> restoreCondition(const std::string& path, int32_t nColumns);

// Appends the parameter list of an older positional file to the open file
// fn; false for a file that cannot be read in that layout.
bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName);

}  // namespace filtering
