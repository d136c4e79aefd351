#pragma once
// The memo tool window of a flow window: hidden, it serves one memo box at a
// time with the grab box that moves and resizes it and the memo's pop-up
// menu (cut, copy, paste, clear, save as, print, font, background colour,
// the defaults for new memos, delete, close).
#include <QPointer>
#include <QTextEdit>
#include <QWidget>
#include <functional>
#include <string>

#include "flow/GrabBox.h"
#include "system/PopUpMenuOwner.h"

class QMenu;
class QTextDocument;

class frmResizeableText : public QWidget, public shell::PopUpMenuOwner {
 public:
  explicit frmResizeableText(QWidget* parent = nullptr);
  ~frmResizeableText() override;

  // Serves the memo: remembers it and its canvas and starts the grab box
  // round it, as the active one (another grab box stops first).
  void start_grab_box(QWidget* container, QTextEdit* memoBox);
  void stop_grab_box();
  bool grab_is_active() const { return m_grab.grab_is_active(); }
  clsGrabCtrl* get_grabCtrl() { return &m_grab; }
  QTextEdit* memoBox() const { return m_memo; }
  QMenu* mnuRtTextMenu() const { return m_menu; }
  // "mnuRtTextMenu" pops the menu; the entries by their control names.
  bool callMenuMember(const std::string& member) override;

  // The entries of the menu.
  void mnuCut();
  void mnuCopy();
  void mnuPaste();
  void mnuClear();
  void mnuSaveAs();
  void mnuPrintSelection();
  void mnuPrintAll();
  void mnuFont();
  void mnuBackColor();
  void mnuSaveAsDefault();
  void mnuDelete();
  void mnuClose();

  // Saves the memo under the answer of the save dialog: plain text for the
  // extension "txt" (any case), else rich text with ".rtf" added unless the
  // extension is "rtf".  The path written; "" when nothing was.
  std::string saveMemoAs(const std::string& answer);
  const std::string& lastSaveFolder() const { return m_lastSaveFolder; }

  // How the menu pops (at the mouse) and how a document is printed (the
  // printer dialog first); tests replace them.  Empty ones restore those.
  using MenuPopper = std::function<void(QMenu&)>;
  static void setMenuPopper(MenuPopper popper);
  using Printer = std::function<void(const QTextDocument&)>;
  static void setPrinter(Printer printer);

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  void buildMenu();

  QPointer<QTextEdit> m_memo;
  QPointer<QWidget> m_container;
  clsGrabCtrl m_grab;
  QMenu* m_menu = nullptr;
  std::string m_lastSaveFolder;
};
