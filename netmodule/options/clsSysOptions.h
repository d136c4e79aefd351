#pragma once
// The option page of the log settings (section `log`): file path, most
// lines and level.
#include <string>

#include "netmodule/options/OptionPage.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace cvmodule {

class CommonDialog;

class clsSysOptions : public OptionPage {
  Q_OBJECT
 public:
  explicit clsSysOptions(QObject* parent = nullptr);

  void Init(QLineEdit* txtLogPath, QPushButton* cmdLogPath, QLineEdit* txtLogLines, QComboBox* cmbLogLvl,
            CommonDialog* cdgComDlg);
  bool Apply();
  void SaveDefaultProp(const std::string& path);

 private:
  void browse();
  void check();
  QLineEdit* txtLogPath_ = nullptr;
  QLineEdit* txtLogLines_ = nullptr;
  QComboBox* cmbLogLvl_ = nullptr;
  CommonDialog* cdg_ = nullptr;
};

}  // namespace cvmodule
