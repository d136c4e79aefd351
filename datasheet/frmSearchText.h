#pragma once
// "検索と置換": finds and replaces text in its owner's text.  It does no
// searching itself: the owner, bound through `obj`, searches its own text.
#include <QDialog>
#include <string>

#include "datasheet/TextSearch.h"

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabBar;

class frmSearchText : public QDialog {
 public:
  explicit frmSearchText(QWidget* parent = nullptr);

  // The owner; set before the dialog is shown.
  textsearch::SearchTextOwner* obj = nullptr;

  // Forgets the owner and unloads the dialog (the owner calls it when it
  // closes).
  void disconnect();

  QTabBar* TabStrip1 = nullptr;
  QFrame* Frame1 = nullptr;
  QLabel *Label1 = nullptr, *Label2 = nullptr;
  QLineEdit *Text1 = nullptr, *Text2 = nullptr;
  QPushButton *Command1 = nullptr, *Command2 = nullptr, *Command3 = nullptr, *Command4 = nullptr;

  void Command1_Click();  // "置換"
  void Command2_Click();  // "全て置換"
  void Command3_Click();  // "次を検索"

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void TabStrip1_Click();
  void report(bool found);
  void keepOnTop();
};
