#include "netmodule/toolbox/gui/modKBXUtilGui.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>

#include "netmodule/gui/frmErrMsg.h"
#include "netmodule/toolbox/modKBXUtil.h"
#include "platform/qt/Modal.h"

namespace cvmodule::modKBXUtil {

void setTopMostWindow(QWidget* window, bool on) {
  if (!window) return;
  const bool visible = window->isVisible();
  const QRect place = window->geometry();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) {  // changing the flags hides a shown window
    window->setGeometry(place);
    window->show();
  }
}

bool askNormalizeCPT(const std::string& nodeList) {
  frmErrMsg dialog;
  dialog.cmdOK()->setText(QStringLiteral("正規化"));
  dialog.lblMsgIntro()->setText(QStringLiteral("下記のノードのCPT表が正規化されていません"));
  dialog.txtDetail()->setPlainText(QString::fromStdString(nodeList).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  setTopMostWindow(&dialog, true);
  platform::execModal(dialog);
  return dialog.isOK();
}

void installNormalizeQuestion() { setNormalizeQuestion(askNormalizeCPT); }

}  // namespace cvmodule::modKBXUtil
