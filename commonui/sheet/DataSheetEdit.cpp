// The editing commands of the data-sheet window: the in-cell editor, the
// clipboard, rows and columns (column changes reach every page file through
// colSplice and colDrop), renaming, sorting within the page, the find call
// and the text-view commands.
#include <QApplication>
#include <QClipboard>
#include <QFontDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QTextEdit>
#include <map>

#include "commonui/sheet/DataSheet.h"
#include "commonui/sheet/SheetPages.h"
#include "commonui/sheet/SheetText.h"
#include "platform/MsgBox.h"
#include "platform/qt/InputBox.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "system/ContextMenus.h"
#include "system/Module2.h"
#include "commonui/ShellGui.h"

using platform::twipsToPixels;

// ---- in-cell editor ------------------------------------------------------

void DataSheet::MSFlexGrid1_KeyPress(int keyAscii) {
  // Ctrl+C and Ctrl+V reach the grid as the control characters 3 and 22, so they run the clipboard
  // commands instead of opening the editor.
  if (keyAscii == 3) {
    mnuCopy_Click();
  } else if (keyAscii == 22) {
    mnuPaste_Click();
  } else {
    MSFlexGridEdit(keyAscii);
  }
}

void DataSheet::MSFlexGridEdit(int keyAscii) {
  auto* g = MSFlexGrid1;
  // Row 0 holds the column titles and column 0 the row numbers, so neither is edited in place.
  if (g->Row() < 1 || g->Col() < 1) return;
  // A printable key replaces the cell's content: "A" (65) opens the editor holding just "A". Enter
  // (13) or space (32) opens it with the text the cell already has.
  if (keyAscii > 32 || keyAscii < 0) {
    openEditor(QString(QChar(keyAscii)));
  } else {
    openEditor(g->TextMatrix(g->Row(), g->Col()));
  }
}

void DataSheet::openEditor(const QString& text) {
  auto* g = MSFlexGrid1;
  // The cell is remembered here because the grid's current cell may have moved by the time
  // commitEdit stores the text.
  editRow_ = g->Row();
  editCol_ = g->Col();
  txtEdit->setText(text);
  // The cell's place is given in twips within the grid, so it is converted to pixels and shifted
  // by the grid's own position.
  txtEdit->setGeometry(g->x() + twipsToPixels(g->CellLeft()), g->y() + twipsToPixels(g->CellTop()),
                       twipsToPixels(g->CellWidth()), twipsToPixels(g->CellHeight()));
  txtEdit->show();
  txtEdit->raise();
  txtEdit->setFocus();
  txtEdit->setCursorPosition(text.size());
}

// Closes the editor without storing its text; commitEdit is the call that keeps it.
void DataSheet::hideEditor() {
  if (txtEdit) txtEdit->hide();
}

void DataSheet::commitEdit() {
  // The editor being visible is the mark of an edit in progress. With none open the call does
  // nothing, so a command can begin with it unconditionally.
  if (!txtEdit->isVisible()) return;
  // Hidden before the cell is written, so that a further call raised meanwhile by a focus or cell
  // change returns at the check above.
  txtEdit->hide();
  MSFlexGrid1->setTextMatrix(editRow_, editCol_, txtEdit->text());
}

void DataSheet::MSFlexGrid1_GotFocus() { commitEdit(); }
void DataSheet::MSFlexGrid1_LeaveCell() { commitEdit(); }

void DataSheet::txtEditKeyDown(int key) {
  auto* g = MSFlexGrid1;
  switch (key) {
    case Qt::Key_Escape:
      // Hiding comes before the focus moves: FocusOut from a visible editor, or the grid's
      // GotFocus, would commit the text that Escape is meant to drop.
      txtEdit->hide();
      g->setFocus();
      break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      // Moving the focus can already commit through eventFilter; the commitEdit below then finds
      // the editor hidden and does nothing.
      g->setFocus();
      commitEdit();
      break;
    case Qt::Key_Up:
      g->setFocus();
      commitEdit();
      // The move stops at row 1, so the title row never becomes current this way.
      if (g->Row() > 1) g->setRow(g->Row() - 1);
      break;
    case Qt::Key_Down:
      g->setFocus();
      commitEdit();
      // Rows() counts the title row: with 10 rows the last one is 9, and Down stays there.
      if (g->Row() < g->Rows() - 1) g->setRow(g->Row() + 1);
      break;
    default:
      break;
  }
}

