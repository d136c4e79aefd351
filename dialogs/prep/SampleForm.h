#pragma once
// The sampling node's dialog (node kind 10): the columns to keep, key
// columns, the method, the count and the interval or seed; OK writes the
// "##Sampling" parameter file and runs the export "sampling" of SamplePlug.
#include "dialogs/prep/NodeForm.h"
#include "dialogs/prep/SampleParams.h"

class QComboBox;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QScrollBar;
class QTabBar;

class SampleForm : public NodeForm {
 public:
  explicit SampleForm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  // The controls' values as parameters, and back.
  sampling::SampleParams params() const;
  void setParams(const sampling::SampleParams& p);

  QTabBar* TabStrip1 = nullptr;
  QFrame* Frame1 = nullptr;
  QFrame* Frame2 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr, *Label3 = nullptr, *Label4 = nullptr, *Label5 = nullptr,
         *Label6 = nullptr;
  QComboBox* Combo1 = nullptr;
  QLineEdit* Text1 = nullptr;
  QLineEdit* Text3 = nullptr;
  QScrollBar* VScroll1 = nullptr;
  QScrollBar* VScroll2 = nullptr;
  QListWidget* List1 = nullptr;
  QListWidget* List2 = nullptr;
  QListWidget* List3 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr,
              *Command5 = nullptr, *Command6 = nullptr;

  void Command1_Click();  // "→"
  void Command2_Click();  // "←"
  void Command4_Click();  // "検索"
  void Combo1_Click();    // method labels

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void layoutControls();
  int dragRow_ = -1;
};
