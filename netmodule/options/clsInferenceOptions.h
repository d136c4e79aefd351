#pragma once
// The option page of the inference settings (section `inference`), also
// bound to the inference dialog's controls: algorithm, its parameter type
// and value, and the hidden-node expressions; read from and written to an
// ini file or a node info file, and turned into the engine's parameter
// object.
#include <cstdint>
#include <string>
#include <vector>

#include "netmodule/options/OptionPage.h"
#include "platform/automation/Variant.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace cvmodule {

class clsInferenceOptions : public OptionPage {
  Q_OBJECT
 public:
  explicit clsInferenceOptions(QObject* parent = nullptr);

  // 1 when the algorithm list shows the sampling algorithm, else 0.
  int32_t AlgoType() const;
  // A new sampling parameter object for the sampling algorithm; else empty.
  automation::Variant AlgoParam() const;
  std::vector<std::string> HiddenExpr() const;

  void Init(QComboBox* cmbAlgo, QWidget* fraParam, QComboBox* cmbType, QLineEdit* txtValue, QLineEdit* txtExpr,
            QListWidget* lstHidden, QPushButton* cmdAddExpr, QPushButton* cmdDelExpr);
  bool Apply();
  // False with the failure's message stored for showErrInfo.
  bool IsInputValid();
  // Fills the controls from a node info file through the module's reader;
  // a file that cannot be read raises the application error (level 2).
  void LoadParam(const std::string& infoFile);
  void LoadParam_INI(const std::string& path);
  // Writes algo, param and hidden into a node info file open for writing.
  void WriteParam(int16_t fileNo) const;
  void WriteParam_INI(const std::string& path) const;
  void SaveDefaultProp(const std::string& path);

 private:
  void load(const std::string& algo, const std::string& param, const std::string& hidden);
  void addExpr();
  void delExpr();
  std::string typeText() const;
  std::string valueText() const;
  QComboBox* cmbAlgo_ = nullptr;
  QComboBox* cmbType_ = nullptr;
  QLineEdit* txtValue_ = nullptr;
  QLineEdit* txtExpr_ = nullptr;
  QListWidget* lstHidden_ = nullptr;
};

}  // namespace cvmodule
