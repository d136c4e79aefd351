#pragma once
// The node servers' file chooser: a modal dialog in which the user types a
// program's path or browses for it.  selectFile::selectFile shows a new one.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

namespace selectFile {

class Form : public QDialog {
 public:
  explicit Form(QWidget* parent = nullptr);

  QLineEdit* Text1_filePath = nullptr;
  QPushButton* Command1_ref = nullptr;  // "参照"
  QPushButton* m_Button_OK = nullptr;
  QPushButton* m_Button_Cancel = nullptr;
  bool okPressed = false;

  void Command1_ref_Click();
};

// Shows the chooser with the caption and the path; true when the user left
// it with OK, and then selectFilePath is the path box's text (else unchanged).
bool selectFile(const std::string& captionName, const std::string& defaultFilePath, std::string& selectFilePath);

}  // namespace selectFile
