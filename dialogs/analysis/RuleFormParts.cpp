#include "dialogs/analysis/RuleFormParts.h"

#include <QPainter>
#include <QPixmap>

#include "dialogs/analysis/ColumnStrings.h"
#include "dialogs/analysis/MyList.h"
#include "platform/MsgBox.h"
#include "shell/SystemInit.h"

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
  p.end();
  return QIcon(tick);
}

bool loadItemList(MyList& list, const nodedlg::TableInfo& table, int column, const std::string& caption) {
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

}  // namespace analysisdlg
