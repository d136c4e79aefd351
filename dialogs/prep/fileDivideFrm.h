#pragma once
// The file division node's dialog (node kind 24): the learning : validation
// ratio and the seed; OK writes the "##File Divide" parameter file and runs
// the export "divide" of SplitPlug.
#include "dialogs/prep/DivideParams.h"
#include "dialogs/prep/NodeForm.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;

class fileDivideFrm : public NodeForm {
 public:
  explicit fileDivideFrm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;

  filedivide::DivideParams params() const;
  void setParams(const filedivide::DivideParams& p);

  QGroupBox* Frame1 = nullptr;
  QLabel *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr;
  QScrollBar *VScroll1 = nullptr, *VScroll2 = nullptr;
  QGroupBox* Frame3 = nullptr;
  QRadioButton *Option4 = nullptr, *Option5 = nullptr;
  QLineEdit* Text5 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;
};
