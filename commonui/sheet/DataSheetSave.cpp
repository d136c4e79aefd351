// Saving, the close question's comparison and printing of the data-sheet
// window.  A paged table exists whole only in its page files, so every save
// first writes the grid into the current page file and then joins the
// pages.
#include <QPainter>
#include <QPrinter>
#include <QStringEncoder>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <filesystem>

#include "commonui/sheet/DataSheet.h"
#include "commonui/sheet/SheetPages.h"
#include "commonui/sheet/SheetText.h"
#include "model/NodeFlowWindow.h"
#include "model/NodeIOData.h"
#include "model/qelNode.h"
#include "framework/modClient.h"
#include "outside/sheettools/SheetTools.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/FlexGrid.h"
#include "platform/qt/Twips.h"
#include "system/Module2.h"
#include "system/SystemParameters.h"

namespace fs = std::filesystem;
using platform::twipsToPixels;

namespace {

std::string parentFolder(const std::string& path) { return fs::path(path).parent_path().string(); }

}  // namespace

bool DataSheet::saveFile(const std::string& fname) {
  // The table text (platform::csvRecordText), each cell turned into UTF-8
  // straight onto the text.  A row the file holds already, at its place and
  // with the same cells, goes over as the file has it (quoting and line end
  // kept): an unchanged page is written back byte for byte.  A byte-order
  // mark the page begins with stays, whatever the header holds now.
  struct Held {
    std::vector<std::string> cells;
    std::string_view bytes;
  };
  const std::string file = platform::readFileBytes(fname).value_or("");
  const std::string_view bom = platform::utf8ByteOrderMark(file);
  const std::string_view before = std::string_view(file).substr(bom.size());
  std::vector<Held> held;
  {
    platform::CsvReader reader(before);
    platform::CsvRecord record;
    for (size_t from = 0; reader.next(record) && reader.ok(); from = reader.offset())
      held.push_back({std::move(record.fields), before.substr(from, reader.offset() - from)});
  }
  const std::string eol(platform::csvLineEnd(before));
  auto* g = MSFlexGrid1;
  const int rows = g->Rows(), cols = g->Cols();
  std::string out(bom);
  out.reserve(static_cast<size_t>(rows) * 64);
  QStringEncoder toUtf8(QStringEncoder::Utf8, QStringConverter::Flag::Stateless);
  std::vector<std::string> cells(static_cast<size_t>(std::max(cols - 1, 0)));
  for (int r = 0; r < rows; ++r) {
    for (int c = 1; c < cols; ++c) {
      const QString text = g->TextMatrix(r, c);
      std::string& cell = cells[c - 1];
      cell.resize(static_cast<size_t>(toUtf8.requiredSpace(text.size())));
      cell.resize(static_cast<size_t>(toUtf8.appendToBuffer(cell.data(), text) - cell.data()));
    }
    const size_t at = static_cast<size_t>(r);
    if (at < held.size() && held[at].cells == cells) {
      out += held[at].bytes;
      // The table's last record may have no line end; a row follows here.
      const char last = out.empty() ? '\n' : out.back();
      if (r + 1 < rows && last != '\n' && last != '\r') out += eol;
      continue;
    }
    out += platform::csvRecordText(cells);
    out += eol;
  }
  return platform::writeFileBytes(fname, out);
}

bool DataSheet::writePage() {
  if (pageBase_.empty() || curPage_ < 1) return false;
  if (!saveFile(sheetpages::pageFile(pageBase_, curPage_))) return false;
  if (curPage_ == 1) return true;
  // The joined table takes its header from page 1: it gets the header shown
  // here, renames included.
  std::vector<std::string> header;
  for (int c = 1; c < MSFlexGrid1->Cols(); ++c) header.push_back(MSFlexGrid1->text(0, c));
  return sheetpages::setHeader(sheetpages::pageFile(pageBase_, 1), header);
}

