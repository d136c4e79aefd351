#pragma once
// A plain text editor dialog for one file (the project's environment-variable
// file): OK saves the text to the file, Cancel leaves it.
#include <QDialog>
#include <string>

class QPushButton;
class QTextEdit;

class frmForEdit : public QDialog {
 public:
  explicit frmForEdit(QWidget* parent = nullptr);

  // Loads the file as plain text, or starts empty when it does not exist.
  void loadObject(const std::string& fileName);
  // OK: saves the text and closes; Cancel: closes without saving.
  void okClicked();
  void cancelClicked();
  QTextEdit* textBox() const { return m_text; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QTextEdit* m_text;
  QPushButton* m_ok;
  QPushButton* m_cancel;
  std::string m_fileName;
};
