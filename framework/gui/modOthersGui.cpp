/*
 * Loads window icons from the system icon folder and switches a window's stay-on-top flag without
 * moving it.
 */
#include "framework/gui/modOthersGui.h"

#include <QPixmap>
#include <QWidget>

#include "framework/ServerGlobals.h"

namespace modOthers {

QIcon loadIconPicture(const std::string& iconFile) {
  QPixmap picture;
  if (!picture.load(QString::fromStdString(serverGlobals::systemIcon + "/" + iconFile)))
    return {};
  return QIcon(picture);
}

void setWindowTopmost(QWidget& form, bool flag) {
  // Without this return, a call that changes nothing would still hide and reshow the window.
  if (form.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == flag) return;
  const QRect geometry = form.geometry();
  const bool visible = form.isVisible();
  form.setWindowFlag(Qt::WindowStaysOnTopHint, flag);
  form.setGeometry(geometry);
  if (visible) form.show();  // a change of window flags hides the window
}

}  // namespace modOthers
