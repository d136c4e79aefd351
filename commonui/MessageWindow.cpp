/*
 * Shows, trims, logs, edits and prints the workbench's messages, and takes in messages from other
 * processes over a local socket. The text exists twice: text_ with CR LF line ends, which is what
 * gets saved, and the display copy with plain LF. Printing appends to both, then trims, then
 * writes the log; edits go to the display first and are copied back by syncFromDisplay. Socket
 * messages are put into the hidden line edit, whose change signal prints them like local ones.
 */
#include "commonui/MessageWindow.h"

#include <unistd.h>

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QFontDialog>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QTextDocument>
#include <QVBoxLayout>
#include <cmath>
#include <cfenv>
#include <fstream>
#include <iostream>
#include <stdexcept>

#include "platform/Encoding.h"
#include "platform/Paths.h"
#include "platform/RuntimeFolder.h"
#include "platform/qt/Modal.h"
#include "commonui/RtfText.h"
#include "system/SysParameters.h"
#include "system/SystemParameters.h"
#include "commonui/ShellGui.h"
#include "platform/FailureLog.h"

namespace {

// Shared by the whole process rather than kept per window; while it is empty, right clicks get
// Qt's own handling.
std::function<void(msgWndFrm&, const QPoint&)> g_contextMenu;

void printTextWithDialog(const QString& text) {
  QPrinter printer;
  QPrintDialog dialog(&printer);
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  QTextDocument doc(text);
  doc.print(&printer);
}
msgWndFrm::Printer g_messagePrinter = printTextWithDialog;

QString timeStamp() {
  return QStringLiteral("(") +
         QDateTime::currentDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm:ss")) +
         QStringLiteral(")");
}

bool endsLine(const QString& s) {
  return !s.isEmpty() && (s.back() == QLatin1Char('\r') || s.back() == QLatin1Char('\n'));
}

// The display form of the text: one "\n" per line break.
QString forDisplay(QString s) {
  // CR LF has to be replaced before lone CR, or each pair would become two line breaks.
  s.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

// The stored form: lines ended by CR LF.
QString fromDisplay(QString s) {
  s.replace(QStringLiteral("\n"), QStringLiteral("\r\n"));
  return s;
}

// m x 0.2 rounded to a whole number (halves to even).
long slack(long m) { return std::lrint(static_cast<double>(m) * 0.2); }

}  // namespace

QString messageInboxName(int32_t hwnd) {
  // In this user's private run-time folder, which the programs the workbench
  // starts are handed down: no other user can take or reach the name.
  return QString::fromStdString(platform::runtimeFolder()) + QStringLiteral("/msgwnd-%1").arg(hwnd);
}

msgWndFrm::msgWndFrm(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("msgWndFrm"));
  setWindowTitle(QStringLiteral("メッセージウィンドウ"));
  setWindowIcon(Module1::getAppIcon());
  // The sizes are in twips, 15 to a pixel: 4680 by 3195 gives 312 by 213 pixels.
  resize(4680 / 15, 3195 / 15);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  text1_ = new QLineEdit(this);
  text1_->setObjectName(QStringLiteral("Text1"));
  text1_->hide();  // covered by the text area
  rtBox_ = new QPlainTextEdit(this);
  rtBox_->setObjectName(QStringLiteral("rtBox"));
  rtBox_->setReadOnly(true);
  rtBox_->setLineWrapMode(QPlainTextEdit::NoWrap);
  // In a scrolling text widget the mouse events arrive at the viewport, so the filter is installed
  // there and not on the box.
  rtBox_->viewport()->installEventFilter(this);
  layout->addWidget(rtBox_);
  connect(text1_, &QLineEdit::textChanged, this, [this] { Text1_Change(); });

