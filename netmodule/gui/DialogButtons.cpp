/*
 * Builds the button row with a leading stretch that keeps both buttons at the right; they get a
 * parent once the row joins a widget's layout.
 */
#include "netmodule/gui/DialogButtons.h"

#include <QHBoxLayout>
#include <QPushButton>

#include "platform/qt/Twips.h"

namespace cvmodule {

DialogButtons makeOkCancelRow() {
  DialogButtons b;
  b.ok = platform::named(new QPushButton(QStringLiteral("OK")), "OKButton");
  b.cancel = platform::named(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ")), "CancelButton");
  b.ok->setDefault(true);
  b.row = new QHBoxLayout;
  b.row->addStretch();
  b.row->addWidget(b.ok);
  b.row->addWidget(b.cancel);
  return b;
}

}  // namespace cvmodule
