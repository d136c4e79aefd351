/*
 * Loads the icon from the path in initGS::checkMarkFile, and paints a green 16 by 16 tick when the
 * path is empty or the loaded icon is null.
 */
#include "dialogs/analysis/CheckMark.h"

#include <QPainter>
#include <QPixmap>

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

}  // namespace analysisdlg
