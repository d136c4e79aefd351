#pragma once
// What the association-rule and sequential-pattern windows share: binding the
// input and restoring the saved file, the "親子関係" cell editor over the grid
// and the two drop-down lists.
#include <functional>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class QComboBox;

namespace platform {
class FlexGrid;
}

namespace ruleform {

// loadObject's common part: the state, the table information (false when it
// cannot be had), the setup bound to it, then a saved file that fits the
// input restored in its layout.
bool takeInput(nodedlg::DialogState& state, NodeIOData* data, const std::string& tName, bool parflg,
               const std::function<void(const nodedlg::TableInfo&)>& bind,
               const std::function<void(const clsInfoReader&)>& fromInfo,
               const std::function<void(const std::string&)>& fromPositional);
// "なし" and every column name in the cell editor; the three output options.
void fillCombos(QComboBox* parentEditor, QComboBox* outputOption, const std::vector<std::string>& names,
                const std::string& option);
// The editor over the current cell with its text, shown.
void openParentEditor(QComboBox* editor, platform::FlexGrid& grid, int col);
// A visible editor gives its text to the current cell of that column and hides.
void commitParentEditor(QComboBox* editor, platform::FlexGrid& grid, int col);
// The grid's selection is one cell of a data row.
bool oneCellSelected(const platform::FlexGrid& grid);

}  // namespace ruleform
