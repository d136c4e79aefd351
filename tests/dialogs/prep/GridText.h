#pragma once
// Cell texts of a dialog grid over QTableWidget: grid row 0 is the header,
// data rows count from 1.
#include <QTableWidget>
#include <string>
#include <vector>

namespace preptest {

inline std::string gridText(const QTableWidget* g, int row, int col) {
  const QTableWidgetItem* it = row == 0 ? g->horizontalHeaderItem(col) : g->item(row - 1, col);
  return it ? it->text().toStdString() : std::string();
}

// The data cells of one grid column, top to bottom.
inline std::vector<std::string> column(const QTableWidget* g, int col) {
  std::vector<std::string> out;
  for (int r = 1; r <= g->rowCount(); ++r) out.push_back(gridText(g, r, col));
  return out;
}

}  // namespace preptest
