/*
 * Ties a grid of keys and values to one edit box, so that entering a cell loads the box and
 * changing the box writes the cell. Callbacks set in the constructor drive both directions. While
 * rows are laid out, added or removed by code, arranging_ holds back the loading on cell entry.
 * Row 0 and column 0 are headings, so the copying in either direction ignores a current cell
 * there.
 */
#include "netmodule/windows/AttributeGrid.h"

#include <QLineEdit>
#include <QPushButton>
#include <cmath>

#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"

namespace cvmodule {
namespace {

constexpr int kNumberColTwips = 500;

// Holds a flag for the time of one rearrangement.
class Arranging {
 public:
  // The earlier value is kept and put back, so the end of an inner guard does not lift an outer
  // one.
  explicit Arranging(bool& flag) : flag_(flag), was_(flag) { flag_ = true; }
  ~Arranging() { flag_ = was_; }

 private:
  bool& flag_;
  bool was_;
};

}  // namespace

AttributeGrid::AttributeGrid(platform::FlexGrid* grid, QLineEdit* edit, QPushButton* add, QPushButton* del,
                             QObject* parent)
    : QObject(parent), grid_(grid), edit_(edit), add_(add), del_(del) {
  // Cells cannot be edited in place; typed text reaches them through the edit box.
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->onGotFocus = [this] { gridFocused(); };
  grid_->onEnterCell = [this] {
    if (!arranging_) copyCellToEdit();
  };
  connect(edit_, &QLineEdit::textChanged, this, [this] { editChanged(); });
  if (add_) connect(add_, &QPushButton::clicked, this, [this] { addRow(); });
  if (del_) connect(del_, &QPushButton::clicked, this, [this] { deleteRow(); });
}

void AttributeGrid::setUp() {
  Arranging guard(arranging_);
  grid_->reset();
  grid_->setCols(3);
  grid_->setRows(2);
  grid_->setText(0, 0, "No.");
  grid_->setText(0, 1, "Key");
  grid_->setText(0, 2, "Value");
  const int width = platform::pixelsToTwips(grid_->width());
  // A grid 6500 twips wide gives (6500 - 500) / 2 - 60 = 2940 for each data column, leaving 120
  // twips unused.
  const int dataCol = static_cast<int>(std::lround((width - kNumberColTwips) / 2.0 - 60));
  grid_->setColWidth(0, kNumberColTwips);
  grid_->setColWidth(1, dataCol);
  grid_->setColWidth(2, dataCol);
  grid_->selectBlock(1, 1, 1, 1);
  grid_->setText(1, 0, "1");
}

void AttributeGrid::fill(const KeyValueRows& rows) {
  setUp();
  Arranging guard(arranging_);
  for (size_t k = 0; k < rows.size(); ++k) {
    const int row = static_cast<int>(k) + 1;
    // setUp has already made row 1, so the first pair fills it. Each later row goes in below the
    // current one and becomes current, which keeps the pairs in order.
    if (row > 1) {
      grid_->AddItem(grid_->Row() + 1);
      grid_->setRow(row);
    }
    grid_->setText(row, 1, rows[k].first);
    grid_->setText(row, 2, rows[k].second);
  }
  renumber();
}

KeyValueRows AttributeGrid::rows() const {
  KeyValueRows out;
  for (int r = 1; r < grid_->Rows(); ++r) out.emplace_back(grid_->text(r, 1), grid_->text(r, 2));
  return out;
}

int AttributeGrid::rowCount() const { return grid_->Rows() - 1; }

void AttributeGrid::addRow() {
  Arranging guard(arranging_);
  grid_->AddItem(grid_->Row() + 1);
  renumber();
}

bool AttributeGrid::deleteRow() {
  if (rowCount() < 2) return false;
  Arranging guard(arranging_);
  const int row = grid_->Row();
  if (!grid_->RemoveItem(row)) return false;
  // Removing row 2 of 3 leaves the numbers 1 and 3, which become 1 and 2 again.
  renumber();
  return true;
}

void AttributeGrid::renumber() {
  for (int r = 1; r < grid_->Rows(); ++r) grid_->setText(r, 0, std::to_string(r));
}

void AttributeGrid::setLocked(bool locked) {
  edit_->setEnabled(!locked);
  if (add_) add_->setEnabled(!locked);
  if (del_) del_->setEnabled(!locked);
}

void AttributeGrid::gridFocused() {
  if (!edit_->isEnabled()) return;
  edit_->setFocus(Qt::OtherFocusReason);
  copyCellToEdit();
}

void AttributeGrid::copyCellToEdit() {
  if (!edit_->isEnabled() || grid_->Row() < 1 || grid_->Col() < 1) return;
  // A changed text fires textChanged, so editChanged writes the same text back into the same cell
  // and the round ends there.
  edit_->setText(grid_->TextMatrix(grid_->Row(), grid_->Col()));
}

void AttributeGrid::editChanged() {
  if (grid_->Row() < 1 || grid_->Col() < 1) return;
  grid_->setTextMatrix(grid_->Row(), grid_->Col(), edit_->text());
}

}  // namespace cvmodule
