/*
 * Builds a top-level window with one tab per sheet and fills each tab's table one page at a time.
 * load opens the sheets through pagers, creates the tabs and shows page 1 of each; afterwards the
 * page selectors and outside callers alike go through showPage, which fetches the rows and
 * rewrites the table. load adds to sheets_ and tabs_ together, so one index serves both.
 */
#include "outside/datasheetviewer/ViewerWindow.h"

#include <QAbstractItemView>
#include <QCloseEvent>
#include <QComboBox>
#include <QHeaderView>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include "platform/qt/FitContent.h"

namespace datasheetviewer {
namespace {

// The widest a column grows to show its texts whole.
constexpr int kMaxColumnTwips = 6000;

}  // namespace

ViewerWindow::ViewerWindow() : QWidget(nullptr, Qt::Window) {
  setObjectName(QStringLiteral("kbxDataSheetViewer"));
  setWindowTitle(QStringLiteral("データビュー"));
  auto* layout = new QVBoxLayout(this);
  tabs_ = new QTabWidget(this);
  layout->addWidget(tabs_);
  resize(720, 480);
}

ViewerWindow::~ViewerWindow() = default;

bool ViewerWindow::load(const std::vector<SheetSpec>& sheets, const NumberFormat& format, int64_t memoryMB) {
  format_ = format;
  std::vector<std::unique_ptr<SheetPager>> pagers;
  // All pagers are opened before the first widget is made, so a sheet that fails to open returns
  // false with no tab added; the pagers opened so far are freed with the local vector.
  for (const SheetSpec& s : sheets) {
    auto pager = std::make_unique<SheetPager>();
    if (!pager->open(s.path, memoryMB)) return false;
    pagers.push_back(std::move(pager));
  }
  for (size_t i = 0; i < sheets.size(); ++i) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* selector = new QComboBox(page);
    selector->setObjectName(QStringLiteral("pages"));
    for (int n = 1; n <= pagers[i]->pageCount(); ++n) selector->addItem(QStringLiteral("Page. %1").arg(n));
    selector->setVisible(pagers[i]->pageCount() > 1);
    auto* grid = new QTableWidget(page);
    grid->setObjectName(QStringLiteral("grid"));
    // A number never breaks over lines: its column is as wide as it.
    grid->setWordWrap(false);
    if (sheets[i].isProtected) grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    column->addWidget(selector);
    column->addWidget(grid);
    tabs_->addTab(page, QString::fromStdString(sheets[i].title));
    sheets_.push_back({std::move(pagers[i]), grid, selector, sheets[i].isProtected});
    const int tab = static_cast<int>(sheets_.size()) - 1;
    // Connected after the items are added, so filling the selector draws nothing. The lambda holds
    // the tab number, not a reference into sheets_, because a later push_back may move the
    // elements. Index -1 means no selection.
    connect(selector, &QComboBox::currentIndexChanged, this, [this, tab](int index) {
      if (index >= 0) showPage(tab, index + 1);
    });
    showPage(tab, 1);
  }
  return true;
}

// Qt hides a visible window when its flags change, so the caller has to show it again afterwards.
void ViewerWindow::setOnFront(bool onFront) { setWindowFlag(Qt::WindowStaysOnTopHint, onFront); }

QTableWidget* ViewerWindow::grid(int tab) const {
  return tab >= 0 && tab < static_cast<int>(sheets_.size()) ? sheets_[tab].grid : nullptr;
}

QComboBox* ViewerWindow::pageSelector(int tab) const {
  return tab >= 0 && tab < static_cast<int>(sheets_.size()) ? sheets_[tab].pages : nullptr;
}

void ViewerWindow::showPage(int tab, int page) {
  if (tab < 0 || tab >= static_cast<int>(sheets_.size())) return;
  Tab& t = sheets_[tab];
  const auto rows = t.pager->page(page, format_);
  const auto& names = t.pager->columnNames();
  t.grid->clear();
  t.grid->setColumnCount(static_cast<int>(names.size()));
  t.grid->setRowCount(static_cast<int>(rows.size()));
  QStringList headers;
  for (const auto& n : names) headers << QString::fromStdString(n);
  t.grid->setHorizontalHeaderLabels(headers);
  QStringList numbers;
  const int first = SheetPager::firstRow(page);
  for (size_t r = 0; r < rows.size(); ++r) {
    // first counts from 0 and the labels from 1: with first = 100, the third row (r = 2) is
    // labelled 103.
    numbers << QString::number(first + static_cast<int>(r) + 1);
    for (size_t c = 0; c < rows[r].size(); ++c)
      t.grid->setItem(static_cast<int>(r), static_cast<int>(c),
                      new QTableWidgetItem(QString::fromStdString(rows[r][c])));
  }
  t.grid->setVerticalHeaderLabels(numbers);
  platform::fitColumns(t.grid, kMaxColumnTwips);
  // After a direct call the selector still stands on the old page. Its signal is blocked while it
  // moves, as it would call showPage again for the page just drawn.
  if (t.pages->currentIndex() != page - 1) {
    const QSignalBlocker block(t.pages);
    t.pages->setCurrentIndex(page - 1);
  }
}

void ViewerWindow::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closedTold_) return;
  // Set before the callback runs, so a close requested from inside onClosed is not reported a
  // second time.
  closedTold_ = true;
  if (onClosed) onClosed();
}

}  // namespace datasheetviewer
