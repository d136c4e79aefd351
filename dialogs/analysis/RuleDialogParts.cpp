/*
 * Fills and trims the controls of dialogs that work on the columns of an input table: a check
 * icon, a list of one column's values, a parent combo box and a three-column key grid. The
 * functions keep no state of their own and change just the control they are given. Grid row 0
 * holds the headings, so the input column at index i sits in grid row i + 1.
 */
#include "dialogs/analysis/RuleDialogParts.h"

#include <QComboBox>
#include <QPainter>
#include <QPixmap>
#include <algorithm>

#include "dialogs/analysis/ColumnStrings.h"
#include "dialogs/analysis/MyList.h"
#include "platform/MsgBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/SystemInit.h"

namespace analysisdlg {

QIcon checkMarkPicture() {
  if (!initGS::checkMarkFile.empty()) {
    QIcon loaded(QString::fromStdString(initGS::checkMarkFile));
    if (!loaded.isNull()) return loaded;
  }
  QPixmap tick(16, 16);
  tick.fill(Qt::transparent);
  QPainter p(&tick);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(QPen(QColor(0, 128, 0), 2.5));
  p.drawPolyline(QPolygonF({QPointF(3, 8), QPointF(7, 12), QPointF(13, 4)}));
  // Painting must end before the pixmap goes to the icon, because a pixmap should not be copied
  // while a painter is active on it.
  p.end();
  return QIcon(tick);
}

bool loadItemList(MyList& list, const nodedlg::TableInfo& table, int column, const std::string& caption) {
  // The column counts from 1 but the lookup from 0, so column 3 is read as index 2, like its name
  // below.
  const auto values = learndlg::columnStrings(table.qdtPath, table.handle, column - 1);
  if (values.empty()) {
    platform::msgBox("列の内容が取得できません。", platform::vbOKOnly | platform::vbExclamation, caption);
    return false;
  }
  std::vector<std::vector<std::string>> rows{{table.names[column - 1]}};
  for (const auto& v : values) rows.push_back({v});
  list.setNCols(1);
  list.setList(rows);
  list.setEnable(true);
  return true;
}

void fillParentItems(QComboBox& combo, const std::vector<std::string>& names) {
  combo.clear();
  combo.addItem("なし");
  for (const auto& name : names) combo.addItem(QString::fromStdString(name));
  combo.setCurrentIndex(0);
}

void fillParentCombo(QComboBox& combo, const std::vector<std::string>& names) {
  fillParentItems(combo, names);
  combo.setFixedWidth(platform::twipsToPixels(1500));
  combo.hide();
}

void setUpKeyGrid(platform::FlexGrid& grid, const std::vector<std::string>& names, const std::vector<int>& widths,
                  int rowHeight) {
  grid.setCols(3);
  grid.setRows(static_cast<int>(names.size()) + 1);
  const char* heads[] = {"列名", "キー列", "親子関係"};
  for (int c = 0; c < 3; ++c) {
    grid.setText(0, c, heads[c]);
    grid.setColWidth(c, widths[c]);
  }
  for (size_t i = 0; i < names.size(); ++i) {
    const int r = static_cast<int>(i) + 1;
    grid.setText(r, 0, names[i]);
    grid.setText(r, 2, "なし");
    grid.setRowHeight(r, rowHeight);
  }
}

bool isDeleteKey(int key) { return key == Qt::Key_Backspace || key == Qt::Key_Delete; }

void deleteSelectedRows(platform::FlexGrid& grid) {
  if (grid.RowSel() <= 0) return;
  const int first = std::min(grid.Row(), grid.RowSel()), last = std::max(grid.Row(), grid.RowSel());
  // With a heading and three data rows, block 1 to 3 is refused, while 2 to 3 goes and leaves row
  // 1.
  if (first <= 0 || grid.Rows() < 3 || (first == 1 && last == grid.Rows() - 1)) return;
  // Rows go from the bottom up, since each removal shifts the rows below it.
  for (int r = last; r >= first; --r) grid.RemoveItem(r);
}

}  // namespace analysisdlg
