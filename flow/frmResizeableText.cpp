/*
 * Runs the memo commands on the text box that start_grab_box was last given. m_memo is a guarded
 * pointer that turns null when the box is destroyed, so the commands test it before use. The
 * pop-up menu and callMenuMember reach the same member functions through the actions built in the
 * constructor. Menu display and printing go through two replaceable functions shared by all
 * windows of the class. Closing the window or the memo, deleting the memo and destroying the
 * window stop the grab box.
 */
#include "flow/frmResizeableText.h"

#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCursor>
#include <QMenu>
#include <QMimeData>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextCursor>
#include <QTextDocumentFragment>
#include <filesystem>

#include "flow/FontEffectsDialog.h"
#include "flow/PrjFlow.h"
#include "flow/VbColor.h"
#include "model/NodeServices.h"
#include "platform/Encoding.h"
#include "platform/FailureFrames.h"
#include "platform/qt/FileDialog.h"
#include "platform/qt/Modal.h"
#include "platform/qt/Twips.h"
#include "system/ColorSelection.h"
#include "commonui/RtfText.h"
#include "system/SysParameters.h"
#include "system/SystemParameters.h"
#include "system/TextCase.h"
#include "commonui/ShellGui.h"
#include "platform/FailureLog.h"

namespace fs = std::filesystem;

namespace {

void popAtMouse(QMenu& menu) { menu.exec(QCursor::pos()); }
frmResizeableText::MenuPopper g_popper = popAtMouse;

void printWithDialog(const QTextDocument& doc) {
  QPrinter printer;
  // The dialog stores the chosen printer and options in this object, so the same one must do the
  // printing.
  QPrintDialog dialog(&printer);
  // a cancelled printer dialog prints nothing
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  doc.print(&printer);
}
frmResizeableText::Printer g_printer = printWithDialog;

// Rich text as the clipboard may offer it.
constexpr const char* kRtfFormats[] = {"text/rtf", "application/rtf", "text/richtext"};

}  // namespace

// Calling an empty std::function throws, so an empty argument puts the interactive default back
// instead of being stored.
void frmResizeableText::setMenuPopper(MenuPopper popper) { g_popper = popper ? std::move(popper) : popAtMouse; }
void frmResizeableText::setPrinter(Printer printer) { g_printer = printer ? std::move(printer) : printWithDialog; }

frmResizeableText::frmResizeableText(QWidget* parent) : QWidget(parent, Qt::Tool) {
  setObjectName(QStringLiteral("frmResizeableText"));
  buildMenu();
}

// The grab box was given a pointer to this window, so it is stopped while the window and its
// members still exist.
frmResizeableText::~frmResizeableText() { m_grab.stop_grab_box(); }

void frmResizeableText::buildMenu() {
  m_menu = new QMenu(this);
  m_menu->setObjectName(QStringLiteral("mnuRtTextMenu"));
  using Member = void (frmResizeableText::*)();
  // Each row holds the object name, the shown text and the handler. callMenuMember finds entries
  // by the object name, so changing one breaks callers that pass it.
  const std::pair<const char*, std::pair<const char*, Member>> entries[] = {
      {"mnuRtCut", {"切り取り", &frmResizeableText::mnuCut}},
      {"mnuRtCopy", {"コピー", &frmResizeableText::mnuCopy}},
      {"mnuRtPaste", {"貼付け", &frmResizeableText::mnuPaste}},
      {"mnuRtClear", {"クリア", &frmResizeableText::mnuClear}},
      {"mnuRtSaveAs", {"名前をつけて保存", &frmResizeableText::mnuSaveAs}},
      {"mnuRtPrintSelection", {"選択された範囲の印刷", &frmResizeableText::mnuPrintSelection}},
      {"mnuRtPrintAll", {"全て印刷", &frmResizeableText::mnuPrintAll}},
      {"mnuRtFont", {"フォント", &frmResizeableText::mnuFont}},
      {"mnuRtBackColor", {"背景色選択", &frmResizeableText::mnuBackColor}},
      {"mnuRtSaveAsDefault", {"現設定をデフォルトとして保存", &frmResizeableText::mnuSaveAsDefault}},
      {"mnuRtDelete", {"削除", &frmResizeableText::mnuDelete}},
      {"mnuRtUnused", {"削除", nullptr}},  // hidden, without an action
      {"mnuRtClose", {"閉じる", &frmResizeableText::mnuClose}}};
  for (const auto& [control, entry] : entries) {
    QAction* a = m_menu->addAction(QString::fromUtf8(entry.first));
    a->setObjectName(QString::fromUtf8(control));
    // The lambda copies the handler because the table is local to this function. A row without a
    // handler becomes a hidden action, which callMenuMember refuses.
    if (const Member m = entry.second)
      connect(a, &QAction::triggered, this, [this, m] { (this->*m)(); });
    else
      a->setVisible(false);
  }
}

