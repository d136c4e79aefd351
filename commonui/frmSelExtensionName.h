#pragma once
// The borderless choice list that asks which class opens a file when several
// serve its extension.  A click on an entry hides it.
#include <QDialog>
#include <string>
#include <vector>

class QListWidget;

class frmSelExtensionName : public QDialog {
 public:
  explicit frmSelExtensionName(QWidget* parent = nullptr);
  QListWidget* List1() const { return list_; }
  // The row clicked, or -1.
  int chosenRow() const { return chosen_; }

  // Fills the list with the captions, centres it on the screen, shows it
  // modally and answers the row clicked (-1 when closed without a click).
  static int choose(const std::vector<std::string>& captions);

 private:
  QListWidget* list_;
  int chosen_ = -1;
};
