#pragma once
// Pieces shared by the interactive-rule and relation-diagram dialogs: the
// check-mark picture of their key grids and the item lists of their cell
// editors.
#include <QIcon>
#include <string>
#include <vector>

#include "dialogs/prep/NodeDialog.h"

class MyList;
class QComboBox;

namespace platform {
class FlexGrid;
}

namespace analysisdlg {

// The picture the application loaded from "myCheck.ico" at start-up, else a
// drawn tick.
QIcon checkMarkPicture();

// Fills the item list of a column (1-based) with its name and its values
// through the node-run server; without values the message
// "列の内容が取得できません。" and false.
bool loadItemList(MyList& list, const nodedlg::TableInfo& table, int column, const std::string& caption);

// The parent editor's items: "なし" and every column name, "なし" chosen.
void fillParentItems(QComboBox& combo, const std::vector<std::string>& names);
// The hidden parent editor: those items, 1500 twips wide.
void fillParentCombo(QComboBox& combo, const std::vector<std::string>& names);

// The key grid: the columns "列名", "キー列" and "親子関係" of the given
// widths (twips), one row per input column holding its name and "なし".
void setUpKeyGrid(platform::FlexGrid& grid, const std::vector<std::string>& names, const std::vector<int>& widths,
                  int rowHeight);

// Backspace or Delete (Qt key codes): the keys that delete grid rows and
// close an open drop-down without taking its text.
bool isDeleteKey(int key);

// Backspace or Delete over a block of data rows removes them, except when
// the block starts above row 1, the grid has fewer than three rows or the
// block covers every data row (one data row always stays).
void deleteSelectedRows(platform::FlexGrid& grid);

}  // namespace analysisdlg