  // The inbox other processes of this user print through.
  inboxServer_ = new QLocalServer(this);
  inboxServer_->setSocketOptions(QLocalServer::UserAccessOption);
  const QString name = messageInboxName(getMyTextHwnd());
  // A socket file left behind by a process that ended abnormally would make listen fail on the
  // same name, so it is removed first.
  QLocalServer::removeServer(name);
  if (!inboxServer_->listen(name)) {
    // Other programs could not print here: said where it shows.
    const std::string why = "メッセージウィンドウの受け口（" + name.toStdString() + "）を開けません：" +
                            inboxServer_->errorString().toStdString();
    std::cerr << why << '\n';
    prtMessage(why);
  }
  connect(inboxServer_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* s = inboxServer_->nextPendingConnection()) {
      // One buffer per connection: a message may arrive in several pieces, and it is shown only
      // when the sender disconnects. Decoding UTF-8 at that point keeps a character split between
      // two pieces whole.
      auto* buffer = new QByteArray;
      connect(s, &QLocalSocket::readyRead, s, [s, buffer] { buffer->append(s->readAll()); });
      connect(s, &QLocalSocket::disconnected, this, [this, s, buffer] {
        // Picks up bytes that arrived without a further readyRead.
        buffer->append(s->readAll());
        if (!buffer->isEmpty()) text1_->setText(QString::fromUtf8(*buffer));
        delete buffer;
        s->deleteLater();
      });
    }
  });
}

msgWndFrm::~msgWndFrm() {
  // Only clears the global pointer if it still refers to this window, so destroying another
  // instance does not unhook the current one.
  if (Module1::msgWindow == this) Module1::msgWindow = nullptr;
}

// The handle is the process id, which makes the inbox name differ between running processes.
int32_t msgWndFrm::getMyTextHwnd() const { return static_cast<int32_t>(::getpid()); }

bool msgWndFrm::postToInbox(int32_t hwnd, const std::string& text, int timeoutMs) {
  QLocalSocket socket;
  socket.connectToServer(messageInboxName(hwnd));
  if (!socket.waitForConnected(timeoutMs)) return false;
  socket.write(QByteArray::fromStdString(text));
  // waitForBytesWritten also returns false when nothing is left to write, so an empty write queue
  // counts as success.
  bool ok = socket.waitForBytesWritten(timeoutMs) || socket.bytesToWrite() == 0;
  socket.disconnectFromServer();
  if (socket.state() != QLocalSocket::UnconnectedState) socket.waitForDisconnected(timeoutMs);
  return ok;
}

void msgWndFrm::setContextMenuHandler(std::function<void(msgWndFrm&, const QPoint&)> handler) {
  g_contextMenu = std::move(handler);
}

void msgWndFrm::setPrinter(Printer printer) {
  // An empty function restores the dialog printer, so g_messagePrinter can always be called.
  g_messagePrinter = printer ? std::move(printer) : Printer(printTextWithDialog);
}

