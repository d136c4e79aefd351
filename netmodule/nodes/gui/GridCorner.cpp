/*
 * Lays a text label over a flex grid's top-left header cell. The label is found again by its
 * object name, so repeated calls update one label instead of stacking new ones.
 */
#include "netmodule/nodes/gui/GridCorner.h"

#include <QHeaderView>
#include <QLabel>

#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

namespace netnodes {

void showCornerText(platform::FlexGrid& g, int fixedColTwips) {
  auto* corner = g.findChild<QLabel*>(QStringLiteral("cornerText"));
  if (!corner) {
    corner = new QLabel(&g);
    corner->setObjectName(QStringLiteral("cornerText"));
    corner->setAlignment(Qt::AlignCenter);
    // Lets clicks through to the grid underneath.
    corner->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
  corner->setText(g.TextMatrix(0, 0));
  corner->setGeometry(g.frameWidth(), g.frameWidth(), platform::twipsToPixels(fixedColTwips),
                      g.horizontalHeader()->sizeHint().height());
  corner->raise();
  corner->show();
}

}  // namespace netnodes