void DataSheet::mnuSave_Click() {
  commitEdit();
  platform::FileDialogSpec spec;
  spec.folder = Module2::toBackslashPath(Module1::lastSaveFolder);
  spec.filter = "すべてのファイル (*.*)|*.*|CSV(カンマ区切り)(*.csv)|*.csv|";
  spec.filterIndex = 2;
  spec.save = true;
  const std::string chosen = platform::chooseFile(spec, this);
  if (chosen.empty()) return;
  writePage();
  const auto pages = sheetpages::pageFiles(pageBase_, pageCount());
  // A sheet read from a CP932 file is written in CP932, as saving back
  // writes it; the page program writes UTF-8.
  if (cp932_) {
    if (!joinInReadEncoding(chosen, pages)) platform::msgBox("internal error : mnuSave_Click()");
  } else {
    sheetpages::duplicate(chosen, pages);
  }
  Module1::lastSaveFolder = parentFolder(chosen);
}

void DataSheet::moveSavePathsToWork() {
  if (!editNode_ || !editNode_->getPrjFlow()) return;
  const std::string work = editNode_->getPrjFlow()->getWorkPath();
  for (auto& path : savePaths_) path = work + "/" + fs::path(path).filename().string();
}

bool DataSheet::saveBack() {
  commitEdit();
  if (!writePage()) {
    platform::msgBox("internal error : getFormMatrixData()");
    return false;
  }
  const auto pages = sheetpages::pageFiles(pageBase_, pageCount());
  for (const auto& page : pages)
    if (!platform::fileExists(page)) return false;
  moveSavePathsToWork();
  if (curSheet_ < 1 || curSheet_ > static_cast<int32_t>(savePaths_.size())) return false;
  const std::string target = savePaths_[curSheet_ - 1];
  // The joined table is written beside the target and renamed over it; only
  // then does the node drop its results and take the new file.
  if (!joinInReadEncoding(target, pages)) {
    platform::msgBox("internal error : mnuSaveUwagaki_Click()");
    return false;
  }
  if (nodeEditMode_) {
    auto result = std::make_shared<NodeIOData>();
    result->setTxtPathName(target);
    if (editNode_) {
      editNode_->funForgetResult(false, false);
      editNode_->setMyResult(1, result);
    }
  }
  if (!Module2::isStandAlone()) {
    auto& client = modClient::services();
    if (client.toServerPath && client.putFileToServer) {
      const std::string server = client.toServerPath(target);
      if (client.serverRemoveFile) client.serverRemoveFile(server);
      client.putFileToServer(target, server);
    }
  }
  return true;
}

bool DataSheet::joinInReadEncoding(const std::string& target, const std::vector<std::string>& pages) {
  // A sheet read from a CP932 file is written in CP932, unless it now holds
  // a character CP932 lacks: then in UTF-8, and the user is told.
  std::string unwritable;
  bool joined = sheettools::joinPages(target, pages, cp932_, &unwritable);
  if (!joined && !unwritable.empty()) {
    joined = sheettools::joinPages(target, pages);
    if (joined)
      platform::msgBox("「" + unwritable + "」はCP932(Shift_JIS)で表せないため、" + target +
                       " をUTF-8で保存しました。");
  }
  return joined;
}

void DataSheet::mnuSaveUwagaki_Click() { saveBack(); }

bool DataSheet::CommonFunc_uwagakiSave(bool) {
  if (nodeEditMode_) saveBack();
  return true;
}

bool DataSheet::tableChanged() {
  if (!writePage()) return true;
  moveSavePathsToWork();
  if (curSheet_ < 1 || curSheet_ > static_cast<int32_t>(savePaths_.size())) return true;
  return !sheettools::sameAsJoined(savePaths_[curSheet_ - 1], sheetpages::pageFiles(pageBase_, pageCount()));
}

