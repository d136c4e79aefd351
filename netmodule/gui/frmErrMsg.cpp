/*
 * A modal-style message window laid out by hand in twips. The constructor gives the controls their
 * sizes and the buttons a provisional position at 0, 0; resizeEvent then stretches the detail box
 * and puts the buttons below it, first when the dialog is shown. Each button stores its choice in
 * isOK_ before it closes the dialog.
 */
#include "netmodule/gui/frmErrMsg.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QResizeEvent>

#include "platform/qt/Twips.h"

namespace cvmodule {
namespace {
constexpr int kSmallestTwips = 5000;
}

frmErrMsg::frmErrMsg(QWidget* parent)
    : QDialog(parent),
      lblMsgIntro_(platform::named(new QLabel(this), "lblMsgIntro")),
      txtDetail_(platform::named(new QPlainTextEdit(this), "txtDetail")),
      cmdOK_(platform::named(new QPushButton(QStringLiteral("OK"), this), "cmdOK")),
      cmdCancel_(platform::named(new QPushButton(QStringLiteral("キャンセル"), this), "cmdCancel")) {
  setObjectName(QStringLiteral("frmErrMsg"));
  setWindowTitle(QStringLiteral("corvane module"));
  lblMsgIntro_->setWordWrap(true);
  txtDetail_->setLineWrapMode(QPlainTextEdit::NoWrap);
  txtDetail_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  txtDetail_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  platform::placeTwips(lblMsgIntro_, 120, 120, 6000, 600);
  platform::placeTwips(txtDetail_, 120, 840, 6000, 3000);
  platform::placeTwips(cmdOK_, 0, 0, 1200, 375);
  platform::placeTwips(cmdCancel_, 0, 0, 1200, 375);
  const int smallest = platform::twipsToPixels(kSmallestTwips);
  setMinimumSize(smallest, smallest);  // a smaller window springs back
  connect(cmdOK_, &QPushButton::clicked, this, [this] {
    isOK_ = true;
    hide();
    accept();
  });
  connect(cmdCancel_, &QPushButton::clicked, this, [this] {
    isOK_ = false;
    hide();
    reject();
  });
  resize(platform::twipsToPixels(6600), platform::twipsToPixels(5400));
}

void frmErrMsg::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // A minimised window has no useful size to lay out from.
  if (isMinimized()) return;
  const int smallest = platform::twipsToPixels(kSmallestTwips);
  if (width() < smallest || height() < smallest) {
    // This resize brings another resize event, and that one does the layout, hence the return.
    resize(std::max(width(), smallest), std::max(height(), smallest));
    return;
  }
  const int pad200 = platform::twipsToPixels(200);
  const int pad400 = platform::twipsToPixels(400);
  // The 400 twips are split into 200 above and 200 below the buttons. At a height of 5400 the box
  // gets 5400 - 840 - 375 - 400 = 3785, the buttons start at 4825 and end at 5200, apart from
  // pixel rounding.
  const int detailHeight = std::max(0, height() - txtDetail_->y() - cmdOK_->height() - pad400);
  txtDetail_->resize(std::max(0, width() - txtDetail_->x() - pad200), detailHeight);
  const int buttonTop = txtDetail_->y() + detailHeight + pad200;
  // The buttons sit 200 twips either side of the middle: at a width of 6600, OK runs from 1900 to
  // 3100 and Cancel starts at 3500.
  cmdOK_->move(width() / 2 - (cmdOK_->width() + pad200), buttonTop);
  cmdCancel_->move(width() / 2 + pad200, buttonTop);
}

}  // namespace cvmodule
