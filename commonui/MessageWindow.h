#pragma once
// The workbench's message window: a read-only text area into which every part
// of the system prints progress, results and errors.  It keeps the last
// messageMaxChars characters, can stamp new lines with the date and time, and
// can append what it prints to message_window.log.  Other processes of the
// same user print into it through its inbox (getMyTextHwnd, postToInbox).
#include <QString>
#include <QWidget>
#include <functional>
#include <string>

class QLineEdit;
class QLocalServer;
class QPlainTextEdit;

class msgWndFrm : public QWidget {
 public:
  explicit msgWndFrm(QWidget* parent = nullptr);
  ~msgWndFrm() override;

  std::string dataFile;  // the file the text was last saved to

  void loadFile(const std::string& fname);
  long dispPostion() const;
  void addMessage(const std::string& fname);
  void clearMessage();
  void prtMessage(const std::string& str);
  void prtMessageWithoutAutoKaigyou(const std::string& str);
  void prtMessageWithoutAutoKaigyouDateAfterMsg(const std::string& str);
  void saveFile(const std::string& fname);
  void mnuEditClear();
  void mnuEditCopy();
  void mnuEditCut();
  void mnuEditDel();
  void mnuEditFont();
  void mnuEditPaste();
  void mnuEditPrint();
  void mnuEditPrintAll();
  void mnuSaveFileText(const std::string& fn);
  void mnuSaveFileRTF(const std::string& fn);
  void actvPrint();
  // The handle other processes print through (postToInbox).
  int32_t getMyTextHwnd() const;

  // The text as the window holds it, lines ended by CR LF.
  const QString& text() const { return text_; }
  QPlainTextEdit* textBox() const { return rtBox_; }
  QLineEdit* inbox() const { return text1_; }

  // Prints `text` in the message window whose handle is `hwnd` (another
  // process of the same user); false when it cannot be reached.
  static bool postToInbox(int32_t hwnd, const std::string& text, int timeoutMs = 3000);
  // The right-button menu of the text (the pop-up menu holder installs it).
  static void setContextMenuHandler(std::function<void(msgWndFrm&, const QPoint&)> handler);
  // The printer dialog and printing of a text; tests replace it.
  using Printer = std::function<void(const QString& text)>;
  static void setPrinter(Printer printer);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void addAtEnd(const QString& s);
  void trimToLimit(bool caretFromDispPosition);
  void appendToLog(const QString& s);
  void syncFromDisplay();
  void Text1_Change();
  QString selectedOrAll() const;

  QPlainTextEdit* rtBox_ = nullptr;
  QLineEdit* text1_ = nullptr;
  QLocalServer* inboxServer_ = nullptr;
  QString text_;
  bool lineOpen_ = false;  // the last text did not end a line
};

namespace Module1 {
// The process-wide message window; nullptr before the start-up made it and
// after it was unloaded.
inline msgWndFrm* msgWindow = nullptr;
}  // namespace Module1

// The local socket name of the inbox with that handle.
QString messageInboxName(int32_t hwnd);