bool DataSheet::eventFilter(QObject* watched, QEvent* event) {
  if (watched == txtEdit) {
    if (event->type() == QEvent::KeyPress) {
      const int key = static_cast<QKeyEvent*>(event)->key();
      if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Up ||
          key == Qt::Key_Down) {
        // These keys are consumed here, so the line edit does not act on them as well; other keys
        // pass on to it.
        txtEditKeyDown(key);
        return true;
      }
    } else if (event->type() == QEvent::FocusOut && txtEdit->isVisible()) {
      // Leaving the editor for any other widget keeps the text. The event is not consumed, so the
      // line edit still does its own focus handling.
      commitEdit();
    }
  }
  return QWidget::eventFilter(watched, event);
}

void DataSheet::gridMouseDown(Qt::MouseButton button, int x, int y) {
  if (button != Qt::RightButton) return;
  commitEdit();
  auto* g = MSFlexGrid1;
  if (y > 0 && y < g->RowHeight(0)) {
    // Walks the column edges from the left. With widths 40, 100 and 60, column 1 covers 40 to 139
    // and column 2 covers 140 to 199, so x = 150 gives column 2. A click above column 0 matches
    // nothing and gets the grid menu.
    int left = g->ColWidth(0);
    for (int i = 1; i < g->Cols(); ++i) {
      const int right = left + g->ColWidth(i);
      if (x >= left && x < right) {
        // Kept for mnuEditColNameEdit_Click, which runs later, when the menu entry is chosen.
        renameColumn_ = i;
        shell::setPopUpMenuOwner(this);
        shell::popMenu("mnuEditColName");
        return;
      }
      left = right;
    }
  }
  shell::prepareGridMenu(nodeEditMode_, Module2::getProductKind() != 2);
  shell::setPopUpMenuOwner(this);
  shell::popMenu("mnuXDS");
}

// ---- clipboard -----------------------------------------------------------

void DataSheet::mnuCopy_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  std::string text;
  if (platform::msgBox("列タイトルもコピーしますか？", platform::vbYesNo, "確認") == platform::vbYes) {
    // ColSel lies left of Col when the selection was drawn leftwards, so the two are ordered
    // first. Titles A and B give "A", a tab, "B" and a CR ahead of the cells.
    const int c1 = std::min(g->Col(), g->ColSel()), c2 = std::max(g->Col(), g->ColSel());
    for (int c = c1; c <= c2; ++c) text += (c > c1 ? "\t" : "") + g->text(0, c);
    text += "\r";
  }
  text += g->Clip().toStdString();
  Module1::setClipboardText(text);
}

void DataSheet::mnuCut_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  Module1::setClipboardText(g->Clip().toStdString());
  g->setTextMatrix(g->Row(), g->Col(), QString());
}

void DataSheet::mnuPaste_Click() {
  commitEdit();
  const QMimeData* data = QApplication::clipboard()->mimeData();
  if (!data || !data->hasText()) return;
  QString text = data->text();
  // Rows by CR (CR LF and LF taken as CR), cells by TAB.
  QString rows = text;
  // CR LF has to be replaced before the lone LF: in the other order each CR LF would become two
  // CRs and put an empty row between the pasted ones.
  rows.replace("\r\n", "\r").replace('\n', '\r');
  MSFlexGrid1->setClip(rows);
}

// ---- rows ----------------------------------------------------------------

void DataSheet::reNumbering() {
  auto* g = MSFlexGrid1;
  for (int r = 1; r < g->Rows(); ++r) g->setText(r, 0, std::to_string(r));
  // The page's row count leaves out the title row. Pages count from 1 and pageRows_ from 0; with
  // no valid current page the counts stay untouched.
  if (curPage_ >= 1 && curPage_ <= pageCount()) pageRows_[curPage_ - 1] = g->Rows() - 1;
}