void DataSheet::uploadSavePaths() {
  auto& client = modClient::services();
  if (!client.toServerPath || !client.putFileToServer) return;
  for (const auto& path : savePaths_) {
    std::error_code ec;
    if (!platform::fileExists(path) || fs::file_size(path, ec) == 0) continue;
    const std::string server = client.toServerPath(path);
    if (client.serverRemoveFile) client.serverRemoveFile(server);
    if (client.putFileToServer(path, server)) platform::writeFileBytes(path, "");
  }
}

// S-PLUS is not on this platform: no data frame can be made.
bool DataSheet::saveSObject(const std::string&) { return false; }

void DataSheet::mnuFileSaveAs_Click() {
  commitEdit();
  const bool zelto = Module2::getProductKind() == 2;
  platform::FileDialogSpec spec;
  spec.folder = Module2::toBackslashPath(Module1::lastSaveFolder);
  spec.filter = zelto ? "Sabrelデータファイル形式 (*.dat)|*.dat" : "textファイル形式 (*.txt)|*.txt";
  spec.save = true;
  const std::string chosen = platform::chooseFile(spec, this);
  if (chosen.empty()) return;
  const std::string tail = chosen.size() >= 3 ? chosen.substr(chosen.size() - 3) : chosen;
  if (tail == "txt" || tail == "dat")
    platform::writeFileBytes(chosen, m_RichTextBox_directPrint->toPlainText().toStdString());
  Module1::lastSaveFolder = parentFolder(chosen);
}

// ---- printing ------------------------------------------------------------

bool DataSheet::beginPrint() {
  // The printer of this platform writes a PDF file that the user names.
  platform::FileDialogSpec spec;
  spec.title = "印刷";
  spec.folder = Module1::lastSaveFolder;
  spec.filter = "PDF (*.pdf)|*.pdf";
  spec.save = true;
  const std::string file = platform::chooseFile(spec, this);
  if (file.empty()) return false;
  printer_ = new QPrinter(QPrinter::ScreenResolution);
  printer_->setOutputFormat(QPrinter::PdfFormat);
  printer_->setOutputFileName(QString::fromStdString(file));
  printer_->setPageSize(QPageSize(QPageSize::A4));
  printer_->setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
  return true;
}

void DataSheet::mnuPrint_Click() {
  commitEdit();
  auto* g = MSFlexGrid1;
  const int row = g->Row(), col = g->Col(), rowSel = g->RowSel(), colSel = g->ColSel();
  const int r1 = std::min(row, rowSel), r2 = std::max(row, rowSel);
  const int c1 = std::min(col, colSel), c2 = std::max(col, colSel);
  const int w0 = g->ColWidth(0) + g->ColWidth(1), h0 = g->RowHeight(0) + g->RowHeight(1);
  auto breaks = [](int from, int to, int start, int limit, auto size) {
    std::vector<std::pair<int, int>> blocks;
    int h = start, first = from;
    for (int i = from; i <= to; ++i) {
      if (h + size(i) < limit) {
        h += size(i);
        continue;
      }
      if (i > first) blocks.emplace_back(first, i - 1);
      first = i;
      h = start + size(i);
    }
    blocks.emplace_back(first, to);
    return blocks;
  };
  const auto rowBlocks = breaks(r1, r2, h0, 15976, [g](int r) { return g->RowHeight(r); });
  const auto colBlocks = breaks(c1, c2, w0, 11251, [g](int c) { return g->ColWidth(c); });
  printed_.clear();
  if (!beginPrint()) return;
  printPainter_ = new QPainter(printer_);
  bool first = true;
  for (const auto& rb : rowBlocks)
    for (const auto& cb : colBlocks) {
      if (!first) printer_->newPage();
      first = false;
      g->setRedraw(false);
      g->selectBlock(rb.first, cb.first, rb.second, cb.second);
      g->setRedraw(true);
      CopySelectedPictureToPrinter(*g);
    }
  printPainter_->end();
  delete printPainter_;
  printPainter_ = nullptr;
  delete printer_;
  printer_ = nullptr;
  g->selectBlock(row, col, rowSel, colSel);
}

