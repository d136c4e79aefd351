#pragma once
// The ODBC logon dialog: composes the connection values of a registered
// data source, or of a driver and a server, with login ID, password and
// database, and shows the connection strings they make.  It opens no
// connection.
#include <QDialog>

class QComboBox;
class QLineEdit;

namespace cvmodule {

class frmODBCLogon : public QDialog {
  Q_OBJECT
 public:
  explicit frmODBCLogon(QWidget* parent = nullptr);

  // Fills the data source and driver lists from the driver manager and
  // selects the first data source entry.
  void GetDSNsAndDrivers();

 private:
  void dsnChosen();
  void ok();
  QComboBox* cboDSNList_ = nullptr;
  QComboBox* cboDrivers_ = nullptr;
  QLineEdit* txtServer_ = nullptr;
  QLineEdit* txtUID_ = nullptr;
  QLineEdit* txtPWD_ = nullptr;
  QLineEdit* txtDatabase_ = nullptr;
};

}  // namespace cvmodule
