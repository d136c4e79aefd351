#pragma once
// The database selection dialog: the data source (chosen from the list of
// the machine's data sources, or a fixed name), the user and the password.
// The caller prepares it with setInit or setDataSource, shows it modally and
// reads the answer with setDB.
#include <QDialog>
#include <cstdint>
#include <string>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

class SelectDBFrm : public QDialog {
 public:
  explicit SelectDBFrm(QWidget* parent = nullptr);

  // Choose-a-data-source mode: the data sources of the kind (every one for
  // 51, those of the DB2 driver for 68).
  void setInit(int16_t dtype);
  // Fixed-name mode: the name shown and not editable.
  void setDataSource(const std::string& fname, int16_t dbt);
  // The name, user and password; the OK flag.
  bool setDB(std::string& fname, std::string& uname, std::string& pname) const;

  QLabel* Label1 = nullptr;
  QComboBox* Combo1 = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  int16_t kind_ = 0;
  bool ok_ = false;
};