void DataSheet::CopySelectedPictureToPrinter(platform::FlexGrid& myFlex) {
  const int r1 = std::min(myFlex.Row(), myFlex.RowSel()), r2 = std::max(myFlex.Row(), myFlex.RowSel());
  const int c1 = std::min(myFlex.Col(), myFlex.ColSel()), c2 = std::max(myFlex.Col(), myFlex.ColSel());
  const int topRow = myFlex.TopRow(), leftCol = myFlex.LeftCol();
  const QSize oldSize = myFlex.size();
  // Rows and columns outside the block are hidden; the old sizes wait in
  // the per-row and per-column data values.
  for (int r = 1; r < myFlex.Rows(); ++r)
    if (r < r1 || r > r2) {
      myFlex.setRowData(r, myFlex.RowHeight(r));
      myFlex.setRowHeight(r, 0);
    }
  for (int c = 1; c < myFlex.Cols(); ++c)
    if (c < c1 || c > c2) {
      myFlex.setColData(c, myFlex.ColWidth(c));
      myFlex.setColWidth(c, 0);
    }
  // The picture shows the block without scroll bars, highlight or focus.
  const auto hPolicy = myFlex.horizontalScrollBarPolicy(), vPolicy = myFlex.verticalScrollBarPolicy();
  myFlex.setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  myFlex.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  myFlex.clearSelection();
  int w = 2 * myFlex.frameWidth() + 2, h = 2 * myFlex.frameWidth() + 2;
  for (int c = 0; c < myFlex.Cols(); ++c) w += twipsToPixels(myFlex.ColWidth(c));
  for (int r = 0; r < myFlex.Rows(); ++r) h += twipsToPixels(myFlex.RowHeight(r));
  myFlex.resize(w, h);
  myFlex.setTopRow(r1);
  myFlex.setLeftCol(c1);
  printed_.push_back({r1, r2, c1, c2, myFlex.RowHeight(0) > 0, myFlex.ColWidth(0) > 0});
  if (printPainter_) {
    const double scale = printer_->resolution() / 96.0;
    printPainter_->save();
    printPainter_->scale(scale, scale);
    myFlex.render(printPainter_, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    printPainter_->restore();
  }
  for (int r = 1; r < myFlex.Rows(); ++r)
    if (r < r1 || r > r2) myFlex.setRowHeight(r, static_cast<int>(myFlex.RowData(r)));
  for (int c = 1; c < myFlex.Cols(); ++c)
    if (c < c1 || c > c2) myFlex.setColWidth(c, static_cast<int>(myFlex.ColData(c)));
  myFlex.resize(oldSize);
  myFlex.setHorizontalScrollBarPolicy(hPolicy);
  myFlex.setVerticalScrollBarPolicy(vPolicy);
  myFlex.selectBlock(myFlex.Row(), myFlex.Col(), myFlex.Row() == r1 ? r2 : r1, myFlex.Col() == c1 ? c2 : c1);
  myFlex.setTopRow(topRow);
  myFlex.setLeftCol(leftCol);
}

void DataSheet::mnuEditPrint_Click() {
  if (!beginPrint()) return;
  QTextDocument doc;
  doc.setPlainText(m_RichTextBox_directPrint->textCursor().selection().toPlainText());
  doc.print(printer_);
  delete printer_;
  printer_ = nullptr;
}

void DataSheet::mnuFilePrint_Click() {
  if (!beginPrint()) return;
  QTextCursor cursor = m_RichTextBox_directPrint->textCursor();
  cursor.clearSelection();
  m_RichTextBox_directPrint->setTextCursor(cursor);
  m_RichTextBox_directPrint->document()->print(printer_);
  delete printer_;
  printer_ = nullptr;
}
