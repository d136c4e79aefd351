/*
 * Lets the user mark the worksheets of a workbook as input, output or both, and writes the choice
 * to the node's info file. loadObject finds the workbook, openXls lists its sheets in the grid,
 * and setInfo restores the saved marks; on OK the marks are collected by row and saved. Grid row r
 * and sheetNames_[r] are the same sheet, with the header at row 0. The workbook is held open
 * through modExcel while the dialog lives and is closed by done, or by the destructor if done was
 * not reached.
 */
#include "nodeservers/sheetbridge/gui/frmVarSelection.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

#include <algorithm>

#include "commonui/sheet/frmCalTextWidth.h"
#include "framework/ServerObjects.h"
#include "nodeservers/sheetbridge/Module1.h"
#include "nodeservers/sheetbridge/SheetBridgeState.h"
#include "nodeservers/sheetbridge/modExcel.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/FitContent.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Help.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "platform/qt/QtText.h"

namespace sheetbridge {

namespace {


// Takes a fraction because one label uses 9.75 points.
QFont labelFont(double points) {
  QFont f("ＭＳ Ｐゴシック");
  f.setPointSizeF(points);
  f.setBold(true);
  return f;
}

using platform::place;

// The measuring form, made on first use and kept.
frmCalTextWidth& measurer() {
  static frmCalTextWidth* form = new frmCalTextWidth;
  return *form;
}

// The result serves as a column width in twips, on the same scale as the mark width in
// initSetGrid.
int32_t textWidth(const QString& text) { return measurer().getTextWidthInPoint(text); }

using platform::qtext::qs;

}  // namespace

frmVarSelection::frmVarSelection(QWidget* parent) : QDialog(parent) {
  setObjectName("frmVarSelection");
  setFixedSize(5985 / platform::kTwipsPerPixel, 4545 / platform::kTwipsPerPixel);
  Label3 = place(new QLabel("Excelファイル", this), "Label3", 120, 150, 1215, 255);
  Text1 = place(new QLineEdit(this), "Text1", 1440, 120, 3495, 270);
  cmdBrowser = place(new QPushButton("...", this), "cmdBrowser", 4320, 120, 375, 255);
  Command3 = place(new QPushButton("HELP", this), "Command3", 5040, 120, 855, 375);
  Label2 = place(new QLabel("呼出マクロ名", this), "Label2", 120, 600, 1215, 255);
  Text2 = place(new QLineEdit(this), "Text2", 1440, 600, 3495, 270);
  Label1 = place(new QLabel("入出力テーブル選択", this), "Label1", 120, 1080, 1935, 255);
  MSFlexGrid1 = place(new platform::FlexGrid(this), "MSFlexGrid1", 120, 1320, 5775, 2655);
  Command1 = place(new QPushButton("OK", this), "Command1", 3960, 4080, 855, 375);
  Command2 = place(new QPushButton("Cancel", this), "Command2", 5040, 4080, 855, 375);
  for (QLabel* l : {Label3, Label2}) l->setFont(labelFont(9));
  Label1->setFont(labelFont(9.75));
  QWidget::setTabOrder(Text1, Command2);
  QWidget::setTabOrder(Command2, Command1);
  QWidget::setTabOrder(Command1, Command3);
  QWidget::setTabOrder(Command3, MSFlexGrid1);
  QWidget::setTabOrder(MSFlexGrid1, Text2);
  QWidget::setTabOrder(Text2, cmdBrowser);
  MSFlexGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);

  connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
  // reject passes through done, so Cancel closes the workbook as well.
  connect(Command2, &QPushButton::clicked, this, [this] { reject(); });
  connect(Command3, &QPushButton::clicked, this, [this] { Command3_Click(); });
  connect(cmdBrowser, &QPushButton::clicked, this, [this] { cmdBrowser_Click(); });
  // Only the modifier keys are passed on; the handler reads the cells concerned from the grid's
  // own selection.
  MSFlexGrid1->onMouseUp = [this](Qt::MouseButton, Qt::KeyboardModifiers shift, int, int) {
    MSFlexGrid1_MouseUp(shift);
  };
  showGrid(false);
  // The captions in a Japanese font are wider than the places made for them.
  platform::fitToContent(this);
}

// Covers a dialog that ends without done, such as an automatic run whose save failed.
frmVarSelection::~frmVarSelection() {
  if (!closed_) modExcel::closeWorkbook();
}

// accept, reject and the title bar's close button all arrive here. closed_ keeps the destructor
// from closing a second time; it is not lowered again, so a form serves for one showing.
void frmVarSelection::done(int result) {
  // The workbook closes whenever the dialog goes away.
  if (!closed_) {
    closed_ = true;
    modExcel::closeWorkbook();
  }
  QDialog::done(result);
}

void frmVarSelection::showGrid(bool on) {
  MSFlexGrid1->setVisible(on);
  Label1->setVisible(on);
}

