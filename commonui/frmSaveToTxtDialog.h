#pragma once
// The save-as-text dialog: output file, separator, number format, quotes on
// text cells and the header row.
#include <QDialog>
#include <array>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

class frmSaveToTxtDialog : public QDialog {
 public:
  explicit frmSaveToTxtDialog(QWidget* parent = nullptr);

  void loadObject(const std::string& fileName, const std::string& defaultPath);

  // Results, read after the dialog hid itself.  m_precisionStr is "" (the
  // shortest text that reads back as the same double) or the user's format.
  std::string m_filePath, m_seperatorStr, m_precisionStr;
  bool m_dbQt = false, m_includeHeader = false, cancelButtonIsPressed = false;

  QLabel* Label1 = nullptr;
  QLineEdit* filePath = nullptr;
  QPushButton* Command1 = nullptr;  // "…"
  std::array<QCheckBox*, 5> Check1{};  // カンマ, セミコロン, タブ, スペース, その他
  QLineEdit* Text1 = nullptr;
  std::array<QCheckBox*, 2> Check6{};  // デフォルト, その他
  QLineEdit* Text2 = nullptr;
  QCheckBox* Check8 = nullptr;
  QCheckBox* Check2 = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* Command2 = nullptr;  // "Cancel"

  void Command1_Click();
  void Check1_Click(int k);
  void Check6_Click(int k);
  void cmdOK_Click();

 private:
  std::string folder_, proposed_;
};
