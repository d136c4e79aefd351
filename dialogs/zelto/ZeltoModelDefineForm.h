#pragma once
// The form in which the user writes the Sabrel model text of an
// optimisation-model node (kind 36): the model's name and its text, saved
// into the node's "model.sbm", into a model file of the workspace, or into
// a temporary file from which a new model icon is made.  Each use makes a
// new instance (deleted when "OK" closes it); "Cancel" only hides it.
#include <QDialog>
#include <QPointer>
#include <string>

#include "system/ZeltoModelFile.h"

class PrjFlow;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class qelNode;

class ZeltoModelDefineForm : public QDialog {
 public:
  // The most characters the model text box takes; a longer model is refused
  // by setGUIData.
  static constexpr int kBodyCapacity = 1024 * 1024;

  explicit ZeltoModelDefineForm(QWidget* parent = nullptr);

  void formInit(const std::string& name);
  void formShow();
  // Defines a new icon at (x, y) on the flow window: the given one, or the
  // main window's active project flow.  "適用" is disabled.
  void formShowForCreateIcon(float x, float y, PrjFlow* flow = nullptr);
  // False (with a message window line) when the body does not fit the box.
  bool setGUIData(const std::string& name, const std::string& body);
  void getGUIData(std::string& name, std::string& body) const;
  // Keeps the path and the node (none for a file of the workspace); false
  // when the file is missing or unreadable.
  bool formLoad(const std::string& modelFile, qelNode* node);
  // Compiling and running belong to the optimisation node servers.
  bool formRun() { return false; }
  PrjFlow* getParentPrjFlow() const;

  // Saves the form's text ("OK" and "適用"); true when it was saved.
  bool tryGUIDataSaveToFile();

  QLabel* m_Label_name = nullptr;
  QLabel* m_TextBox_name = nullptr;
  QLabel* m_Label_bodyDefine = nullptr;
  QPlainTextEdit* m_TextBox_bodyDefine = nullptr;
  QPushButton* m_Button_OK = nullptr;
  QPushButton* m_Button_Cancel = nullptr;
  QPushButton* m_Button_reflect = nullptr;
  QPushButton* m_Button_help = nullptr;

  const std::string& modelFilePath() const { return modelFile_; }
  bool isCreatingIcon() const { return createIcon_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void m_Button_OK_Click();
  void m_Button_reflect_Click();
  // The bound node while its flow window still holds it.
  qelNode* liveNode() const;
  bool fail(const std::string& message);

  std::string modelFile_;
  qelNode* node_ = nullptr;
  int nodeKey_ = 0;
  QPointer<PrjFlow> nodeFlow_;
  bool createIcon_ = false;
  float iconX_ = 0, iconY_ = 0;
  QPointer<PrjFlow> iconFlow_;
  // The form of the file read (line ends, encoding) for the next write.
  zeltomodel::ModelText fileForm_;
};
