#pragma once
// Pieces shared by the interactive-rule and relation-diagram dialogs: the
// check-mark picture of their key grids and the item lists of their cell
// editors.
#include <QIcon>
#include <string>

#include "dialogs/prep/NodeDialog.h"

class MyList;

namespace analysisdlg {

// The picture the application loaded from "myCheck.ico" at start-up, else a
// drawn tick.
QIcon checkMarkPicture();

// Fills the item list of a column (1-based) with its name and its values
// through the node-run server; without values the message
// "列の内容が取得できません。" and false.
bool loadItemList(MyList& list, const nodedlg::TableInfo& table, int column, const std::string& caption);

}  // namespace analysisdlg
