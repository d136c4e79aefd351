/*
 * Lets the user pick one S object name from a list. Call loadObject() first and showForm() only if
 * it returned true. The result travels in chosen_: a double click sets it, and the ways of leaving
 * without a choice clear it, so showForm() can return it without looking at the dialog's result
 * code.
 */
#include "execution/gui/frmSObjSelection.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

#include "execution/SObjSelection.h"
#include "execution/modSplus.h"
#include "platform/qt/Modal.h"

frmSObjSelection::frmSObjSelection(QWidget* parent) : QDialog(parent) {
  setObjectName("frmSObjSelection");
  setWindowTitle(QStringLiteral("S-オブジェクトインポート"));
  setWindowFlag(Qt::MSWindowsFixedSizeDialogHint);
  List1 = new QListWidget(this);
  List1->setObjectName("List1");
  Label1 = new QLabel(QStringLiteral("ダブルクリックで選択"), this);
  Label1->setObjectName("Label1");
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(List1);
  layout->addWidget(Label1);
  layout->setSizeConstraint(QLayout::SetFixedSize);
  connect(List1, &QListWidget::itemDoubleClicked, this, [this] { List1_DblClick(); });
}

bool frmSObjSelection::loadObject() {
  List1->clear();
  // When getSList gives no list the widget stays empty, and the count test below reports that the
  // same way as a list with nothing selectable.
  if (const auto list = modSplus::getSList(1))
    for (const auto& name : sObjSelection::selectableNames(*list)) List1->addItem(QString::fromStdString(name));
  if (List1->count() == 0) return false;
  chosen_.clear();
  setWindowIcon(QApplication::windowIcon());
  return true;
}

std::string frmSObjSelection::showForm() {
  platform::execModal(*this);
  return chosen_;
}

void frmSObjSelection::List1_DblClick() {
  QListWidgetItem* item = List1->currentItem();
  if (!item) return;
  // Stored before the dialog ends, because showForm() reads chosen_ as soon as the modal loop
  // returns.
  chosen_ = item->text().toStdString();
  hide();
  accept();
}

void frmSObjSelection::closeEvent(QCloseEvent* event) {
  chosen_.clear();
  QDialog::closeEvent(event);
}

// Escape arrives here without a close event, so clearing in closeEvent alone would not cover it.
void frmSObjSelection::reject() {
  chosen_.clear();
  QDialog::reject();
}