void DataSheet::mnuIR_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  if (g->Row() > 0 && g->Row() < g->Rows()) {
    g->AddItem(g->Row());
    reNumbering();
  } else {
    platform::msgBox("Row not seleted");
  }
}

void DataSheet::mnuNewR_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  // An index equal to Rows() lies just past the last row, so the new row goes to the end.
  g->AddItem(g->Rows());
  if (Module2::getProductKind() != 2) {
    g->setLeftCol(1);
    g->setTopRow(g->Rows() - 1);
  }
  reNumbering();
}

void DataSheet::mnuDSR_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  const int first = std::max(g->Row(), 1), last = g->RowSel();
  if (last <= 0) return;
  bool refused = false;
  // Removes from the bottom up so that the rows still to go keep their indexes. For rows 3 to 5,
  // going upwards in number would take the original rows 3, 5 and 7.
  for (int r = last; r >= first; --r)
    if (!g->RemoveItem(r)) refused = true;
  reNumbering();
  setLayout(1);
  // Told once, after the loop, however many rows were refused.
  if (refused) platform::msgBox("The last row remained can not be deleted");
}

// ---- columns -------------------------------------------------------------

void DataSheet::mnuInsertC_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  const int d = g->Col();
  if (d <= 0 || d >= g->Cols()) {
    platform::msgBox("Column not seleted");
    return;
  }
  const std::string name = platform::inputBox("列名を入力してください", "列を挿入");
  if (name.empty()) return;
  g->insertCol(d);
  g->setText(0, d, name);
  // The page files have no row-number column, so grid column 3 is position 2 there, as it is in
  // colNames_. With a single page the grid holds the whole table, and writePage writes the new
  // column on saving.
  if (pageCount() > 1) sheetpages::spliceColumn(name, d - 1, sheetpages::pageFiles(pageBase_, pageCount()));
  // nCol_ and colNames_ change together with the grid, or the titles would no longer match their
  // columns.
  ++nCol_;
  colNames_.insert(colNames_.begin() + (d - 1), name);
  setAlignment();
  setLayout(1);
}

void DataSheet::mnuIC_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  const std::string name = platform::inputBox("列名を入力してください", "列を追加");
  if (name.empty()) return;
  g->insertCol(g->Cols());
  // Cols() already counts the new column, so it is the last index. The page files get it with
  // position -1, the end of the line.
  g->setText(0, g->Cols() - 1, name);
  if (pageCount() > 1) sheetpages::spliceColumn(name, -1, sheetpages::pageFiles(pageBase_, pageCount()));
  ++nCol_;
  colNames_.push_back(name);
  g->setTopRow(1);
  g->setCol(g->Cols() - 1);
  setLayout(1);
}

void DataSheet::mnuDSC_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  const int c1 = g->Col();
  int c2 = g->ColSel();
  if (c2 == 0 || c2 < c1 || c1 < 1) return;
  // One column has to remain. With columns 1 to 3 all selected, c2 drops to 2 and column 3 stays;
  // with a single column c2 becomes 0, nothing is removed and only the message appears.
  const bool all = c1 == 1 && c2 == g->Cols() - 1;
  if (all) --c2;
  if (c2 >= c1) {
    // Worked out before the loop, since Cols() shrinks as columns are removed.
    const bool toLast = c2 == g->Cols() - 1;
    for (int c = c2; c >= c1; --c) g->removeCol(c);
    colNames_.erase(colNames_.begin() + (c1 - 1), colNames_.begin() + c2);
    nCol_ -= c2 - c1 + 1;
    // The range is counted from 0 with its end excluded: grid columns 2 to 3 go over as 1 and 3. A
    // range reaching the last column passes -1 as its end.
    if (pageCount() > 1)
      sheetpages::dropColumns(c1 - 1, toLast ? -1 : c2, sheetpages::pageFiles(pageBase_, pageCount()));
    setAlignment();
    setLayout(1);
  }
  if (all) platform::msgBox("The last column remained can not be deleted");
}

