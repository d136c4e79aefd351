/*
 * Collects ODBC logon values and shows the connection strings made from them. The constructor
 * builds the form, connects the signals and then fills both lists from the registered data
 * sources. The first data source entry stands for no data source; while it is chosen, the driver
 * and server fields are enabled, otherwise they are disabled. Pressing OK gathers the fields into
 * one LogonValues, and the strings built from it appear in a message box.
 */
#include "netmodule/options/frmODBCLogon.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <string>
#include <vector>

#include "netmodule/options/NamedControl.h"
#include "netmodule/options/OdbcLogonText.h"
#include "netmodule/settings/modCVError.h"
#include "platform/MsgBox.h"
#include "platform/odbc/Odbc.h"
#include "platform/FailureLog.h"

namespace cvmodule {
namespace {

QLabel* step3(const char* text, int index, QWidget* buddy) {
  auto* l = new QLabel(QString::fromUtf8(text));
  l->setObjectName(QStringLiteral("lblStep3_%1").arg(index));
  // An ampersand in the label text makes a shortcut, and the buddy is the field that gets the
  // focus: Alt+U in the login label leads to txtUID.
  l->setBuddy(buddy);
  return l;
}

}  // namespace

frmODBCLogon::frmODBCLogon(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("frmODBCLogon"));
  setWindowTitle(QStringLiteral("ODBC ﾛｸﾞｵﾝ"));
  auto* frame = named(new QGroupBox(QStringLiteral("接続に使用する値")), "fraStep3");
  cboDSNList_ = named(new QComboBox, "cboDSNList");
  cboDrivers_ = named(new QComboBox, "cboDrivers");
  txtServer_ = named(new QLineEdit, "txtServer");
  txtUID_ = named(new QLineEdit, "txtUID");
  txtPWD_ = named(new QLineEdit, "txtPWD");
  txtPWD_->setEchoMode(QLineEdit::Password);
  txtDatabase_ = named(new QLineEdit, "txtDatabase");
  auto* grid = new QGridLayout(frame);
  grid->addWidget(step3("ﾃﾞｰﾀｿｰｽ名(&D):", 0, cboDSNList_), 0, 0);
  grid->addWidget(cboDSNList_, 0, 1);
  grid->addWidget(step3("ﾛｸﾞｲﾝ ID(&U):", 1, txtUID_), 1, 0);
  grid->addWidget(txtUID_, 1, 1);
  grid->addWidget(step3("ﾊﾟｽﾜｰﾄﾞ(&P):", 2, txtPWD_), 2, 0);
  grid->addWidget(txtPWD_, 2, 1);
  grid->addWidget(step3("ﾃﾞｰﾀﾍﾞｰｽ(&B):", 3, txtDatabase_), 3, 0);
  grid->addWidget(txtDatabase_, 3, 1);
  grid->addWidget(step3("ﾄﾞﾗｲﾊﾞ(&V):", 4, cboDrivers_), 4, 0);
  grid->addWidget(cboDrivers_, 4, 1);
  grid->addWidget(step3("ｻｰﾊﾞｰ(&S):", 5, txtServer_), 5, 0);
  grid->addWidget(txtServer_, 5, 1);

  auto* cmdOK = named(new QPushButton(QStringLiteral("OK(&O)")), "cmdOK");
  auto* cmdCancel = named(new QPushButton(QStringLiteral("ｷｬﾝｾﾙ")), "cmdCancel");
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(cmdOK);
  buttons->addWidget(cmdCancel);
  auto* main = new QVBoxLayout(this);
  main->addWidget(frame);
  main->addLayout(buttons);
  connect(cboDSNList_, &QComboBox::currentIndexChanged, this, [this] { dsnChosen(); });
  connect(cmdOK, &QPushButton::clicked, this, [this] { ok(); });
  connect(cmdCancel, &QPushButton::clicked, this, [this] { reject(); });

  GetDSNsAndDrivers();
}

void frmODBCLogon::GetDSNsAndDrivers() {
  // Must be the first entry: ok treats index 0 as no data source, and the selection below starts
  // on it.
  cboDSNList_->addItem(QString::fromUtf8(OdbcLogonText::kNoDsn));
  std::vector<std::string> drivers;
  try {
    for (const auto& source : platform::odbc::dataSources()) {
      // A name that is empty or holds only spaces is skipped together with its driver;
      // find_first_not_of returns npos in both cases.
      if (source.name.find_first_not_of(' ') == std::string::npos) continue;
      cboDSNList_->addItem(QString::fromStdString(source.name));
      // The driver list is gathered from the descriptions of the data sources, so a driver appears
      // here only if some listed source uses it. Several sources may share one driver, hence the
      // removal of repeats below.
      drivers.push_back(source.description);
    }
  } catch (const platform::odbc::Error&) {
    // No ODBC environment: the lists keep what they have.
    platform::logCaught("listing the ODBC data sources");
  }
  for (const auto& d : OdbcLogonText::removeRepeatedDrivers(drivers))
    cboDrivers_->addItem(QString::fromStdString(d));
  cboDSNList_->setCurrentIndex(0);
  // Called directly because setCurrentIndex emits no signal when the index does not change, and
  // adding the first entry to an empty box already made it current.
  dsnChosen();
}

void frmODBCLogon::dsnChosen() {
  // A data source brings its own driver and server, so those two fields matter only when none is
  // chosen.
  const bool none = cboDSNList_->currentText() == QString::fromUtf8(OdbcLogonText::kNoDsn);
  txtServer_->setEnabled(none);
  cboDrivers_->setEnabled(none);
}

void frmODBCLogon::ok() {
  OdbcLogonText::LogonValues v;
  // Index 0 is the entry for no data source and -1 means no selection; in both cases dsn stays
  // empty.
  if (cboDSNList_->currentIndex() > 0) v.dsn = cboDSNList_->currentText().toStdString();
  // The remaining fields are copied whether or not they are enabled, so a driver is passed along
  // even beside a chosen data source.
  v.driver = cboDrivers_->currentText().toStdString();
  v.server = txtServer_->text().toStdString();
  v.uid = txtUID_->text().toStdString();
  v.pwd = txtPWD_->text().toStdString();
  v.database = txtDatabase_->text().toStdString();
  // The dialog is not accepted here, so it stays open after the message and the values can be
  // changed and tried again.
  platform::msgBox(OdbcLogonText::connectMessage(OdbcLogonText::buildConnectStrings(v)), platform::vbOKOnly,
                   modCVError::kTitle);
}

}  // namespace cvmodule
