#pragma once
// Screenshot checks of a window: every label, check box, option button and
// drop-down list shown is at least as wide as its size hint (a list up to
// 3100 twips), every push button as wide as its caption and margins, and
// each lies inside its parents; every grid header section and shown cell is
// wide enough for its text in the header's or the cell's font (so no cell
// text is cut or wraps), and so is every header section and shown entry of
// a tree or detail list (file dialogs, the object browser), and no grid row or header is lower than its font
// (descenders and underscores show); a list shows its longest item or
// scrolls sideways; a label does not run into a control beside it; the
// window's frame lies inside its screen's usable area.  The window's picture
// goes under the test's work folder ("screenshots/").
#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHeaderView>
#include <QIcon>
#include <QListView>
#include <QScreen>
#include <QScrollBar>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <QWidget>
#include <string>
#include <vector>

namespace testsupport {

// True when a font that can draw Japanese text is installed (the checks are
// only meaningful with one).
inline bool hasJapaneseFont() { return !QFontDatabase::families(QFontDatabase::Japanese).isEmpty(); }

inline std::string describe(const QWidget* w, const QString& text) {
  return (w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString()) +
         " \"" + text.toStdString() + "\"";
}

// The part of a widget its ancestors up to `top` let be seen, in the
// widget's own coordinates; an empty rectangle for a widget inside another
// window (a drop-down list's pop-up).
inline QRect seenRect(const QWidget* w, const QWidget* top) {
  QRect seen = w->rect();
  QPoint offset(0, 0);  // w's origin in the current ancestor's coordinates
  for (const QWidget* c = w; c != top; c = c->parentWidget()) {
    if (!c->parentWidget() || c->isWindow()) return {};
    offset += c->pos();
    seen &= QRect(-offset, c->parentWidget()->size());
  }
  return seen;
}

// Faults of the grid `view`: header sections narrower than their texts,
// cells narrower than their texts (the first `rows` rows), wrapping cells.
inline std::vector<std::string> cutCells(const QTableView* view, int rows = 200) {
  std::vector<std::string> faults;
  const QAbstractItemModel* m = view->model();
  if (!m) return faults;
  const int cellPad = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
  auto checkHeader = [&](const QHeaderView* h, Qt::Orientation o, int count) {
    if (h->isHidden()) return;
    const int pad = 2 * h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
    const QFontMetrics fm(h->font());
    for (int i = 0; i < count; ++i) {
      if (h->isSectionHidden(i) || h->sectionSize(i) == 0) continue;
      const QString text = m->headerData(i, o, Qt::DisplayRole).toString();
      const int need = fm.horizontalAdvance(text) + pad;
      const int have = o == Qt::Horizontal ? h->sectionSize(i) : h->width();
      if (!text.trimmed().isEmpty() && have < need)
        faults.push_back(describe(view, text) + " header " + std::to_string(have) + " < " + std::to_string(need));
    }
  };
  checkHeader(view->horizontalHeader(), Qt::Horizontal, m->columnCount());
  checkHeader(view->verticalHeader(), Qt::Vertical, std::min(m->rowCount(), rows));
  // Rows and the column header as high as the text they hold.
  if (const QHeaderView* top = view->horizontalHeader(); !top->isHidden() && m->columnCount() > 0) {
    const int need = QFontMetrics(top->font()).height();
    if (top->height() < need)
      faults.push_back(describe(view, "") + " column header height " + std::to_string(top->height()) + " < " +
                       std::to_string(need));
  }
  // A row holds its cells' and its label's text with the style's margins
  // (lower, a label loses its underscores and descenders).
  const QHeaderView* side = view->verticalHeader();
  for (int r = 0; r < std::min(m->rowCount(), rows); ++r) {
    if (view->isRowHidden(r) || view->rowHeight(r) == 0) continue;
    const int rowNeed = std::max({QFontMetrics(view->font()).height(), side->isHidden() ? 0 : side->sectionSizeHint(r),
                                  static_cast<const QAbstractItemView*>(view)->sizeHintForRow(r)});
    if (view->rowHeight(r) >= rowNeed) continue;
    faults.push_back(describe(view, m->headerData(r, Qt::Vertical, Qt::DisplayRole).toString()) + " row " +
                     std::to_string(r) + " height " + std::to_string(view->rowHeight(r)) + " < " +
                     std::to_string(rowNeed));
  }
  // A column partly scrolled out at the left shows the end of its texts only.
  for (int c = 0; c < m->columnCount(); ++c) {
    const int at = view->columnViewportPosition(c);
    if (!view->isColumnHidden(c) && at < 0 && at + view->columnWidth(c) > 0)
      faults.push_back(describe(view, m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString()) +
                       " column scrolled partly out of view");
  }
  for (int r = 0; r < std::min(m->rowCount(), rows); ++r) {
    if (view->isRowHidden(r)) continue;
    for (int c = 0; c < m->columnCount(); ++c) {
      if (view->isColumnHidden(c) || view->columnWidth(c) == 0) continue;
      const QString text = m->index(r, c).data(Qt::DisplayRole).toString();
      if (text.trimmed().isEmpty()) continue;
      QFont font = view->font();
      if (const QVariant f = m->index(r, c).data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
      const int need = QFontMetrics(font).horizontalAdvance(text) + cellPad;
      if (view->columnWidth(c) < need)
        faults.push_back(describe(view, text) + " cell " + std::to_string(r) + "," + std::to_string(c) + " " +
                         std::to_string(view->columnWidth(c)) + " < " + std::to_string(need) +
                         (view->wordWrap() ? " (wraps)" : ""));
    }
  }
  return faults;
}

// Faults of the tree or detail list `view`: header sections narrower than
// their texts, and entries (of the first `rows` shown, collapsed branches
// left out) whose text, picture and margins do not fit their column, which
// then shows them cut short.
inline std::vector<std::string> cutTreeItems(const QTreeView* view, int rows = 500) {
  std::vector<std::string> faults;
  const QAbstractItemModel* m = view->model();
  if (!m) return faults;
  const QHeaderView* header = view->header();
  if (!header->isHidden())
    for (int c = 0; c < header->count(); ++c) {
      if (header->isSectionHidden(c) || header->sectionSize(c) == 0) continue;
      const QString text = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
      if (!text.trimmed().isEmpty() && header->sectionSize(c) < header->sectionSizeHint(c))
        faults.push_back(describe(view, text) + " header " + std::to_string(header->sectionSize(c)) + " < " +
                         std::to_string(header->sectionSizeHint(c)));
    }
  const int margin = view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1;
  const int small = view->style()->pixelMetric(QStyle::PM_SmallIconSize, nullptr, view);
  const QSize iconSize = view->iconSize().isValid() ? view->iconSize() : QSize(small, small);
  QModelIndex row = m->index(0, 0, view->rootIndex());
  for (int r = 0; row.isValid() && r < rows; ++r, row = view->indexBelow(row)) {
    for (int c = 0; c < m->columnCount(row.parent()); ++c) {
      if (view->isColumnHidden(c)) continue;
      const QModelIndex index = row.siblingAtColumn(c);
      const QString text = index.data(Qt::DisplayRole).toString();
      if (text.trimmed().isEmpty()) continue;
      QFont font = view->font();
      if (const QVariant f = index.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
      int need = QFontMetrics(font).horizontalAdvance(text) + 2 * margin;
      if (const QIcon icon = index.data(Qt::DecorationRole).value<QIcon>(); !icon.isNull())
        need += icon.actualSize(iconSize).width() + 2 * margin;
      const int have = view->visualRect(index).width();
      if (have < need)
        faults.push_back(describe(view, text) + " entry " + std::to_string(have) + " < " + std::to_string(need));
    }
  }
  return faults;
}

// Faults of the list `list`: an item wider than the list while the list
// cannot scroll sideways to it.
inline std::vector<std::string> cutItems(const QListView* list) {
  std::vector<std::string> faults;
  const QAbstractItemModel* m = list->model();
  if (!m || list->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff) return faults;
  const QFontMetrics fm(list->font());
  for (int r = 0; r < std::min(m->rowCount(), 1000); ++r) {
    const QString text = m->index(r, list->modelColumn()).data(Qt::DisplayRole).toString();
    if (fm.horizontalAdvance(text) > list->viewport()->width())
      faults.push_back(describe(list, text) + " item wider than the list, which does not scroll sideways");
  }
  return faults;
}

// A label whose text (at its needed width) runs into a control placed beside
// it in the same parent.
inline std::vector<std::string> labelsRunningIn(const QWidget* top) {
  std::vector<std::string> faults;
  for (const QLabel* label : top->findChildren<QLabel*>()) {
    if (!label->isVisibleTo(top) || label->window() != top || label->wordWrap() || label->text().trimmed().isEmpty())
      continue;
    // Its text and a little room before the next control.
    const QRect text(label->pos(), QSize(label->sizeHint().width() + 3, label->height()));
    for (const QObject* o : label->parentWidget()->children()) {
      const auto* w = qobject_cast<const QWidget*>(o);
      if (!w || w == label || w->isWindow() || !w->isVisibleTo(top) || qobject_cast<const QLabel*>(w)) continue;
      // Only controls that begin right of the label's left edge: frames it
      // lies on begin at or before it.
      if (w->x() <= label->x()) continue;
      if (text.intersects(w->geometry()))
        faults.push_back(describe(label, label->text()) + " runs into " + describe(w, ""));
    }
  }
  return faults;
}

// The window's frame outside its screen's usable area (the screens of the
// window-fit tests are the sizes of real desktops; the plain offscreen
// screen is smaller than many dialogs).
inline std::vector<std::string> offScreen(const QWidget* top) {
  const QScreen* screen = top->screen();
  if (!screen || !top->isVisible()) return {};
  const QRect area = screen->availableGeometry(), frame = top->frameGeometry();
  if (area.contains(frame)) return {};
  auto text = [](const QRect& r) {
    return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) + "x" +
           std::to_string(r.height());
  };
  return {describe(top, top->windowTitle()) + " frame " + text(frame) + " outside the screen's " + text(area)};
}

// Every fault of the window `top` as it is shown now: controls cut by their
// own width or by a parent, and the faults of its grids.
inline std::vector<std::string> cutContent(const QWidget* top) {
  std::vector<std::string> faults;
  for (const QWidget* w : top->findChildren<QWidget*>()) {
    if (!w->isVisibleTo(top) || w->window() != top) continue;
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(w)) {
      if (label->wordWrap() || label->text().trimmed().isEmpty()) continue;
      text = label->text();
    } else if (const auto* button = qobject_cast<const QAbstractButton*>(w)) {
      if (button->text().trimmed().isEmpty()) continue;
      text = button->text();
    } else if (const auto* list = qobject_cast<const QComboBox*>(w)) {
      text = list->currentText();
    } else if (const auto* view = qobject_cast<const QTableView*>(w)) {
      const auto cells = cutCells(view);
      faults.insert(faults.end(), cells.begin(), cells.end());
      continue;
    } else if (const auto* tree = qobject_cast<const QTreeView*>(w)) {
      const auto entries = cutTreeItems(tree);
      faults.insert(faults.end(), entries.begin(), entries.end());
      continue;
    } else if (const auto* list = qobject_cast<const QListView*>(w)) {
      const auto items = cutItems(list);
      faults.insert(faults.end(), items.begin(), items.end());
      continue;
    } else {
      continue;
    }
    // A push button's size hint has the style's floor of 80 pixels for any
    // caption; what it must hold is its caption and margins.
    int need = w->sizeHint().width();
    if (qobject_cast<const QComboBox*>(w)) need = std::min(need, 3100 / 15);  // lists show up to 3100 twips
    if (qobject_cast<const QPushButton*>(w))
      need = w->fontMetrics().horizontalAdvance(text) +
             2 * (w->style()->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                  w->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w));
    if (w->width() < need)
      faults.push_back(describe(w, text) + " width " + std::to_string(w->width()) + " < " + std::to_string(need));
    const QRect seen = seenRect(w, top);
    if (seen.width() < std::min(w->width(), need) || seen.height() < w->height() / 2)
      faults.push_back(describe(w, text) + " cut by its parent: " + std::to_string(seen.width()) + "x" +
                       std::to_string(seen.height()) + " of " + std::to_string(w->width()) + "x" +
                       std::to_string(w->height()));
  }
  for (const auto& f : labelsRunningIn(top)) faults.push_back(f);
  return faults;
}

// Saves the picture of `top` as screenshots/<name>.png under the test's
// work folder and gives its path (empty when it could not be written).
inline std::string saveScreenshot(QWidget* top, const std::string& name) {
  const QString folder = QStringLiteral(KBX_TEST_WORK_DIR "/screenshots");
  QDir().mkpath(folder);
  const QString path = folder + "/" + QString::fromStdString(name) + ".png";
  QApplication::processEvents();
  return top->grab().save(path) ? path.toStdString() : std::string();
}

// The faults one a line, for a failure message.
inline std::string lines(const std::vector<std::string>& faults) {
  std::string out;
  for (const auto& f : faults) out += "  " + f + "\n";
  return out;
}

// Shows `top`, lets it settle, saves its picture and gives its faults.
inline std::vector<std::string> showAndCheck(QWidget* top, const std::string& name) {
  top->show();
  QApplication::processEvents();
  const std::string picture = saveScreenshot(top, name);
  std::vector<std::string> faults = cutContent(top);
  if (picture.empty()) faults.push_back("no picture written for " + name);
  return faults;
}

}  // namespace testsupport
