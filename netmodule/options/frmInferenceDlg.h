#pragma once
// The dialog that asks for the settings of one repeated-inference run:
// algorithm and parameter, evidence file and hidden-node expressions.
// Callers set the evidence file or call Init, show it with showModal, and
// after OnOK read the results or call WriteParam.
#include <QDialog>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/automation/Variant.h"

class QComboBox;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace cvmodule {

class clsInferenceOptions;
class CommonDialog;

class frmInferenceDlg : public QDialog {
  Q_OBJECT
 public:
  explicit frmInferenceDlg(QWidget* parent = nullptr);

  bool OnOK() const { return onOK_; }
  int32_t AlgoType() const;
  automation::Variant AlgoParam() const;
  std::string EvidenceFile() const;
  void setEvidenceFile(const std::string& path);
  std::vector<std::string> HiddenExpr() const;
  void Init(const std::string& evidenceFile, const std::string& infoFile);
  void WriteParam(int16_t fileNo) const;

  // Loads the dialog (once) and shows it modally; an info file that cannot
  // be read raises the application error before anything shows.
  int showModal();
  // The loading: the page bound to the controls reads the settings file,
  // then the info file given to Init.
  void load();

  clsInferenceOptions& page() { return *page_; }

 private:
  void browse();
  void ok();
  void help();
  // The controls the page is bound to, in its Init order.
  struct Controls {
    QComboBox* cmbAlgo;
    QWidget* fmAlgoParam;
    QComboBox* cmbType;
    QLineEdit* txtValue;
    QLineEdit* txtExpr;
    QListWidget* lstHidden;
    QPushButton* cmdAddExpr;
    QPushButton* cmdDelExpr;
  };
  Controls controls_{};
  clsInferenceOptions* page_ = nullptr;
  CommonDialog* cdg_ = nullptr;
  QLineEdit* txtFile_ = nullptr;
  QPushButton* cmdFile_ = nullptr;
  std::string evidenceFile_;
  std::string infoFile_;
  bool loaded_ = false;
  bool onOK_ = false;
};

}  // namespace cvmodule
