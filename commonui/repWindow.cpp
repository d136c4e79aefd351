/*
 * Runs a text window that shows a text or RTF file, lets the user edit, print and save it, and can
 * also take messages. Menu commands arrive by name through callMenuMember. The flag dataEdit_
 * tells two uses apart: loadFileForDataEdit ties the window to a qelNode and its file, so that
 * saving calls funForgetChildrenResult on the node and closing may ask about changes, while
 * loadFile only shows a file. Save, save-as and a user's close first call reBase to bring file_ up
 * to date. A failed load closes the window, which then deletes itself.
 */
#include "commonui/repWindow.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QFontDialog>
#include <QMimeData>
#include <QMouseEvent>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QVBoxLayout>
#include <map>

#include "model/NodeFlowWindow.h"
#include "model/qelNode.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/MsgBox.h"
#include "platform/Paths.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "system/ContextMenus.h"
#include "commonui/MessageWindow.h"
#include "system/Module2.h"
#include "commonui/RtfText.h"
#include "system/SystemParameters.h"
#include "commonui/ShellGui.h"

namespace {

void printReportWithDialog(const QTextDocument& doc) {
  QPrinter printer;
  QPrintDialog dialog(&printer);
  // a cancelled printer dialog prints nothing
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  doc.print(&printer);
}
// Replaceable through setPrinter; an empty function there brings the dialog back.
repWindow::Printer g_reportPrinter = printReportWithDialog;

bool endsWith(const std::string& s, const char* tail) {
  const std::string t(tail);
  return s.size() >= t.size() && s.compare(s.size() - t.size(), t.size(), t) == 0;
}

bool zelto() { return Module2::getProductKind() == 2; }

void message(const std::string& text) {
  if (Module1::msgWindow) Module1::msgWindow->prtMessage(text);
}

}  // namespace

void repWindow::setPrinter(Printer printer) { g_reportPrinter = printer ? std::move(printer) : Printer(printReportWithDialog); }

repWindow::repWindow(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("repWindow"));
  // The window frees itself once closed, so it has to live on the heap, and pointers to it must
  // not be used after the close.
  setAttribute(Qt::WA_DeleteOnClose);
  setWindowTitle(QStringLiteral("Report"));
  setWindowIcon(Module1::getAppIcon());
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  rtBox = new QTextEdit(this);
  rtBox->setObjectName(QStringLiteral("rtBox"));
  rtBox->setLineWrapMode(QTextEdit::NoWrap);
  rtBox->setAcceptRichText(false);  // pasted text comes in as text
  // Mouse presses go to the viewport of a QTextEdit, not to the box itself, so the filter sits
  // there.
  rtBox->viewport()->installEventFilter(this);
  layout->addWidget(rtBox);
  // Never shown: closeEvent reads the file into it for comparison with rtBox.
  RichTextBox1_work01 = new QTextEdit(this);
  RichTextBox1_work01->setObjectName(QStringLiteral("RichTextBox1_work01"));
  RichTextBox1_work01->hide();
  resize(640, 480);
}

bool repWindow::callMenuMember(const std::string& member) {
  static const std::map<std::string, void (repWindow::*)()> members = {
      {"mnuEditCut_Click", &repWindow::mnuEditCut_Click},     {"mnuEditCopy_Click", &repWindow::mnuEditCopy_Click},
      {"mnuEditPaste_Click", &repWindow::mnuEditPaste_Click}, {"mnuEditDel_Click", &repWindow::mnuEditDel_Click},
      {"mnuEditClear_Click", &repWindow::mnuEditClear_Click}, {"mnuFileOpen_Click", &repWindow::mnuFileOpen_Click},
      {"mnuFileSave_Click", &repWindow::mnuFileSave_Click},   {"mnuFileSaveAs_Click", &repWindow::mnuFileSaveAs_Click},
      {"mnuEditPrint_Click", &repWindow::mnuEditPrint_Click}, {"mnuFilePrint_Click", &repWindow::mnuFilePrint_Click},
      {"mnuEditFont_Click", &repWindow::mnuEditFont_Click},   {"mnuFileQuit_Click", &repWindow::mnuFileQuit_Click}};
  auto m = members.find(member);
  if (m == members.end()) return false;
  (this->*(m->second))();
  return true;
}

bool repWindow::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rtBox->viewport() && event->type() == QEvent::MouseButtonPress &&
      static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
    shell::setPopUpMenuOwner(this);
    shell::prepareTextMenu(true);
    shell::popMenu("mnuZFile");
    return true;
  }
  return QWidget::eventFilter(watched, event);
}

// ------------------------------------------------------------ loading

bool repWindow::readInto(const std::string& fileName, QTextEdit& box) {
  const auto content = platform::readTextFile(fileName);
  // A file that can't be read leaves the box as it was.
  if (!content) return false;
  shell::rtfToDocument(QString::fromStdString(*content), *box.document());
  return true;
}

void repWindow::unload() {
  // Lets closeEvent skip the question about changes. The deletion waits for the event loop, so the
  // calling member can still return normally.
  unloading_ = true;
  close();
}

