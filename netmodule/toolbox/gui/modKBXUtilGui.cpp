/*
 * Asks the user, in a modal dialog, whether probability tables that do not add up should be
 * normalised. The two public questions differ only in their intro text and share one dialog
 * routine, which keeps the window on top. One of them can be installed as the callback that the
 * network checks call, which keeps those checks free of Qt.
 */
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
  // Both values are read before the flag changes, because afterwards the window is hidden and may
  // have lost its place. A hidden window stays hidden.
  const bool visible = window->isVisible();
  const QRect place = window->geometry();
  window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
  if (visible) {  // changing the flags hides a shown window
    window->setGeometry(place);
    window->show();
  }
}

namespace {

// The error-message dialog listing the lines under the intro, OK captioned
// "正規化"; true when the user confirms.
bool askNormalize(const QString& intro, const std::string& lines) {
  frmErrMsg dialog;
  dialog.cmdOK()->setText(QStringLiteral("正規化"));
  dialog.lblMsgIntro()->setText(intro);
  // The lists arrive with CR LF line ends, which are reduced to LF for the text field.
  dialog.txtDetail()->setPlainText(QString::fromStdString(lines).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
  setTopMostWindow(&dialog, true);
  platform::execModal(dialog);
  return dialog.isOK();
}

}  // namespace

bool askNormalizeCPT(const std::string& nodeList) {
  return askNormalize(QStringLiteral("下記のノードのCPT表が正規化されていません"), nodeList);
}

bool askNormalizeBeforeSave(const std::string& rowList) {
  return askNormalize(QStringLiteral("下記のノードのCPT表に合計が 1 でない行があります。正規化して保存しますか?"),
                      rowList);
}

// This has to run before checkCPTNormalized is called with ask set; until then that check takes
// the missing question as a refusal.
void installNormalizeQuestion() { setNormalizeQuestion(askNormalizeCPT); }

}  // namespace cvmodule::modKBXUtil