// On failure the grid stays hidden and the sheet list unchanged. Index 0 is a filler, so numbering
// starts at 1 as in modExcel. Leaving out the project sheet closes the gap: A,
// kobixstudioProjectDefinition, B gives A at 1 and B at 2, so identify sheets by name, not by
// workbook index.
bool frmVarSelection::openXls(std::string& xlsPathFile, bool calledByPivot) {
  showGrid(false);
  if (!platform::fileExists(xlsPathFile) || !modExcel::openWorkbook(xlsPathFile, false, calledByPivot)) return false;
  sheetNames_.assign(1, std::string());
  for (int32_t i = 1; i <= modExcel::sheetCount; ++i)
    if (modExcel::sheetNames[i] != "kobixstudioProjectDefinition") sheetNames_.push_back(modExcel::sheetNames[i]);
  sheetCount_ = static_cast<int32_t>(sheetNames_.size()) - 1;
  initSetGrid();
  showGrid(true);
  return true;
}

// An existing info file decides the workbook, and the caller's excelFile counts only without one.
// The result is true even if nothing opened; the caller can tell by excelFile, which is then
// empty.
bool frmVarSelection::loadObject(std::string& ifoFile, std::string& excelFile, bool calledByPivot) {
  Text1->clear();
  Text2->clear();
  nodeIO.infoFile = ifoFile;
  if (platform::fileExists(ifoFile)) {
    LinkInfo info;
    if (Module1::readLinkInfo(info, ifoFile)) {
      excelFile = info.workbook;
      if (openXls(excelFile, calledByPivot)) Text1->setText(qs(excelFile));
    }
  } else if (platform::fileExists(excelFile)) {
    Text1->setText(qs(excelFile));
    if (!openXls(excelFile, calledByPivot)) Text1->clear();
  }
  // An empty Text1 is the sign that no workbook was opened, so leftovers of an earlier one are
  // cleared.
  if (Text1->text().isEmpty()) {
    sheetCount_ = 0;
    sheetNames_.assign(1, std::string());
    excelFile.clear();
    showGrid(false);
  }
  // Runs openXls once more, which resets the grid, and then adds the macro and the marks. Without
  // a readable info file it changes nothing, and the workbook opened above stays.
  setInfo(nodeIO.infoFile, calledByPivot);
  return true;
}

// Marks are matched by exact sheet name. A saved name that the workbook no longer has gets no row,
// and so is missing from the next save.
bool frmVarSelection::setInfo(const std::string& infoFile, bool calledByPivot) {
  LinkInfo info;
  if (!Module1::readLinkInfo(info, infoFile)) return false;
  if (!openXls(info.workbook, calledByPivot)) return false;
  Text1->setText(qs(info.workbook));
  Text2->setText(qs(info.macro));
  for (int r = 1; r < MSFlexGrid1->Rows(); ++r) {
    const std::string name = MSFlexGrid1->text(r, 0);
    MSFlexGrid1->setText(r, 1, "");
    MSFlexGrid1->setText(r, 2, "");
    // The names in LinkInfo count from 1, hence the inclusive end. A sheet named in both lists
    // gets both marks.
    for (int32_t i = 1; i <= info.nInput; ++i)
      if (info.inputNames[i] == name) MSFlexGrid1->setText(r, 1, kMark);
    for (int32_t i = 1; i <= info.nOutput; ++i)
      if (info.outputNames[i] == name) MSFlexGrid1->setText(r, 2, kMark);
  }
  return true;
}

// Rebuilds the grid from sheetNames_ and clears the marks, so saved marks must be set afterwards.
void frmVarSelection::initSetGrid() {
  auto* g = MSFlexGrid1;
  g->setCols(3);
  g->setRows(sheetCount_ + 1);
  g->setText(0, 0, "　シート名　");
  g->setText(0, 1, "入力");
  g->setText(0, 2, "出力");
  // A mark column holds its header and the mark in the grid's own font,
  // with the margins of a cell on both sides and the grid line.
  const int cellPad = 2 * (g->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, g) + 1);
  // With a focus margin of 2 pixels cellPad is 6, and the mark's own width grows by 14 pixels
  // before the conversion to twips.
  const int32_t markWidth =
      platform::pixelsToTwips(g->fontMetrics().horizontalAdvance(QString::fromUtf8(kMark)) + 2 * cellPad + 2);
  colWidth_[1] = std::max(textWidth("入力    "), markWidth);
  colWidth_[2] = std::max(textWidth("出力　  "), markWidth);
  colWidth_[0] = textWidth("　シート名　");
  for (int32_t r = 1; r <= sheetCount_; ++r) {
    colWidth_[0] = std::max(colWidth_[0], textWidth(qs(sheetNames_[r] + "   ")));
    g->setText(r, 0, sheetNames_[r]);
    g->setText(r, 1, "");
    g->setText(r, 2, "");
  }
  // One very long sheet name must not take the width the mark columns need.
  colWidth_[0] = std::min(colWidth_[0], 3100);
  g->setColWidth(0, colWidth_[0]);
  g->setColAlignment(0, Qt::AlignLeft | Qt::AlignVCenter);
  g->setColAlignment(1, Qt::AlignCenter);
  g->setColAlignment(2, Qt::AlignCenter);
  // Without sheets there is only the header row, and no row 1 to make current.
  if (sheetCount_ > 0) {
    g->setRow(0 + 1);
    g->setCol(1);
  }
  doResize();
}