bool repWindow::loadFileCore(const std::string& fileName) {
  if (readInto(fileName, *rtBox)) return true;
  message(fileName + "を読み込めません。");
  unload();
  return false;
}

void repWindow::loadFile(const std::string& fileName) {
  // Without data editing, closing asks nothing and saving leaves the node alone.
  dataEdit_ = false;
  loadFileCore(fileName);
}

bool repWindow::loadFileForDataEdit(const std::string& fileName, qelNode* node) {
  dataEdit_ = true;
  if (!loadFileCore(fileName)) return false;
  // Bound only after a successful load; on false the window is already closing and the caller must
  // drop it.
  file_ = fileName;
  node_ = node;
  return true;
}

NodeFlowWindow* repWindow::getParentPrjFlow() const { return node_ ? node_->getPrjFlow() : nullptr; }

// The bound node's file lives in its flow window's current work folder.
void repWindow::reBase() {
  // Only the folder changes: with a work path of /w, /old/a.dat becomes /w/a.dat. Without a node,
  // file_ stays as it is.
  if (NodeFlowWindow* flow = getParentPrjFlow()) file_ = flow->getWorkPath() + "/" + platform::fileNameOf(file_);
}

// ------------------------------------------------------------ saving

bool repWindow::saveFileText(const std::string& fileName) {
  QString text = rtBox->toPlainText();
  // toPlainText separates lines by a bare line feed; the file gets CR LF.
  text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
  return platform::writeFileBytes(fileName, text.toStdString());
}

bool repWindow::saveFileRtf(const std::string& fileName) {
  return platform::writeFileBytes(fileName, shell::documentToRtf(*rtBox->document()).toStdString());
}

// Goes by the last three characters, case included; dat and txt share the plain-text form, and any
// other ending writes nothing and answers false.
bool repWindow::saveByName(const std::string& fileName) {
  if (endsWith(fileName, "dat") || endsWith(fileName, "txt")) return saveFileText(fileName);
  if (endsWith(fileName, "rtf")) return saveFileRtf(fileName);
  return false;
}

void repWindow::mnuFileSave_Click() {
  reBase();
  bool saved = false;
  // A file_ with a known ending is overwritten without asking; otherwise the user picks a name.
  if (endsWith(file_, "dat") || endsWith(file_, "txt") || endsWith(file_, "rtf")) {
    saved = saveByName(file_);
    if (!saved) message(platform::frameText<platform::Frame::FileNotSaved>(file_));
  } else {
    platform::FileDialogSpec spec;
    spec.save = true;
    spec.filter = zelto() ? "Sabrelデータファイル形式 (*.dat)|*.dat"
                          : "textファイル形式 (*.txt)|*.txt|rtfファイル形式 (*.rtf)|*.rtf";
    spec.folder = Module1::lastSaveFolder;
    const std::string chosen = platform::chooseFile(spec, this);
    if (chosen.empty()) return;
    if (!endsWith(chosen, "dat") && !endsWith(chosen, "txt") && !endsWith(chosen, "rtf")) return;
    saved = saveByName(chosen);
    if (!saved) message(platform::frameText<platform::Frame::FileNotSaved>(chosen));
    Module1::lastSaveFolder = platform::folderPartOf(chosen);
  }
  // saved is true only when the file was written, so a failed save does not touch the node.
  if (saved && dataEdit_ && node_) node_->funForgetChildrenResult(false);
}

// Writes a copy: file_ does not take the chosen name and the node is not told, so a later plain
// save still goes to the file the window was bound to.
void repWindow::mnuFileSaveAs_Click() {
  reBase();
  platform::FileDialogSpec spec;
  spec.save = true;
  spec.filter = zelto() ? "Sabrelデータファイル形式 (*.dat)|*.dat"
                        : "rtfファイル形式 (*.rtf)|*.rtf|textファイル形式 (*.txt)|*.txt";
  if (endsWith(file_, "rtf")) {
    spec.folder = platform::folderPartOf(file_);
    spec.fileName = file_;
  } else if (endsWith(file_, "dat") || endsWith(file_, "txt")) {
    spec.folder = platform::folderPartOf(file_);
    if (!zelto()) spec.fileName = file_;
  } else {
    spec.folder = Module1::lastSaveFolder;
  }
  const std::string chosen = platform::chooseFile(spec, this);
  if (chosen.empty()) return;
  const bool saved = endsWith(chosen, "rtf") ? saveFileRtf(chosen) : saveFileText(chosen);
  if (!saved) message(platform::frameText<platform::Frame::FileNotSaved>(chosen));
  Module1::lastSaveFolder = platform::folderPartOf(chosen);
}

bool repWindow::CommonFunc_uwagakiSave() {
  // Outside data editing nothing is written; the answer is true either way.
  if (dataEdit_) mnuFileSave_Click();
  return true;
}

