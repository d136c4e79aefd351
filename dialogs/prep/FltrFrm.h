#pragma once
// The filter node's dialog (node kind 12): a row condition over the input's
// columns; OK writes the "## Filtering" parameter file and runs the export
// "filtering" of ScriptPlug.  A double click on a column name inserts its
// reference at the caret; Tab anywhere inserts two blanks there.
#include "dialogs/prep/NodeForm.h"

class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;

class FltrFrm : public NodeForm {
 public:
  explicit FltrFrm(QWidget* parent = nullptr);

  void initEnvSet() override;
  bool loadObject(NodeIOData* data, const std::string& infofile, const std::string& tName, bool parflg) override;
  bool run(bool withShowMe) override;
  bool hasScriptOptions() const override { return true; }
  bool makeScriptOptions(int16_t fn, const qelNode* nd, const std::string& infoFileName) override;

  // The condition box's text with CR LF between its lines, and back.
  std::string condition() const;
  void setCondition(const std::string& text);

  void List1_DblClick();

  QGroupBox* Frame1 = nullptr;
  QLabel *Label3 = nullptr, *Label4 = nullptr;
  QPlainTextEdit* Text1 = nullptr;
  QListWidget* List1 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr;

 protected:
  bool event(QEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  bool tabKey(QEvent* event);
  void layoutControls();
};
