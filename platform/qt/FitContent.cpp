#include "platform/qt/FitContent.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QWidget>
#include <algorithm>
#include <typeinfo>
#include <vector>

#include "platform/qt/Twips.h"

namespace platform {
namespace {

// The room between the rightmost control and its frame's edge that stays
// when the frame grows: what there was, or a little when the controls
// already overflowed.
int keptGap(int width, int reach) { return width >= reach ? width - reach : 6; }

// The widest a drop-down list or grid column grows to show its texts (the
// widest name column of the forms); also how much a grid grows to show its
// columns without scrolling sideways.
constexpr int kMaxTextTwips = 3100;
// Pixels between a label's text and the control beside it.
constexpr int kLabelGap = 3;

// A control whose text its width must hold.  A drop-down list counts while
// it is not hidden: hidden ones are the editors that open over grid cells.
bool isControl(const QWidget* w) {
  if (const auto* label = qobject_cast<const QLabel*>(w))
    return !label->wordWrap() && !label->text().isEmpty() && label->pixmap().isNull();
  if (const auto* button = qobject_cast<const QAbstractButton*>(w)) return !button->text().isEmpty();
  if (qobject_cast<const QComboBox*>(w)) return !w->isHidden();
  return false;
}

// The width a control needs: a push button its caption and margins (its size
// hint adds the style's floor for any caption, which cuts nothing); any
// other control its size hint.
int neededWidth(const QWidget* w) {
  if (const auto* button = qobject_cast<const QPushButton*>(w)) {
    const QStyle* style = w->style();
    return w->fontMetrics().horizontalAdvance(button->text()) +
           2 * (style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, w) +
                style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, w));
  }
  if (qobject_cast<const QComboBox*>(w)) return std::min(w->sizeHint().width(), twipsToPixels(kMaxTextTwips));
  // A label keeps a little room before the control beside it.
  if (qobject_cast<const QLabel*>(w)) return w->sizeHint().width() + kLabelGap;
  return w->sizeHint().width();
}

// The width that shows the row labels and every column of `grid` without
// scrolling sideways: frame, row labels, columns and, when the rows do not
// all fit, the vertical scroll bar.
int contentWidth(const QTableView* grid) {
  int width = 2 * grid->frameWidth();
  if (!grid->verticalHeader()->isHidden()) width += grid->verticalHeader()->width();
  width += grid->horizontalHeader()->length();
  const int rows = grid->verticalHeader()->length() +
                   (grid->horizontalHeader()->isHidden() ? 0 : grid->horizontalHeader()->height());
  if (grid->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff && rows > grid->height() - 2 * grid->frameWidth())
    width += grid->verticalScrollBar()->sizeHint().width();
  return width;
}

// A frame whose children are placed by position: grown to hold them.  A
// control made of other widgets (a class of its own) places its parts itself.
bool isContainer(const QWidget* w) {
  if (w->layout() || w->isWindow()) return false;
  return typeid(*w) == typeid(QGroupBox) || typeid(*w) == typeid(QFrame) || typeid(*w) == typeid(QWidget);
}

std::vector<QWidget*> childWidgets(QWidget* parent) {
  std::vector<QWidget*> kids;
  for (QObject* o : parent->children())
    if (auto* w = qobject_cast<QWidget*>(o); w && !w->isWindow()) kids.push_back(w);
  return kids;
}

// The right edge that the children of `parent` reach: hidden editors placed
// over grids do not count; hidden controls and frames (shown later) do.
int reach(const std::vector<QWidget*>& kids) {
  int right = 0;
  for (const QWidget* w : kids)
    if (!w->isHidden() || isControl(w) || isContainer(w)) right = std::max(right, w->x() + w->width());
  return right;
}