void DataSheet::mnuEditColNameEdit_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  if (renameColumn_ < 0 || renameColumn_ >= g->Cols()) {
    platform::msgBox("internal error : DataSheet::mnuEditColNameEdit_Click()");
    return;
  }
  const std::string name = platform::inputBox("列名", "列名", g->text(0, renameColumn_));
  if (name.empty()) return;
  // Only the grid and colNames_ change here; writePage carries the title into the current page
  // file and into page 1.
  g->setText(0, renameColumn_, name);
  // The name also stays with the table when the page changes.
  if (renameColumn_ >= 1 && renameColumn_ <= static_cast<int>(colNames_.size())) colNames_[renameColumn_ - 1] = name;
  setLayout(1);
}

// ---- sorting, formula, find ----------------------------------------------

// Sorts the selected rows by the one selected column (1 ascending, 2
// descending).
static void sortBySelectedColumn(platform::FlexGrid& g, int order) {
  if (g.Col() != g.ColSel()) {
    platform::msgBox("複数列をソートキーとすることができません");
    return;
  }
  g.Sort(order);
}

void DataSheet::mnuSort1_Click() {
  commitEdit();
  sortBySelectedColumn(*MSFlexGrid1, 1);
}

void DataSheet::mnuSort2_Click() {
  commitEdit();
  sortBySelectedColumn(*MSFlexGrid1, 2);
}

void DataSheet::mnuSort3_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  // Row and RowSel come in either order, depending on which way the selection was drawn, so the
  // range is ordered first.
  g->sortRows(std::min(g->Row(), g->RowSel()), std::max(g->Row(), g->RowSel()), 0, true);
}

void DataSheet::mnuCCP_Click() {
  commitEdit();
  if (MSFlexGrid1->Cols() <= 1) {
    platform::msgBox("No column exists");
    return;
  }
  const std::string formula = platform::inputBox(
      "Input formula (column names headed by \"$\", eg.: $" + MSFlexGrid1->text(0, 1) + "+$" +
          (MSFlexGrid1->Cols() > 2 ? MSFlexGrid1->text(0, 2) : std::string()),
      "Formula");
  if (formula.empty()) {
    platform::msgBox("Formula not defined");
    return;
  }
  // The formula needs S-PLUS, which this platform does not have.
  platform::msgBox("Error: failed to eval the expression inputed.");
}

void DataSheet::mnuCDT_Click() { platform::msgBox("mnu Change Data Type"); }

void DataSheet::mnuXSearchText_Click() {
  // The form is made at the first search and reused afterwards.
  if (!searchForm_) searchForm_ = new TextSearchForm;
  searchForm_->setCallBackObject(this);
  searchForm_->show();
  searchForm_->raise();
}

void DataSheet::textSearch(std::string& searchStr) {
  auto* g = MSFlexGrid1;
  if (searchStr.empty() || g->Rows() < 2 || g->Cols() < 2) return;
  const QString needle = QString::fromStdString(searchStr);
  const int cols = g->Cols() - 1, rows = g->Rows() - 1;
  // Cells are numbered from 0, row by row, without titles and row numbers. With 3 data columns,
  // row 2 column 3 is (2 - 1) * 3 + 2 = 5.
  const int start = (std::max(g->Row(), 1) - 1) * cols + (std::max(g->Col(), 1) - 1);
  const int total = rows * cols;
  // Starts one past the current cell and wraps round, so repeated searches step through the hits.
  // The current cell comes last, at k = total, and is found again if it is the only hit.
  for (int k = 1; k <= total; ++k) {
    const int at = (start + k) % total;
    const int r = at / cols + 1, c = at % cols + 1;
    // Matches any part of a cell and is case-sensitive. Without a hit the selection stays as it
    // is.
    if (g->TextMatrix(r, c).contains(needle)) {
      g->selectBlock(r, c, r, c);
      // The underlying table counts without the title row and the row-number column, hence both
      // indexes are one lower.
      g->scrollToItem(g->item(r - 1, c - 1));
      return;
    }
  }
}

