#pragma once
// The model-definition form of ZeltoSbm: one Sabrel model, its name (the
// model file's base name) and its text.  The model node's run makes one per
// run, never shows it, loads the model file and runs it (formRun, through
// ZeltoModelRun and the command-line runner window).  Shown, it lets a user
// edit the text and apply it with "OK" or "適用".
#include <QDialog>
#include <string>

#include "system/ZeltoModelFile.h"
#include "nodeservers/zelto/ZeltoWindows.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace ZeltoSbm {

class ZeltoModelDefineForm : public QDialog, public zelto::ModelForm {
 public:
  // The most characters the text box takes; a longer model is refused.
  static constexpr int kBodyCapacity = 1024 * 1024;

  explicit ZeltoModelDefineForm(QWidget* parent = nullptr);

  void formInit(const std::string& nodeName);
  void formShow();
  // Apply then only checks the text; "適用" is disabled.
  void formShowForCreateIcon(float iconX, float iconY);
  // False (with a message window line) when the body does not fit the box.
  bool setGUIData(const std::string& modelName, const std::string& modelBody);
  void getGUIData(std::string& modelName, std::string& modelBody) const;
  bool formLoad(const std::string& modelFile) override;
  // Refused while the form is on screen.
  bool formRun(const std::vector<std::string>& parentResult, const std::string& outputFolderPath,
               zelto::ModelOutputs& outputs) override;
  // The apply step of "OK" and "適用".
  bool tryGUIDataSaveToFile();

  const std::string& modelFilePath() const { return modelFile_; }
  bool isCreatingIcon() const { return createIcon_; }

  QLabel* m_Label_name = nullptr;
  QLabel* m_TextBox_name = nullptr;
  QLabel* m_Label_bodyDefine = nullptr;
  QPlainTextEdit* m_TextBox_bodyDefine = nullptr;
  QPushButton* m_Button_OK = nullptr;
  QPushButton* m_Button_Cancel = nullptr;
  QPushButton* m_Button_reflect = nullptr;
  QPushButton* m_Button_help = nullptr;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::string modelFile_;
  bool createIcon_ = false;
  float iconX_ = 0, iconY_ = 0;
  // The form of the file read (line ends, encoding), kept for the write.
  zeltomodel::ModelText fileForm_;
};

}  // namespace ZeltoSbm
