/*
 * Lets the user name two nodes and accepts the pair only after it passes a test against the active
 * network. Both dialogs share one base class and differ in form name, caption and the flag passed
 * to checkLinkNodes. load() fills the two lists, picking an entry copies it into the edit field,
 * and ok() reads only the edit fields, so typed and picked names are treated alike.
 */
#include "netmodule/windows/frmConnectNodesDlg.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

#include "netmodule/gui/DialogButtons.h"
#include "netmodule/options/NamedControl.h"
#include "netmodule/settings/modCVError.h"
#include "netmodule/windows/DialogChecks.h"
#include "platform/qt/Modal.h"

namespace cvmodule {

SimpleCombo::SimpleCombo(QWidget* parent) : QWidget(parent) {
  edit_ = new QLineEdit(this);
  list_ = new QListWidget(this);
  auto* box = new QVBoxLayout(this);
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(0);
  box->addWidget(edit_);
  box->addWidget(list_);
  // Picking an item puts its name into the edit field.
  connect(list_, &QListWidget::currentTextChanged, this, [this](const QString& text) {
    // The list also signals an empty text when it loses its current item; ignoring that keeps the
    // name already in the field.
    if (!text.isEmpty()) edit_->setText(text);
  });
  // Focus given to the combo as a whole goes to the edit field.
  setFocusProxy(edit_);
}

std::string SimpleCombo::text() const { return edit_->text().toStdString(); }

// Changes the edit field only; the list keeps its selection, and the text need not be one of its
// items.
void SimpleCombo::setText(const std::string& text) { edit_->setText(QString::fromStdString(text)); }

void SimpleCombo::addItem(const std::string& text) { list_->addItem(QString::fromStdString(text)); }

std::vector<std::string> SimpleCombo::items() const {
  std::vector<std::string> out;
  for (int i = 0; i < list_->count(); ++i) out.push_back(list_->item(i)->text().toStdString());
  return out;
}

frmLinkNodesDlg::frmLinkNodesDlg(const char* formName, const char* caption, bool connect, QWidget* parent)
    : QDialog(parent), connect_(connect) {
  setObjectName(QString::fromLatin1(formName));
  setWindowTitle(QString::fromLatin1(caption));
  // Created without a parent; the dialog becomes the owner once the layout holding it is
  // installed.
  cmbNodes_[0] = new SimpleCombo;
  cmbNodes_[0]->setObjectName(QStringLiteral("cmbNodes_0"));
  cmbNodes_[1] = new SimpleCombo;
  cmbNodes_[1]->setObjectName(QStringLiteral("cmbNodes_1"));
  auto* grid = new QGridLayout;
  grid->addWidget(named(new QLabel(QStringLiteral("Node From:")), "lblFrom"), 0, 0);
  grid->addWidget(named(new QLabel(QStringLiteral("Node To:")), "lblTo"), 0, 1);
  grid->addWidget(cmbNodes_[0], 1, 0);
  grid->addWidget(cmbNodes_[1], 1, 1);
  const cvmodule::DialogButtons row = cvmodule::makeOkCancelRow();
  QPushButton* okButton = row.ok;
  QPushButton* cancelButton = row.cancel;
  okButton->setAutoDefault(true);
  QHBoxLayout* buttons = row.row;
  auto* box = new QVBoxLayout(this);
  box->addLayout(grid);
  box->addLayout(buttons);
  // Ties the window to the layout's size hint, so the user cannot resize it.
  box->setSizeConstraint(QLayout::SetFixedSize);
  // Qualified because the constructor's bool parameter connect hides the inherited function of
  // that name.
  QObject::connect(okButton, &QPushButton::clicked, this, [this] { ok(); });
  QObject::connect(cancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

void frmLinkNodesDlg::load() {
  if (loaded_) return;
  loaded_ = true;
  onOK_ = false;
  // The names are listed once, at loading, whereas ok() asks for the active network again and
  // tests against its state at that moment.
  for (const std::string& name : nodeNames(activeNetwork())) {
    cmbNodes_[0]->addItem(name);
    cmbNodes_[1]->addItem(name);
  }
}

int frmLinkNodesDlg::showModal() {
  load();
  return platform::execModal(*this);
}

void frmLinkNodesDlg::ok() {
  // An exception from the test skips the last two steps, so the dialog stays open. The names are
  // stored before the test, so NodeFrom and NodeTo can hold a rejected pair; OnOK is set only
  // after the test has passed.
  modCVError::guarded([this] {
    nodeFrom_ = cmbNodes_[0]->text();
    nodeTo_ = cmbNodes_[1]->text();
    checkLinkNodes(activeNetwork().get(), nodeFrom_, nodeTo_, connect_);
    onOK_ = true;
    accept();
  });
}

frmConnectNodesDlg::frmConnectNodesDlg(QWidget* parent)
    : frmLinkNodesDlg("frmConnectNodesDlg", "Connect Nodes", true, parent) {}

// The false flag makes checkLinkNodes test for removing a link instead of adding one.
frmDisconnectNodesDlg::frmDisconnectNodesDlg(QWidget* parent)
    : frmLinkNodesDlg("frmDisconnectNodesDlg", "Disconnect Nodes", false, parent) {}

}  // namespace cvmodule