bool frmResizeableText::callMenuMember(const std::string& member) {
  if (member == "mnuRtTextMenu") {
    g_popper(*m_menu);
    return true;
  }
  // trigger() takes the same route as a click: "mnuRtCopy" ends in mnuCopy, while "mnuRtUnused" or
  // an unknown name gives false. True means only that the entry was found, since a command without
  // a memo returns silently.
  auto* a = m_menu->findChild<QAction*>(QString::fromStdString(member));
  if (!a || !a->isVisible()) return false;
  a->trigger();
  return true;
}

// ---------------------------------------------------------------- grab box

void frmResizeableText::start_grab_box(QWidget* container, QTextEdit* memoBox) {
  m_memo = memoBox;
  m_container = container;
  // Made the active one before it starts, so that another grab box has stopped by then.
  modGrabCtrl::setActiveGrabCtrl(&m_grab, false);
  m_grab.start_grab_box(container, memoBox, this);
}

void frmResizeableText::stop_grab_box() { m_grab.stop_grab_box(); }

void frmResizeableText::closeEvent(QCloseEvent* event) {
  m_grab.stop_grab_box();
  QWidget::closeEvent(event);
}

// ---------------------------------------------------------------- editing

void frmResizeableText::mnuCut() {
  if (!m_memo) return;
  // The copy must come first, as it reads the selection that the next step removes.
  mnuCopy();
  m_memo->textCursor().removeSelectedText();
}

void frmResizeableText::mnuCopy() {
  if (!m_memo) return;
  QString sel = m_memo->textCursor().selectedText();
  // selectedText marks the end of a paragraph with U+2029 instead of a line feed; each mark
  // becomes CR LF for the clipboard.
  sel.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  Module1::setClipboardText(sel.toStdString());
}

void frmResizeableText::mnuPaste() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (!m_memo || !mime) return;
  // Rich text is tried before plain text, so formatting survives when the clipboard offers both.
  // The first format of the list that is present wins and ends the paste.
  for (const char* format : kRtfFormats) {
    if (!mime->hasFormat(QString::fromLatin1(format))) continue;
    QTextDocument pasted;
    shell::rtfToDocument(QString::fromUtf8(mime->data(QString::fromLatin1(format))), pasted);
    m_memo->textCursor().insertFragment(QTextDocumentFragment(&pasted));
    return;
  }
  if (!mime->hasText()) return;
  QString text = mime->text();
  // CR LF is folded to the single line feed that the editor's own text uses; insertText then
  // replaces the selection, if there is one.
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  m_memo->textCursor().insertText(text);
}

void frmResizeableText::mnuClear() {
  if (m_memo) m_memo->clear();
}

// ---------------------------------------------------------------- saving

void frmResizeableText::mnuSaveAs() {
  if (!m_memo) return;
  platform::FileDialogSpec spec;
  spec.save = true;
  spec.title = "ファイルを選択する";
  spec.filter = "rtfファイル形式 (*.rtf)|*.rtf|textファイル形式 (*.txt)|*.txt";
  spec.folder = m_lastSaveFolder;
  const std::string answer = platform::chooseFile(spec, this);
  // A blank answer ends the command with nothing written. Otherwise saveMemoAs does the rest and
  // reports a failed write itself.
  if (platform::trimBlanks(answer).empty()) return;
  saveMemoAs(answer);
}

std::string frmResizeableText::saveMemoAs(const std::string& answer) {
  if (!m_memo || platform::trimBlanks(answer).empty()) return {};
  const fs::path chosen(answer);
  // Remembered before the write, whatever its outcome; mnuSaveAs passes it to the next dialog as
  // the starting folder.
  m_lastSaveFolder = chosen.parent_path().string();
  const std::string extension = chosen.extension().string();
  std::string path = answer;
  std::string bytes;
  if (shell::equalsNoCase(extension, ".txt")) {
    QString text = m_memo->toPlainText();
    text.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    bytes = text.toStdString();
  } else {
    // The suffix is added, not exchanged: "notes" becomes "notes.rtf" and "notes.v2" becomes
    // "notes.v2.rtf", while "notes.RTF" stays as it is.
    if (!shell::equalsNoCase(extension, ".rtf")) path += ".rtf";
    bytes = shell::documentToRtf(*m_memo->document()).toStdString();
  }
  if (!platform::writeFileBytes(path, bytes)) {
    nodeservice::prtMessage(platform::frameText<platform::Frame::FileNotSaved>(path));
    return {};
  }
  return path;
}

