/*
 * Lays out a list of checkable names with buttons that check or uncheck them all. loadObject must
 * run before the dialog is shown, since it fills the list and clears the cancel flag. The dialog
 * keeps no separate copy of the names or choices: the check marks in the list are the state, and
 * selected reads them by position once the dialog has closed.
 */
#include "commonui/frmMyDialogSelect.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>

#include "platform/qt/Twips.h"

using platform::named;
using platform::placeTwips;

frmMyDialogSelect::frmMyDialogSelect(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmMyDialogSelect"));
  setWindowTitle(QStringLiteral("Script検索"));
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
  setFixedSize(platform::twipsToPixels(6540), platform::twipsToPixels(3645));
  Label1 = named(new QLabel(QStringLiteral("内容反映アイコンを選択して下さい"), this), "Label1");
  QFont bold = Label1->font();
  bold.setPointSize(9);
  bold.setBold(true);
  Label1->setFont(bold);
  placeTwips(Label1, 120, 120, 4800, 255);
  List1 = named(new QListWidget(this), "List1");
  placeTwips(List1, 120, 450, 4900, 2600);
  Command2 = named(new QPushButton(QStringLiteral("全件選択"), this), "Command2");
  placeTwips(Command2, 5160, 450, 1215, 375);
  Command3 = named(new QPushButton(QStringLiteral("全件非選択"), this), "Command3");
  placeTwips(Command3, 5160, 900, 1215, 375);
  Command1 = named(new QPushButton(QStringLiteral("OK"), this), "Command1");
  placeTwips(Command1, 5160, 2220, 1215, 375);
  cmdCancel = named(new QPushButton(QStringLiteral("Cancel"), this), "cmdCancel");
  placeTwips(cmdCancel, 5160, 2670, 1215, 375);
  connect(Command2, &QPushButton::clicked, this, [this] { checkAll(true); });
  connect(Command3, &QPushButton::clicked, this, [this] { checkAll(false); });
  connect(Command1, &QPushButton::clicked, this, [this] { accept(); });
  // The flag stays set until the next loadObject, so a reused dialog has to be loaded again.
  connect(cmdCancel, &QPushButton::clicked, this, [this] {
    cancelIsPressed = true;
    reject();
  });
}

void frmMyDialogSelect::loadObject(const std::vector<std::string>& nameList) {
  List1->clear();
  for (const std::string& name : nameList) {
    // Giving List1 as parent appends the item, so row i is nameList[i], and duplicate names stay
    // separate rows.
    auto* item = new QListWidgetItem(QString::fromStdString(name), List1);
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(Qt::Unchecked);
  }
  cancelIsPressed = false;
}

// item() gives null for a position outside the list, which answers false like an unchecked entry.
bool frmMyDialogSelect::selected(int i) const {
  const QListWidgetItem* item = List1->item(i);
  return item && item->checkState() == Qt::Checked;
}

void frmMyDialogSelect::checkAll(bool on) {
  for (int i = 0; i < List1->count(); ++i) List1->item(i)->setCheckState(on ? Qt::Checked : Qt::Unchecked);
}