// The open dialog starts in, and keeps, the folder of the last file opened.
void repWindow::mnuFileOpen_Click() {
  platform::FileDialogSpec spec;
  spec.filter = zelto() ? "Sabrelデータファイル形式 (*.dat)|*.dat"
                        : "rtfファイル形式 (*.rtf)|*.rtf|textファイル形式 (*.txt)|*.txt";
  spec.folder = Module1::lastOpenFolder;
  const std::string chosen = platform::chooseFile(spec, this);
  if (chosen.empty()) return;
  Module1::lastOpenFolder = platform::folderPartOf(chosen);
  loadFile(chosen);
}

// ------------------------------------------------------------ closing

void repWindow::closeEvent(QCloseEvent* event) {
  if (unloading_) return QWidget::closeEvent(event);
  reBase();
  if (zelto() && dataEdit_) {
    // The text is compared with the file as it is on disk now, not by a modified flag, so an edit
    // that was taken back asks nothing. Both sides are plain text, so formatting alone does not
    // count; an unreadable file counts as changed.
    const bool reread = readInto(file_, *RichTextBox1_work01);
    if (!reread || RichTextBox1_work01->toPlainText() != rtBox->toPlainText()) {
      activateWindow();
      // Cancel is offered only where cancelAbleUnLoad_ allows the close to be stopped.
      const int style = cancelAbleUnLoad_ ? platform::vbYesNoCancel : platform::vbYesNo;
      const int answer =
          platform::msgBox("データの内容は変更されています。\r\n変更を保存しますか？", style | platform::vbQuestion);
      if (answer == platform::vbCancel) {
        event->ignore();
        return;
      }
      // No skips this block: the window closes and the edits are dropped.
      if (answer == platform::vbYes) {
        // a save that fails keeps the window and its text
        if (!saveByName(file_)) {
          message(platform::frameText<platform::Frame::FileNotSaved>(file_));
          event->ignore();
          return;
        }
        if (node_) node_->funForgetChildrenResult(false);
      }
    }
  }
  QWidget::closeEvent(event);
}

// ------------------------------------------------------------ editing

void repWindow::mnuEditCut_Click() {
  // Copy first, since the deletion removes the selection it reads.
  mnuEditCopy_Click();
  mnuEditDel_Click();
}

void repWindow::mnuEditCopy_Click() {
  QString sel = rtBox->textCursor().selectedText();
  // selectedText marks paragraph ends with U+2029, not a line feed: selected lines a and b reach
  // the clipboard as a, CR LF, b.
  sel.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  Module1::setClipboardText(sel.toStdString());
}

void repWindow::mnuEditPaste_Click() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) return;
  QString text = mime->text();
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  // insertText replaces a selection, if there is one. textCursor returns a copy, but the edit goes
  // to the box's document.
  rtBox->textCursor().insertText(text);
}

void repWindow::mnuEditDel_Click() { rtBox->textCursor().removeSelectedText(); }

void repWindow::mnuEditClear_Click() { rtBox->clear(); }

void repWindow::mnuEditPrint_Click() {
  QTextDocument selection;
  // A new document has its own default font, so the box's is carried over to keep unformatted text
  // looking the same on paper.
  selection.setDefaultFont(rtBox->document()->defaultFont());
  QTextCursor(&selection).insertFragment(rtBox->textCursor().selection());
  g_reportPrinter(selection);
}

void repWindow::mnuFilePrint_Click() {
  QTextCursor c = rtBox->textCursor();
  c.clearSelection();
  rtBox->setTextCursor(c);
  g_reportPrinter(*rtBox->document());
}

void repWindow::mnuEditFont_Click() {
  QFontDialog dialog(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11), this);
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  const QFont font = dialog.selectedFont();
  QTextCharFormat f;
  f.setFontFamilies({font.family()});
  f.setFontPointSize(font.pointSizeF());
  f.setFontWeight(font.bold() ? QFont::Bold : QFont::Normal);
  f.setFontItalic(font.italic());
  f.setFontUnderline(font.underline());
  f.setFontStrikeOut(font.strikeOut());
  // Merging changes only the properties set above; others, such as colour, stay.
  rtBox->textCursor().mergeCharFormat(f);
}

// ------------------------------------------------------------ message style

void repWindow::prtMessage(const std::string& text) {
  rtBox->setReadOnly(false);
  // Goes in at the cursor; moving to the end afterwards makes the next message follow this one and
  // scrolls it into view.
  rtBox->textCursor().insertText(QString::fromStdString(text) + QLatin1Char('\n'));
  rtBox->moveCursor(QTextCursor::End);
  rtBox->setReadOnly(true);
}

void repWindow::addMessage(const std::string& fileName) {
  const auto lines = platform::readTextLines(fileName);
  // An unreadable file closes the window without a message or question.
  if (!lines) {
    unload();
    return;
  }
  rtBox->setReadOnly(false);
  QString added;
  for (const std::string& line : *lines) added += QString::fromStdString(line) + QLatin1Char('\n');
  rtBox->textCursor().insertText(added);
  rtBox->moveCursor(QTextCursor::End);
  rtBox->setReadOnly(true);
}

void repWindow::clearMessage() {
  rtBox->setReadOnly(false);
  rtBox->clear();
  // Ends read-only, as prtMessage and addMessage do, so the user can't type into the messages.
  rtBox->setReadOnly(true);
}
