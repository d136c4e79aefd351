#pragma once
// "検索": a modeless find dialog that hands the typed text to its owner,
// which does the searching in its own text.  It stays open, so that pressing
// "次を検索" again finds the next place.
#include <QDialog>
#include <string>

class QLineEdit;
class QPushButton;

// The window a TextSearchForm searches in.
class TextSearchOwner {
 public:
  virtual ~TextSearchOwner() = default;
  virtual void textSearch(std::string& searchStr) = 0;
};

class TextSearchForm : public QDialog {
 public:
  explicit TextSearchForm(QWidget* parent = nullptr);

  void setCallBackObject(TextSearchOwner* callBackObj) { owner_ = callBackObj; }

  QLineEdit* m_Text_SearchText = nullptr;
  QPushButton* m_Button_Search = nullptr;  // "次を検索"
  QPushButton* m_Button_Cancel = nullptr;

  void m_Button_Search_Click();
  void m_Button_Cancel_Click() { hide(); }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  TextSearchOwner* owner_ = nullptr;
};
