#pragma once
// The window shared by the learning-method dialogs: the target chooser, the
// variable grid with its explanatory marks, the weighting frame with the
// class-weight grid and its in-cell editor, the method boxes and, in three
// of them, the tab strip of parameters and options.  The state lives in a
// LearnSetup; the controls show it and pass their events to it.
#include <memory>

#include "dialogs/analysis/LearnSetup.h"
#include "dialogs/prep/NodeForm.h"

class QComboBox;
class QFrame;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QScrollBar;
class QTabBar;

namespace platform {
class FlexGrid;
}

class LearnForm : public NodeForm {
 public:
  LearnForm(learndlg::Method method, QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  learndlg::LearnSetup& setup() { return setup_; }

  // Common controls.
  QLabel* Label1 = nullptr;
  QComboBox* Combo1 = nullptr;  // target
  platform::FlexGrid* MSFlexGrid1 = nullptr;
  QComboBox* typeEditor = nullptr;  // Combo2 (Combo3 in the SVM dialog), kept hidden
  QGroupBox* weightFrame = nullptr;  // "重み付け"
  QRadioButton *Option1 = nullptr, *Option2 = nullptr, *Option3 = nullptr;
  QComboBox* Combo4 = nullptr;  // weight column
  platform::FlexGrid* MSFlexGrid2 = nullptr;  // class weights
  QLineEdit* weightEditor = nullptr;  // Text2 (kNN) or Text4
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;
  // Method controls (null where a dialog has none).
  QFrame* paramFrame = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr, *Text3 = nullptr;
  QLabel* Label5 = nullptr;  // SVM: "回帰分析の精度"
  QComboBox* methodCombo = nullptr;  // Combo3 (distance, objective), Combo2 (SVM kernel)
  QScrollBar* VScroll1 = nullptr;
  QTabBar* TabStrip1 = nullptr;
  QGroupBox* seedFrame = nullptr;
  QRadioButton *Option4 = nullptr, *Option5 = nullptr;
  QLineEdit* Text5 = nullptr;

  // Event handlers (also called by tests).
  void Combo1_Click();
  void gridMouseUp(Qt::KeyboardModifiers shift);
  void weightEditorOpen();
  void weightEditorCommit();
  void optionClick(int weighting);
  void tabClick(int index);
  void methodComboClick();

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMethodControls();
  void layoutControls();
  // Controls -> setup, setup -> controls.
  void readControls();
  void showSetup();
  void initSetGrid();
  void showWeighting();
  void showClassGrid();

  learndlg::Method method_;
  learndlg::LearnSetup setup_;
};

class kNNFrm : public LearnForm {
 public:
  explicit kNNFrm(QWidget* parent = nullptr) : LearnForm(learndlg::Method::Knn, parent) {}
};
class NNetFrm : public LearnForm {
 public:
  explicit NNetFrm(QWidget* parent = nullptr) : LearnForm(learndlg::Method::NNet, parent) {}
};
class RBFNfrm : public LearnForm {
 public:
  explicit RBFNfrm(QWidget* parent = nullptr) : LearnForm(learndlg::Method::Rbfn, parent) {}
};
class SVMFrm : public LearnForm {
 public:
  explicit SVMFrm(QWidget* parent = nullptr) : LearnForm(learndlg::Method::Svm, parent) {}
};
