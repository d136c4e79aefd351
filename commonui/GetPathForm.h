#pragma once
// The path dialog: a combo box of paths, with "参照" to browse for a file.
#include <QDialog>
#include <string>
#include <vector>

class QComboBox;
class QLabel;
class QPushButton;

class GetPathForm : public QDialog {
 public:
  explicit GetPathForm(QWidget* parent = nullptr);

  // Shows the dialog modally with the default path as the combo's text and
  // the first nPathSelectStr choices as its entries; returnPath gets the
  // combo's text (after Cancel too).  True when OK was pressed.
  bool formRun(const std::string& titleStr, const std::string& pathLabelStr, const std::string& defaultPath,
               int nPathSelectStr, const std::vector<std::string>& pathSelectStr, std::string& returnPath,
               const std::string& filterString);

  QLabel* m_Label_path = nullptr;
  QComboBox* m_Combo_path = nullptr;
  QPushButton* m_Button_refer = nullptr;  // "参照"
  QPushButton* m_Button_OK = nullptr;
  QPushButton* m_Button_Cancel = nullptr;

  void m_Button_refer_Click();

 private:
  std::string filter_;
  bool ok_ = false;
};
