/*
 * Builds three separate menu trees in the constructor and wires each plain item to one signal of
 * the form, so a click passes from the action straight to whoever is connected to that signal.
 * Menus, submenus, items and separators carry object names, and item() finds them by those names.
 * After construction the code here changes nothing in the menus, and the destructor frees them.
 */
#include "netmodule/windows/frmPrjWndMenu.h"

#include <QAction>
#include <QMenu>

#include "netmodule/settings/StringTable.h"

namespace cvmodule {
namespace {

// The string of that number; the number itself when the table has none.
QString text(int id) {
  // The table is asked first, so a missing entry 1093 gives the caption "1093" instead of a failed
  // load.
  return hasResString(id) ? QString::fromStdString(loadResString(id)) : QString::number(id);
}

// The menu gets no parent, because a QMenu accepts only a widget as parent and the form is a plain
// QObject. The caller therefore owns it.
QMenu* holder(const char* name, const QString& caption) {
  auto* menu = new QMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  return menu;
}

QMenu* submenu(QMenu* parent, const char* name, const QString& caption) {
  QMenu* menu = parent->addMenu(caption);
  menu->setObjectName(QString::fromLatin1(name));
  // item() searches actions, not submenus, so the submenu's action needs the name too, or the
  // look-up would miss it.
  menu->menuAction()->setObjectName(QString::fromLatin1(name));
  return menu;
}

template <class Signal>
void add(QMenu* menu, const char* name, const QString& caption, frmPrjWndMenu* form, Signal signal) {
  QAction* action = menu->addAction(caption);
  action->setObjectName(QString::fromLatin1(name));
  // Passing the form as context ends the connection when the form is destroyed. The lambda also
  // drops the checked flag that triggered carries, since the form's signals take no arguments.
  QObject::connect(action, &QAction::triggered, form, [form, signal] { emit(form->*signal)(); });
}

void separator(QMenu* menu, const char* name) { menu->addSeparator()->setObjectName(QString::fromLatin1(name)); }

}  // namespace

frmPrjWndMenu::frmPrjWndMenu(QObject* parent)
    : QObject(parent),
      mnuPrjWnd(holder("mnuPrjWnd", QStringLiteral("PrjWndMenu"))),
      mnuNode(holder("mnuNode", text(1093))),
      mnuRink(holder("mnuRink", QStringLiteral("RinkMenu"))) {
  add(mnuPrjWnd, "mnuPrjWndAddLink", text(1071), this, &frmPrjWndMenu::OnAddLink);
  add(mnuPrjWnd, "mnuPrjWndAddNode", text(1069), this, &frmPrjWndMenu::OnAddNode);
  QMenu* repos = submenu(mnuPrjWnd, "mnuPrjWndReposition", text(1084));
  add(repos, "mnuPrjWndRepositionCircular", QStringLiteral("円形配置"), this, &frmPrjWndMenu::OnReposCircular);
  add(repos, "mnuPrjWndRepositionLinear", QStringLiteral("階層的配置"), this, &frmPrjWndMenu::OnReposLinear);
  add(repos, "mnuPrjWndRepositionFree", QStringLiteral("自動配置"), this, &frmPrjWndMenu::OnreposFree);
  QMenu* cpt = submenu(mnuPrjWnd, "mnuPrjWndUpdateCPT", QStringLiteral("CPT更新"));
  add(cpt, "mnuPrjWndUpdateCPTComplete", QStringLiteral("完全データによるCPT更新"), this, &frmPrjWndMenu::OnUpdateCPT);
  add(cpt, "mnuPrjWndUpdateCPTInomplete", QStringLiteral("不完全データからのCPT更新"), this,
      &frmPrjWndMenu::OnUpdateEM);
  separator(mnuPrjWnd, "mnuPrjWndBar1");
  add(mnuPrjWnd, "mnuPrjWndResetZoom", text(1133), this, &frmPrjWndMenu::OnResetZoom);
  add(mnuPrjWnd, "mnuPrjWndProp", text(1007), this, &frmPrjWndMenu::OnProperty);

  add(mnuNode, "mnuNodeProp", text(1007), this, &frmPrjWndMenu::OnNodeProperty);
  separator(mnuNode, "mnuPrjWndBar0");
  add(mnuNode, "mnuNodeState", text(1096), this, &frmPrjWndMenu::OnNodeState);
  separator(mnuNode, "mnuNodeBar1");
  add(mnuNode, "mnuNodeDelete", text(1094), this, &frmPrjWndMenu::OnNodeDelete);

  add(mnuRink, "mnuRinkDelete", text(1094), this, &frmPrjWndMenu::OnRinkDelete);
}

frmPrjWndMenu::~frmPrjWndMenu() {
  // Deleting a top menu also deletes its child actions and submenus, so these three calls are
  // enough.
  delete mnuPrjWnd;
  delete mnuNode;
  delete mnuRink;
}

QAction* frmPrjWndMenu::item(const char* name) const {
  const QString wanted = QString::fromLatin1(name);
  for (QMenu* menu : {mnuPrjWnd, mnuNode, mnuRink}) {
    // The action of a top menu has no name of its own, so the menu's name is compared and its
    // action returned.
    if (menu->objectName() == wanted) return menu->menuAction();
    // findChildren descends into submenus, which is how "mnuPrjWndRepositionCircular" is reached
    // from mnuPrjWnd.
    for (QAction* a : menu->findChildren<QAction*>())
      if (a->objectName() == wanted) return a;
  }
  return nullptr;
}

}  // namespace cvmodule
