/*
 * Lets the user pick network nodes by name and hands the choice back as strings; nothing is
 * deleted here. showModal fills the list through load before the modal loop starts, and the OK
 * button runs ok, which gathers the names and closes the dialog once they pass the check. Cancel
 * goes straight to reject and leaves the gathered names alone.
 */
#include "netmodule/windows/frmRemoveNodeDlg.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "netmodule/gui/DialogButtons.h"
#include "netmodule/options/NamedControl.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/windows/DialogChecks.h"
#include "platform/qt/Modal.h"

namespace cvmodule {

frmRemoveNodeDlg::frmRemoveNodeDlg(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmRemoveNodeDlg"));
  setWindowTitle(QStringLiteral("Delete Node"));
  lstNodes_ = named(new QListWidget, "lstNodes");
  lstNodes_->setSelectionMode(QAbstractItemView::ExtendedSelection);
  const cvmodule::DialogButtons row = cvmodule::makeOkCancelRow();
  QPushButton* okButton = row.ok;
  QPushButton* cancelButton = row.cancel;
  QHBoxLayout* buttons = row.row;
  auto* box = new QVBoxLayout(this);
  box->addWidget(named(new QLabel(QStringLiteral("Node:")), "lblNode"));
  box->addWidget(lstNodes_);
  box->addLayout(buttons);
  box->setSizeConstraint(QLayout::SetFixedSize);
  connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
  connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

void frmRemoveNodeDlg::load() {
  if (loaded_) return;
  loaded_ = true;
  onOK_ = false;
  for (const std::string& name : nodeNames(activeNetwork())) lstNodes_->addItem(QString::fromStdString(name));
}

int frmRemoveNodeDlg::showModal() {
  load();
  return platform::execModal(*this);
}

void frmRemoveNodeDlg::ok() {
  modCVError::guarded([this] {
    // Clearing first keeps a repeated OK from listing a name twice.
    nodes_.clear();
    for (int i = 0; i < lstNodes_->count(); ++i)
      if (lstNodes_->item(i)->isSelected()) nodes_.push_back(lstNodes_->item(i)->text().toStdString());
    checkNodeSelection(nodes_);
    // The flag and accept come after the check, so an error raised by it skips both.
    onOK_ = true;
    accept();
  });
}

}  // namespace cvmodule
