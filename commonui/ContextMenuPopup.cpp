/*
 * Builds a Qt menu from a shared menu's items, shows it at the cursor and runs the chosen command.
 * installQtMenuPopper stores a function in menuPopper that builds the menu, blocks while it is
 * open, destroys it and only then passes the picked control to pickMenuItem. A triggered item
 * reports through a string the caller owns, so that string has to outlive the menu.
 */
#include "commonui/ContextMenuPopup.h"

#include <QCursor>
#include <QMenu>
#include <memory>

#include "system/ContextMenus.h"

namespace shell {
namespace {

void addItems(QMenu* qm, const std::string& menu, const std::vector<MenuItem>& items, std::string* picked) {
  for (const MenuItem& i : items) {
    if (!i.visible) continue;
    if (i.caption == "-") {
      qm->addSeparator();
    } else if (!i.children.empty()) {
      QMenu* s = qm->addMenu(QString::fromStdString(i.caption));
      s->setObjectName(QString::fromStdString(i.control));
      s->setEnabled(i.enabled);
      addItems(s, menu, i.children, picked);
    } else {
      QAction* a = qm->addAction(QString::fromStdString(i.caption));
      a->setObjectName(QString::fromStdString(i.control));
      a->setEnabled(i.enabled);
      // a plain item may carry a tick as well (the memo list)
      a->setCheckable(i.tickItem || i.checked);
      a->setChecked(i.checked);
      // The handler runs long after this loop, so it keeps its own copy of the control instead of
      // a reference into the items.
      const std::string control = i.control;
      QObject::connect(a, &QAction::triggered, qm, [picked, control] { *picked = control; });
    }
  }
}

}  // namespace

std::unique_ptr<QMenu> buildQtMenu(const std::string& menu, std::string* picked) {
  auto qm = std::make_unique<QMenu>();
  qm->setObjectName(QString::fromStdString(menu));
  addItems(qm.get(), menu, contextMenu(menu).items, picked);
  return qm;
}

void installQtMenuPopper() {
  menuPopper() = [](const std::string& menu) {
    std::string picked;
    auto qm = buildQtMenu(menu, &picked);
    qm->exec(QCursor::pos());
    qm.reset();
    // the command runs after the menu has closed
    if (!picked.empty()) pickMenuItem(menu, picked);
  };
}

}  // namespace shell