// fitColumns has to come last, since setting the widths after it would undo its correction.
void frmVarSelection::doResize() {
  MSFlexGrid1->setColWidth(1, colWidth_[1]);
  MSFlexGrid1->setColWidth(2, colWidth_[2]);
  // The headers in the grid's own font may need more than measured.
  platform::fitColumns(MSFlexGrid1);
}

// Any text that is not blank counts as a mark, so kMark's padding does not matter.
bool frmVarSelection::marked(int row, int col) const {
  return !MSFlexGrid1->TextMatrix(row, col).trimmed().isEmpty();
}

// Both ends are included, and a start below the end row in the grid changes nothing, so callers
// pass the smaller row first.
void frmVarSelection::setCheckCell(int stRow, int edRow, int colIdx, bool flg) {
  for (int r = stRow; r <= edRow; ++r) MSFlexGrid1->setText(r, colIdx, flg ? kMark : "");
}

// A plain click flips one cell. With Shift, Ctrl or Alt the range from Row to RowSel takes the
// state of the cell at Row: if Row is 5 and marked and RowSel is 2, rows 2 to 5 become marked; if
// it is blank, they are cleared. Selections in the name column or across columns are ignored.
void frmVarSelection::MSFlexGrid1_MouseUp(Qt::KeyboardModifiers shift) {
  auto* g = MSFlexGrid1;
  const int col = g->Col();
  if (g->ColSel() != col || (col != 1 && col != 2)) return;
  const int row = g->Row();
  if ((shift & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier)) == 0) {
    setCheckCell(row, row, col, !marked(row, col));
  } else {
    setCheckCell(std::min(row, g->RowSel()), std::max(row, g->RowSel()), col, marked(row, col));
  }
}

// One mark in either column is enough; input and output are not both required.
bool frmVarSelection::checkSelection() {
  for (int32_t r = 1; r <= sheetCount_; ++r)
    if (marked(r, 1) || marked(r, 2)) return true;
  platform::msgBox("入出力を最低1つを選択して下さい", platform::vbOKOnly);
  return false;
}

// A sheet marked twice goes into both lists. ifoFile takes the path given back by saveLinkInfo
// only on success, and keeps its old value otherwise.
bool frmVarSelection::saveInfoFile(std::string& ifoFile) {
  std::vector<std::string> inputs, outputs;
  for (int32_t r = 1; r <= sheetCount_; ++r) {
    if (marked(r, 1)) inputs.push_back(MSFlexGrid1->text(r, 0));
    if (marked(r, 2)) outputs.push_back(MSFlexGrid1->text(r, 0));
  }
  std::string newPath;
  if (!Module1::saveLinkInfo(ifoFile, Text1->text().toStdString(), Text2->text().toStdString(), inputs, outputs,
                             newPath))
    return false;
  ifoFile = newPath;
  return true;
}

// nodeIO gets the new path only after the save succeeded. On failure the dialog stays open with
// its marks.
void frmVarSelection::Command1_Click() {
  if (!checkSelection()) return;
  std::string path = nodeIO.infoFile;
  if (saveInfoFile(path)) {
    nodeIO.infoFile = path;
    accept();
  } else {
    platform::msgBox(platform::frameText<platform::Frame::InfoFileNotSaved>(), platform::vbOKOnly);
  }
}

void frmVarSelection::Command3_Click() {
  platform::showHelp(serverGlobals::systemCmd + "/kobixstudioHELP.chm", platform::HelpCommand::Topic, 1522);
}

void frmVarSelection::cmdBrowser_Click() {
  platform::FileDialogSpec spec;
  spec.title = windowTitle().toStdString();
  spec.filter = "Editor (*.xls)|*.xls";
  std::string chosen = platform::chooseFile(spec, this);
  if (chosen.empty()) return;
  // Another workbook: the one open so far closes first, and its sheets are
  // no longer offered while it closes and the chosen one opens.
  showGrid(false);
  Text1->setText(qs(chosen));
  modExcel::closeWorkbook();
  // A successful open shows the grid again without marks, since they belonged to the earlier
  // workbook. The macro name is kept.
  openXls(chosen, false);
}

// loadObject may change both strings, so it works on copies and the caller's stay as they are.
void runLinkSettings(const std::string& infoPath, const std::string& workbook, bool autoMode) {
  frmVarSelection form;
  form.setWindowTitle("入出力テーブル選択");
  std::string info = infoPath, book = workbook;
  form.loadObject(info, book, false);
  // Automatic mode adds an output mark to the first listed sheet, beside marks restored from the
  // info file, and then takes the same path as OK. Message boxes of that path can therefore still
  // appear.
  if (autoMode) {
    form.setCheckCell(1, 1, 2, true);
    form.Command1_Click();
  } else {
    form.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    platform::execModal(form);
  }
}

}  // namespace sheetbridge