bool DataSheet::callMenuMember(const std::string& member) {
  // Menu entries reach their commands by name through this table, so a new one needs a line here;
  // an unlisted name returns false.
  static const std::map<std::string, void (DataSheet::*)()> members = {
      {"mnuSaveUwagaki_Click", &DataSheet::mnuSaveUwagaki_Click},
      {"mnuSave1_Click", &DataSheet::mnuSave1_Click},
      {"mnuXSearchText_Click", &DataSheet::mnuXSearchText_Click},
      {"mnuCut1_Click", &DataSheet::mnuCut1_Click},
      {"mnuCopy1_Click", &DataSheet::mnuCopy1_Click},
      {"mnuPaste1_Click", &DataSheet::mnuPaste1_Click},
      {"mnuInsertC1_Click", &DataSheet::mnuInsertC1_Click},
      {"mnuIC1_Click", &DataSheet::mnuIC1_Click},
      {"mnuIR1_Click", &DataSheet::mnuIR1_Click},
      {"mnuNewR1_Click", &DataSheet::mnuNewR1_Click},
      {"mnuDSR1_Click", &DataSheet::mnuDSR1_Click},
      {"mnuDSC1_Click", &DataSheet::mnuDSC1_Click},
      {"mnuCCP1_Click", &DataSheet::mnuCCP1_Click},
      {"mnuSort1_Click", &DataSheet::mnuSort1_Click},
      {"mnuSort2_Click", &DataSheet::mnuSort2_Click},
      {"mnuSort3_Click", &DataSheet::mnuSort3_Click},
      {"mnuPrint1_Click", &DataSheet::mnuPrint1_Click},
      {"mnuQuit1_Click", &DataSheet::mnuQuit1_Click},
      {"mnuEditColNameEdit_Click", &DataSheet::mnuEditColNameEdit_Click},
      {"mnuEditCut_Click", &DataSheet::mnuEditCut_Click},
      {"mnuEditCopy_Click", &DataSheet::mnuEditCopy_Click},
      {"mnuEditPaste_Click", &DataSheet::mnuEditPaste_Click},
      {"mnuEditDel_Click", &DataSheet::mnuEditDel_Click},
      {"mnuEditClear_Click", &DataSheet::mnuEditClear_Click},
      {"mnuFileOpen_Click", &DataSheet::mnuFileOpen_Click},
      {"mnuFileSave_Click", &DataSheet::mnuFileSave_Click},
      {"mnuFileSaveAs_Click", &DataSheet::mnuFileSaveAs_Click},
      {"mnuEditPrint_Click", &DataSheet::mnuEditPrint_Click},
      {"mnuFilePrint_Click", &DataSheet::mnuFilePrint_Click},
      {"mnuEditFont_Click", &DataSheet::mnuEditFont_Click},
      {"mnuFileQuit_Click", &DataSheet::mnuFileQuit_Click},
  };
  auto it = members.find(member);
  if (it == members.end()) return false;
  (this->*(it->second))();
  return true;
}

// ---- text view -----------------------------------------------------------

void DataSheet::mnuEditCut_Click() { m_RichTextBox_directPrint->cut(); }
void DataSheet::mnuEditCopy_Click() { m_RichTextBox_directPrint->copy(); }
void DataSheet::mnuEditPaste_Click() {
  const QMimeData* data = QApplication::clipboard()->mimeData();
  // Only plain text is inserted, so formatting on the clipboard does not come along; a selection
  // is replaced.
  if (data && data->hasText()) m_RichTextBox_directPrint->textCursor().insertText(data->text());
}
void DataSheet::mnuEditDel_Click() { m_RichTextBox_directPrint->textCursor().removeSelectedText(); }
// Empties the whole text, not just the selection, and QTextEdit drops its undo history with it.
void DataSheet::mnuEditClear_Click() { m_RichTextBox_directPrint->clear(); }

void DataSheet::mnuEditFont_Click() {
  QFont preset(QStringLiteral("ＭＳ Ｐゴシック"), 11);
  QFontDialog dialog(preset, this);
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  QTextCharFormat format;
  format.setFont(dialog.selectedFont());
  // The format carries font properties alone, so merging it leaves others, such as the colour, of
  // the selected text as they were.
  m_RichTextBox_directPrint->textCursor().mergeCharFormat(format);
}

void DataSheet::mnuQuit_Click() { close(); }