// Grows the children of `parent` from left to right; a child that grows by d
// moves every sibling that began at or right of its old right edge by d.
// Gives the width `parent` needs: room for what the moves added, keeping the
// margin it had (an overflow it had stays as it was), and room for every
// control's text.
int fitChildren(QWidget* parent) {
  std::vector<QWidget*> kids = childWidgets(parent);
  const int before = reach(kids), slack = parent->width() - before;
  if (parent->layout()) {
    for (QWidget* w : kids)
      if (auto* grid = qobject_cast<QTableView*>(w)) fitColumns(grid);
    return parent->width();
  }
  std::stable_sort(kids.begin(), kids.end(), [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
  std::vector<QRect> placed;
  for (const QWidget* w : kids) placed.push_back(w->geometry());
  for (QWidget* w : kids) {
    const int oldWidth = w->width(), oldRight = w->x() + oldWidth;
    if (auto* grid = qobject_cast<QTableView*>(w)) {
      fitColumns(grid);
      // Widened columns (row labels included) would scroll: the grid grows
      // by as much, when that is a little.
      const int need = contentWidth(grid);
      if (need > grid->width() && need - grid->width() <= twipsToPixels(kMaxTextTwips))
        grid->resize(need, grid->height());
    } else if (isControl(w)) {
      if (w->width() < neededWidth(w)) w->resize(neededWidth(w), w->height());
    } else if (isContainer(w)) {
      const int need = fitChildren(w);
      if (need > w->width()) w->resize(need, w->height());
    }
    const int d = w->width() - oldWidth;
    if (d <= 0) continue;
    for (QWidget* s : kids)
      if (s != w && s->x() >= oldRight) s->move(s->x() + d, s->y());
  }
  // Frames that were stacked one above the other at one width keep one width.
  for (size_t i = 0; i < kids.size(); ++i) {
    if (!isContainer(kids[i])) continue;
    for (size_t j = 0; j < kids.size(); ++j)
      if (j != i && isContainer(kids[j]) && placed[j].left() == placed[i].left() &&
          placed[j].width() == placed[i].width() && kids[j]->width() < kids[i]->width())
        kids[j]->resize(kids[i]->width(), kids[j]->height());
  }
  int controls = 0;
  for (const QWidget* w : kids)
    if (isControl(w)) controls = std::max(controls, w->x() + neededWidth(w));
  return std::max({parent->width(), reach(kids) + slack, controls + keptGap(parent->width(), before)});
}

}  // namespace

void fitColumns(QTableView* grid, int maxTwips) {
  const int cap = twipsToPixels(maxTwips);
  auto grown = [cap](int have, int need) { return std::max(have, std::min(need, std::max(have, cap))); };
  QHeaderView* top = grid->horizontalHeader();
  // The first 1000 columns, as the forms size theirs (a wide sheet would
  // take long to measure whole).
  const int columns = std::min(grid->model() ? grid->model()->columnCount() : 0, 1000);
  for (int c = 0; c < columns; ++c) {
    if (grid->isColumnHidden(c) || grid->columnWidth(c) == 0) continue;
    const int need = std::max(top->isHidden() ? 0 : top->sectionSizeHint(c),
                              static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c));
    const int width = grown(grid->columnWidth(c), need);
    if (width > grid->columnWidth(c)) grid->setColumnWidth(c, width);
  }
  QHeaderView* side = grid->verticalHeader();
  if (!side->isHidden() && side->width() < side->sizeHint().width() && side->minimumWidth() == side->maximumWidth())
    side->setFixedWidth(grown(side->width(), side->sizeHint().width()));
  // Rows as high as their cells and labels with the style's margins, so that
  // underscores and descenders show; rows added later take the same height.
  const int rows = std::min(grid->model() ? grid->model()->rowCount() : 0, 1000);
  int plain = 0;  // what a row of one line needs: the least of the rows' needs
  for (int r = 0; r < rows; ++r) {
    if (grid->isRowHidden(r) || grid->rowHeight(r) == 0) continue;
    const int need = std::max(side->isHidden() ? 0 : side->sectionSizeHint(r),
                              static_cast<const QAbstractItemView*>(grid)->sizeHintForRow(r));
    plain = plain == 0 ? need : std::min(plain, need);
    if (grid->rowHeight(r) < need) grid->setRowHeight(r, need);
  }
  if (plain > side->defaultSectionSize()) side->setDefaultSectionSize(plain);
}

int atLeastContentTwips(const QWidget* w, int twips) { return std::max(twips, pixelsToTwips(neededWidth(w))); }

void fitToContent(QWidget* form) {
  if (!form) return;
  // A form that lays itself out again when it is resized fits again from
  // its resize; that inner fit leaves the window's size alone.
  static thread_local std::vector<const QWidget*> fitting;
  const bool inner = std::find(fitting.begin(), fitting.end(), form) != fitting.end();
  const int need = fitChildren(form);
  if (inner) return;
  fitting.push_back(form);
  if (form->minimumSize() == form->maximumSize()) {
    if (need > form->width()) form->setFixedSize(need, form->height());
  } else if (need > form->minimumWidth()) {
    form->setMinimumWidth(need);
  }
  fitting.pop_back();
}

}  // namespace platform
