#pragma once
// GSPagesForm: the window of an S-PLUS graph sheet.  The sheet's pages are
// tabs (TabStrip1); the sheet itself is shown by name in OLE1, whose right
// button pops the main window's graph-sheet menu "mnuYOLE" with this window
// as its owner.  The work is GraphSheetPages'; the window adds the dialogs
// and the close sequence.
#include <QWidget>
#include <string>

#include "execution/GraphSheetPages.h"
#include "system/PopUpMenuOwner.h"

class QLabel;
class QTabBar;

namespace execution {

class GSPagesForm : public QWidget, public shell::PopUpMenuOwner {
 public:
  explicit GSPagesForm(QWidget* parent = nullptr);
  ~GSPagesForm() override;

  bool loadGS(const std::string& sObject, const std::string& graphFile, bool parentIsSysFun);
  bool initGGS(const std::string& graphFile, const std::string& sObject, bool protect);
  bool initGS(const std::string& folder, const std::string& fileName);
  void makTabStrip();

  void mnuOpen_Click();
  void mnuAddPlot_Click();
  void mnuSaveAs_Click();
  void mnuPrint_Click();
  void mnuClose_Click();
  // What the main window's print command calls.
  void actvPrint() { mnuPrint_Click(); }

  bool callMenuMember(const std::string& member) override;

  GraphSheetPages& pages() { return pages_; }
  // The fields the caller sets and reads back.
  std::string& memoN() { return pages_.memoN; }
  std::string& dataSetName() { return pages_.dataSetName; }

  QTabBar* tabStrip() const { return tabs_; }
  QLabel* sheetView() const { return ole_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Shows the state of the sheet: tabs, the sheet's name, the caption.
  void refresh();
  void popUp();
  // The window's handle for S-PLUS's dialogs.
  int64_t handle();

  GraphSheetPages pages_;
  QTabBar* tabs_;
  QLabel* ole_;
  QLabel* pathLabel_;
  QLabel* nameLabel_;
  bool refreshing_ = false;
  bool unloaded_ = false;
};

}  // namespace execution