// ---------------------------------------------------------------- printing

void frmResizeableText::mnuPrintSelection() {
  if (!m_memo) return;
  const QTextCursor cursor = m_memo->textCursor();
  // Without a selection the whole document is printed, as in mnuPrintAll.
  if (!cursor.hasSelection()) return g_printer(*m_memo->document());
  QTextDocument selection;
  // Text without a font of its own takes the document's default, so the memo's default is carried
  // over; otherwise such text would print in the application's font.
  selection.setDefaultFont(m_memo->document()->defaultFont());
  QTextCursor(&selection).insertFragment(cursor.selection());
  g_printer(selection);
}

void frmResizeableText::mnuPrintAll() {
  if (m_memo) g_printer(*m_memo->document());
}

// ---------------------------------------------------------------- font and colour

void frmResizeableText::mnuFont() {
  if (!m_memo) return;
  const QTextCharFormat now = m_memo->textCursor().charFormat();
  FontChoice start;
  const QFont font = now.font();
  start.family = font.family();
  start.bold = font.bold();
  start.italic = font.italic();
  // pointSizeF is -1 for a font sized in pixels; the dialog then starts from the size of the
  // document's default font.
  start.pointSize = font.pointSizeF() > 0 ? font.pointSizeF() : m_memo->document()->defaultFont().pointSizeF();
  start.underline = font.underline();
  start.strikeOut = font.strikeOut();
  // Text that was never coloured has no foreground brush, and the palette's text colour is what
  // the user sees.
  start.color = now.foreground().style() != Qt::NoBrush ? now.foreground().color()
                                                        : m_memo->palette().color(QPalette::Text);
  FontEffectsDialog dialog(start, this);
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  const FontChoice c = dialog.choice();
  QTextCharFormat f;
  f.setFontFamilies({c.family});
  f.setFontWeight(c.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(c.italic);
  f.setForeground(c.color);
  // A size that is not positive is left out of the format, so the merge below keeps the sizes the
  // text already has.
  if (c.pointSize > 0) f.setFontPointSize(c.pointSize);
  f.setFontUnderline(c.underline);
  f.setFontStrikeOut(c.strikeOut);
  // Merging changes only the properties set in f. It acts on the selection and on what is typed
  // next at the cursor.
  m_memo->mergeCurrentCharFormat(f);
}

void frmResizeableText::mnuBackColor() {
  if (!m_memo) return;
  // The colour dialog works on the 32-bit form with red in the lowest byte: red 255, green 128,
  // blue 0 is 0x0080FF.
  int32_t color = flow::toVbColor(m_memo->palette().color(QPalette::Base));
  bool cancelled = false;
  try {
    colorSelection().selNumberColor(this, color, cancelled);
  } catch (...) {
    // The colour is applied only at the end, so after a failure or a cancel the memo keeps its old
    // background.
    nodeservice::prtMessage("選択したカラーを取得することができませんでした。");
    return;
  }
  if (cancelled) return;
  QPalette p = m_memo->palette();
  p.setColor(QPalette::Base, flow::vbColor(color));
  m_memo->setPalette(p);
}

void frmResizeableText::mnuSaveAsDefault() {
  if (!m_memo) return;
  // The widget measures in pixels, the defaults are kept in twips.
  Module1::memoDefaultWidth = platform::pixelsToTwips(m_memo->width());
  Module1::memoDefaultHeight = platform::pixelsToTwips(m_memo->height());
  Module1::memoDefaultBackColor = flow::toVbColor(m_memo->palette().color(QPalette::Base));
  try {
    Module1::saveSystemParameters();
  } catch (const Module1::WriteError&) {
    // the defaults hold for this session
    platform::logCaught("saving the memo defaults");
  }
}

// ---------------------------------------------------------------- closing

void frmResizeableText::mnuDelete() {
  if (!m_memo) return;
  m_memo->clear();
  // The box is not destroyed: it is emptied, shrunk to nothing, detached from its node when the
  // parent is a flow window, and finally hidden by mnuClose.
  m_memo->setGeometry(0, 0, 0, 0);
  // The freed box belongs to no node any more.
  if (auto* flow = dynamic_cast<PrjFlow*>(parentWidget()))
    for (int i = 1; i <= PrjFlow::kMemoBoxes; ++i)
      if (flow->rtBoxLoaded(i) && flow->rtBox(i) == m_memo) flow->memoNode(i) = nullptr;
  mnuClose();
}

void frmResizeableText::mnuClose() {
  // Hiding leaves the text and m_memo as they are.
  if (m_memo) m_memo->hide();
  m_grab.stop_grab_box();
}
