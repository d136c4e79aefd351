#pragma once
// The window of the data-sheet viewer: one tab per sheet, each a grid of one
// page of rows with a page selector; a protected sheet cannot be edited in
// the grid.  Closing the window tells its owner (onClosed).
#include <QWidget>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "outside/datasheetviewer/SheetPager.h"

class QComboBox;
class QTabWidget;
class QTableWidget;

namespace datasheetviewer {

struct SheetSpec {
  std::string path, title;
  bool isProtected = true;
};

class ViewerWindow : public QWidget {
 public:
  ViewerWindow();
  ~ViewerWindow() override;

  // Opens every sheet; false (and no tabs) when one cannot be read.
  bool load(const std::vector<SheetSpec>& sheets, const NumberFormat& format, int64_t memoryMB);
  void setOnFront(bool onFront);
  std::function<void()> onClosed;

  // What the window shows, for callers and tests.
  QTabWidget* tabs() const { return tabs_; }
  QTableWidget* grid(int tab) const;
  QComboBox* pageSelector(int tab) const;
  void showPage(int tab, int page);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  struct Tab {
    std::unique_ptr<SheetPager> pager;
    QTableWidget* grid = nullptr;
    QComboBox* pages = nullptr;
    bool isProtected = true;
  };
  std::vector<Tab> sheets_;
  QTabWidget* tabs_ = nullptr;
  NumberFormat format_;
  bool closedTold_ = false;
};

}  // namespace datasheetviewer