bool msgWndFrm::eventFilter(QObject* watched, QEvent* event) {
  if (watched == rtBox_->viewport() && event->type() == QEvent::MouseButtonPress) {
    auto* me = static_cast<QMouseEvent*>(event);
    if (me->button() == Qt::RightButton && g_contextMenu) {
      g_contextMenu(*this, me->globalPosition().toPoint());
      // Returning true stops the event here, so Qt does not handle the same press as well.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void msgWndFrm::addAtEnd(const QString& s) {
  text_ += s;
  // A separate cursor inserts at the end whatever the user has selected; inserting through the
  // box's own cursor would replace the selection.
  QTextCursor c(rtBox_->document());
  c.movePosition(QTextCursor::End);
  c.insertText(forDisplay(s));
  rtBox_->moveCursor(QTextCursor::End);
}

// A negative limit means no trimming. Otherwise the text may exceed the limit by a fifth before it
// is cut, so the display is not rebuilt for every message. With a limit of 1000 the slack is 200:
// 1200 characters stay, while 1201 are cut to the last 1001.
void msgWndFrm::trimToLimit(bool caretFromDispPosition) {
  const long m = Module1::messageMaxChars;
  if (m < 0 || text_.size() <= m + slack(m)) return;
  text_ = text_.right(m + 1);
  rtBox_->setPlainText(forDisplay(text_));
  QTextCursor c = rtBox_->textCursor();
  long caret = caretFromDispPosition ? dispPostion() : m;
  // The display is shorter than text_, as each CR LF became one character, so the position is
  // clamped. characterCount includes the final block's end, hence the minus one.
  c.setPosition(std::min<long>(caret, rtBox_->document()->characterCount() - 1));
  rtBox_->setTextCursor(c);
  rtBox_->moveCursor(QTextCursor::End);
}

// A log that cannot be written loses the text there; the window has shown
// it, and the caller (any part of the workbench) goes on.
void msgWndFrm::appendToLog(const QString& s) {
  std::ofstream log(Module1::messageLogPath(), std::ios::binary | std::ios::app);
  if (log) log << s.toStdString();
}

// Needed after every edit made in the display; without it saving would write the text as it was
// before the edit.
void msgWndFrm::syncFromDisplay() { text_ = fromDisplay(rtBox_->toPlainText()); }

void msgWndFrm::prtMessage(const std::string& str) {
  if (str.empty()) return;
  prtMessageWithoutAutoKaigyou(str + "\r\n");
}

void msgWndFrm::prtMessageWithoutAutoKaigyou(const std::string& str) {
  if (str.empty()) return;
  QString s = QString::fromStdString(str);
  // A stamp is added only at the start of a line. Printing "abc" and then "def\r\n" gives one
  // stamped line "abcdef", because the first call leaves lineOpen_ set.
  if (Module1::messageTimeStamp != 0 && !lineOpen_) s = timeStamp() + QLatin1Char(' ') + s;
  lineOpen_ = !endsLine(s);
  addAtEnd(s);
  trimToLimit(false);
  if (Module1::messageLogOn != 0) appendToLog(s);
}

void msgWndFrm::prtMessageWithoutAutoKaigyouDateAfterMsg(const std::string& str) {
  if (str.empty()) return;
  QString s = QString::fromStdString(str);
  // Only text that ends a line is stamped, and the length check keeps the index below in range: a
  // lone "\n" goes out unstamped. For "done\r\n" both end characters are removed, then two spaces,
  // the stamp and a new CR LF are added.
  if (Module1::messageTimeStamp != 0 && s.size() > 1 && endsLine(s)) {
    QChar before = s[s.size() - 2];
    bool two = before == QLatin1Char('\r') || before == QLatin1Char('\n');
    s.chop(two ? 2 : 1);
    s += QStringLiteral("  ") + timeStamp() + QStringLiteral("\r\n");
  }
  addAtEnd(s);
  trimToLimit(false);
  if (Module1::messageLogOn != 0) appendToLog(s);
}

void msgWndFrm::addMessage(const std::string& fname) {
  auto lines = platform::readTextLines(fname);
  if (!lines) return;
  std::ofstream log;
  if (Module1::messageLogOn != 0)
    log.open(Module1::messageLogPath(), std::ios::binary | std::ios::app);
  // The lines are collected first so that the display is extended and trimmed once for the whole
  // file. No time stamps are added on this path.
  QString added;
  for (const auto& line : *lines) {
    added += QString::fromStdString(line) + QStringLiteral("\r\n");
    if (log) log << line << "\r\n";
  }
  addAtEnd(added);
  trimToLimit(true);
}

void msgWndFrm::clearMessage() {
  text_.clear();
  rtBox_->clear();
}

// Gives the offset of the fifth line break from the end, looking only at about the last 1000
// characters, or 0 when there are fewer than five. The offset is that of the LF: for five lines
// "a\r\n" the breaks are at 2, 5, 8, 11 and 14, and the result is 2.
long msgWndFrm::dispPostion() const {
  const long len = text_.size();
  long s = len >= 1001 ? len - 1000 : 1;
  std::vector<long> found;
  for (long i = s - 1; i + 1 < len; ++i)
    if (text_[i] == QLatin1Char('\r') && text_[i + 1] == QLatin1Char('\n')) found.push_back(i + 1);
  if (found.size() < 5) return 0;
  return found[found.size() - 5];
}

void msgWndFrm::loadFile(const std::string& fname) {
  auto content = platform::readTextFile(fname);
  if (!content) {
    prtMessage(fname + "を読み込めません。");
    return;
  }
  // Accepts RTF and plain text alike. The old text is replaced as a whole, and the length limit is
  // not applied until the next print.
  text_ = shell::rtfToPlain(QString::fromStdString(*content));
  rtBox_->setPlainText(forDisplay(text_));
}

void msgWndFrm::saveFile(const std::string& fname) {
  // Written from text_, so fonts changed in the display are not saved.
  platform::writeFileBytes(fname, shell::plainToRtf(text_).toStdString());
}

void msgWndFrm::mnuSaveFileText(const std::string& fn) {
  platform::writeFileBytes(fn, text_.toStdString());
  dataFile = fn;
}

void msgWndFrm::mnuSaveFileRTF(const std::string& fn) {
  saveFile(fn);
  dataFile = fn;
}

void msgWndFrm::mnuEditClear() { clearMessage(); }

void msgWndFrm::mnuEditCopy() {
  QString sel = rtBox_->textCursor().selectedText();
  // Qt separates lines in a selection with U+2029 instead of a line feed.
  sel.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  Module1::setClipboardText(sel.toStdString());
}

void msgWndFrm::mnuEditCut() {
  mnuEditCopy();
  mnuEditDel();
}

void msgWndFrm::mnuEditDel() {
  QTextCursor c = rtBox_->textCursor();
  if (!c.hasSelection()) return;
  // The box is read-only for the user's typing, but edits made through a cursor still take effect.
  c.removeSelectedText();
  syncFromDisplay();
}

void msgWndFrm::mnuEditFont() {
  QFontDialog dialog(QFont(QStringLiteral("ＭＳ Ｐゴシック"), 11), this);
  if (platform::execModal(dialog) != QDialog::Accepted) return;
  QTextCharFormat f;
  f.setFont(dialog.selectedFont());
  rtBox_->textCursor().mergeCharFormat(f);
}

void msgWndFrm::mnuEditPaste() {
  const QMimeData* mime = QApplication::clipboard()->mimeData();
  if (!mime || !mime->hasText()) return;
  rtBox_->textCursor().insertText(forDisplay(mime->text()));
  syncFromDisplay();
}

QString msgWndFrm::selectedOrAll() const {
  QString sel = rtBox_->textCursor().selectedText();
  sel.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
  return sel.isEmpty() ? rtBox_->toPlainText() : sel;
}

void msgWndFrm::mnuEditPrint() { g_messagePrinter(selectedOrAll()); }

void msgWndFrm::mnuEditPrintAll() {
  QTextCursor c = rtBox_->textCursor();
  c.clearSelection();
  // textCursor returns a copy, so the cleared selection has to be set back before selectedOrAll
  // looks at it and falls back to the whole text.
  rtBox_->setTextCursor(c);
  mnuEditPrint();
}

void msgWndFrm::actvPrint() { mnuEditPrintAll(); }

void msgWndFrm::Text1_Change() {
  QString t = text1_->text();
  // The clear at the end of this method fires textChanged again with an empty text; this check
  // ends that second call.
  if (t.isEmpty()) return;
  try {
    prtMessageWithoutAutoKaigyou(t.toStdString());
  } catch (...) {
    // Caught here because Qt does not support exceptions thrown out of a slot into its event loop.
    platform::logCaught("a message line not shown in the message window");
  }
  // Cleared even after a failure, so that an identical next message still counts as a change and
  // is printed.
  text1_->clear();
}
