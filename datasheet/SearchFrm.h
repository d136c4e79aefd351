#pragma once
// "検索": finds the next item of a bound list box that begins with a typed
// text and selects it, keeping a history of searched texts (newest first).
#include <QDialog>
#include <memory>
#include <string>

#include "datasheet/TextSearch.h"

class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;

class SearchFrm : public QDialog {
 public:
  explicit SearchFrm(QWidget* parent = nullptr);
  ~SearchFrm() override;

  // The one finder the dialogs share.
  static SearchFrm& shared();

  void searchList(QListWidget* lst);
  void searchList(std::unique_ptr<textsearch::SearchableList> lst);
  bool searchOne(const std::string& str);
  int showModal();
  void Command1_Click();  // "検索"

  QLabel* Label1 = nullptr;
  QComboBox* Combo1 = nullptr;  // the history
  QPushButton* Command1 = nullptr;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  std::unique_ptr<textsearch::SearchableList> list_;
};
