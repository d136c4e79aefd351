#pragma once
// The option page of the structure-learning settings (section `learning`).
#include <string>

#include "netmodule/options/OptionPage.h"

class QComboBox;
class QLineEdit;

namespace cvmodule {

class clsLearningOptions : public OptionPage {
  Q_OBJECT
 public:
  explicit clsLearningOptions(QObject* parent = nullptr);

  void Init(QLineEdit* txtLrngMaxPar, QComboBox* cmbLrngInfoType, QLineEdit* txtLrngInfoThresh,
            QComboBox* cmbLrngQMType, QLineEdit* txtLrngQMThresh);
  bool Apply();
  // Fills the controls from the `learning` section of that ini file.
  void LoadParam(const std::string& path);
  // Writes the controls into the `learning` section of that ini file.
  void WriteParam(const std::string& path);
  void SaveDefaultProp(const std::string& path);

 private:
  QLineEdit* txtMaxPar_ = nullptr;
  QComboBox* cmbInfoType_ = nullptr;
  QLineEdit* txtInfoThresh_ = nullptr;
  QComboBox* cmbQMType_ = nullptr;
  QLineEdit* txtQMThresh_ = nullptr;
};

}  // namespace cvmodule
