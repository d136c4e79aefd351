// The script body as a code editor: its keys, the undo stack of its own,
// block indentation and comments, the automatic indentation, plain-text copy
// and paste and the shortcut menu.  The lists, the keyword help and the
// search dialog are in NodeSpecDefineFormLists.cpp.
#include <QCursor>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <algorithm>

#include "flow/NodeSpecDefineFormEditing.h"
#include "platform/Clipboard.h"
#include "platform/qt/Twips.h"
#include "commonui/ShellGui.h"

namespace se = scriptedit;
using Editing = NodeSpecDefineForm::BodyEditing;

namespace {

// Key codes and shift states as the body's handlers take them.
constexpr int kShift = 1, kCtrl = 2;
constexpr int kKeyTab = 9, kKeyEnter = 13, kKeyCtrl = 17, kKeyBrace = 221;
constexpr int kKeyOem = 186;    // any other character key
constexpr int kKeyOther = 255;  // a key that gives no character (arrows, Delete ...)
constexpr int kKeyF1 = 112, kKeyF2 = 113, kKeyF3 = 114, kKeyF5 = 116, kKeyF6 = 117, kKeyF12 = 123;

// One static popper serves every form. It is built on first use, and setMenuPopper writes through
// the returned reference.
NodeSpecDefineForm::MenuPopper& menuPopper() {
  static NodeSpecDefineForm::MenuPopper popper;
  return popper;
}

// Ctrl with one of these keys reaches the key-press handling or the text
// control; Ctrl with any other character key does nothing (the formatting
// keys of a rich text control).
bool passedOnWithCtrl(int keyCode) {
  // Q, S, V and R never get here, because KeyDown has its own cases for them. C and X pass so that
  // the text control itself copies and cuts. Ctrl with Tab, Enter or a function key is not listed
  // and is swallowed.
  switch (keyCode) {
    case 'J': case 'Z': case 'F': case 'H': case 'A': case 'C': case 'X': case 'M':
    case kKeyCtrl: case kKeyOther:
      return true;
    default:
      return false;
  }
}

// Qt's codes for letters and digits equal their upper-case ASCII values, so they are returned
// unchanged and the handlers can compare them with 'Q' or 'S'.
int keyCodeOf(const QKeyEvent& e) {
  const int k = e.key();
  // Both code ranges are contiguous: Key_F5 lies 4 above Key_F1, which gives 112 + 4 = 116, the
  // value of kKeyF5.
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return kKeyF1 + (k - Qt::Key_F1);
  if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
  switch (k) {
    case Qt::Key_Tab:
    // Qt reports Shift+Tab as a key of its own. It is folded into Tab here, and shiftOf adds the
    // Shift that tells the two apart.
    case Qt::Key_Backtab:
      return kKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter:
      return kKeyEnter;
    case Qt::Key_Shift:
      return 16;
    case Qt::Key_Control:
      return kKeyCtrl;
    case Qt::Key_Alt:
      return 18;
    case Qt::Key_Escape:
      return 27;
    case Qt::Key_BraceRight:
    // Bracket and brace share one code, so the closing brace is recognised as kKeyBrace together
    // with kShift.
    case Qt::Key_BracketRight:
      return kKeyBrace;
    default:
      // The split matters with Ctrl: passedOnWithCtrl stops kKeyOem but lets kKeyOther through, so
      // Ctrl with an arrow key still moves the caret.
      return k >= Qt::Key_Space && k <= Qt::Key_AsciiTilde ? kKeyOem : kKeyOther;
  }
}

// The states add up, and the handlers compare the sum for equality. Ctrl+Shift gives 3, which is
// not kCtrl, so it takes the branch for keys without Ctrl.
int shiftOf(const QKeyEvent& e) {
  int shift = 0;
  // "}" is the shifted brace key whatever the layout reports.
  if ((e.modifiers() & Qt::ShiftModifier) || e.key() == Qt::Key_Backtab || e.key() == Qt::Key_BraceRight)
    shift |= kShift;
  if (e.modifiers() & Qt::ControlModifier) shift |= kCtrl;
  if (e.modifiers() & Qt::AltModifier) shift |= 4;
  return shift;
}

// The character a key gives to the key-press handling: Tab, and Ctrl with a
// letter (its control code; Ctrl+A gives 97).  0 for any other key.
int keyAsciiOf(const QKeyEvent& e, int shift) {
  // Return is not given a character here, so the values 10 and 13 in the key-press handler stand
  // for Ctrl+J and Ctrl+M and never for the Return key.
  if (e.key() == Qt::Key_Tab || e.key() == Qt::Key_Backtab) return kKeyTab;
  // Letters count from 1: Ctrl+F gives 6, Ctrl+H 8, Ctrl+J 10 and Ctrl+Z 26. With Shift or Alt
  // held as well, the result is 0.
  if (shift == kCtrl && e.key() >= Qt::Key_A && e.key() <= Qt::Key_Z)
    return e.key() == Qt::Key_A ? 97 : e.key() - Qt::Key_A + 1;
  return 0;
}

// Sends the body's events to the form's handlers.
class BodyEventFilter : public QObject {
 public:
  // The form is the QObject parent, but ~BodyEditing deletes the filter first, so the reference to
  // the editing state does not outlive that state.
  BodyEventFilter(NodeSpecDefineForm& form, Editing& editing) : QObject(&form), form_(form), editing_(editing) {}

  // Returning true ends the event here; returning false lets the text control handle it too.
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
      case QEvent::KeyPress: {
        auto& e = static_cast<QKeyEvent&>(*event);
        const int shift = shiftOf(e);
        int code = keyCodeOf(e);
        // A key passes two stages. KeyDown may clear the code, which ends the event. Otherwise a
        // key with a character goes on to KeyPress, which may clear that. Whatever neither stage
        // clears reaches the text control.
        form_.m_TextBox_bodyDefine_KeyDown(code, shift);
        if (code == 0) return true;
        int ascii = keyAsciiOf(e, shift);
        if (ascii == 0) return false;
        form_.m_TextBox_bodyDefine_KeyPress(ascii);
        return ascii == 0;
      }
      case QEvent::KeyRelease: {
        auto& e = static_cast<QKeyEvent&>(*event);
        // A held key sends repeated releases. Skipping them means that holding Return indents
        // once, at the real release, and not after each repeated line break.
        if (e.isAutoRepeat()) return false;
        int code = keyCodeOf(e);
        form_.m_TextBox_bodyDefine_KeyUp(code, shiftOf(e));
        return code == 0;
      }
      case QEvent::ShortcutOverride: {
        // Ctrl keys go to the body's handlers, not to a shortcut.
        auto& e = static_cast<QKeyEvent&>(*event);
        // Accepting this event makes Qt deliver the key as an ordinary key press to the body, even
        // where a shortcut for the same keys exists.
        if (e.modifiers() & Qt::ControlModifier) e.accept();
        return false;
      }
      case QEvent::MouseButtonPress:
        // The filter sits on both the editor and its viewport, and mouse presses arrive at the
        // viewport. Consuming the right click keeps the text control from acting on it, so the
        // selection is still there for the menu's commands.
        if (watched == form_.m_TextBox_bodyDefine->viewport() &&
            static_cast<QMouseEvent*>(event)->button() == Qt::RightButton) {
          form_.m_TextBox_bodyDefine_MouseDown(2);
          return true;
        }
        return false;
      case QEvent::MouseButtonRelease:
      case QEvent::FocusIn:
        editing_.showCaretLine();
        return false;
      default:
        return false;
    }
  }

 private:
  NodeSpecDefineForm& form_;
  Editing& editing_;
};

}  // namespace

// ---------------------------------------------------------------- set-up

Editing::BodyEditing(NodeSpecDefineForm& owner) : form(owner), helpTimer(&owner), prefixTimer(&owner) {}

// Deleting a QObject also removes it from its parent's children and from the objects it filters,
// so the form does not delete it a second time.
Editing::~BodyEditing() {
  delete bodyFilter;
  delete listFilter;
}

void NodeSpecDefineForm::setUpBodyEditing() {
  // This has to come first: the timers, the filter, the menu and the lists all use the editing
  // state.
  editing = std::make_unique<BodyEditing>(*this);
  // The timers are members of the editing state, although the form is their parent. That works
  // because the form's own members are destroyed before its QWidget base deletes the remaining
  // children. The public pointers are borrowed and must not be deleted.
  TimerHelp = &editing->helpTimer;
  TimerPrefix = &editing->prefixTimer;
  TimerHelp->setSingleShot(true);
  TimerPrefix->setSingleShot(true);
  connect(TimerHelp, &QTimer::timeout, this, [this] { TimerHelp_Timer(); });
  connect(TimerPrefix, &QTimer::timeout, this, [this] { TimerPrefix_Timer(); });

  QPlainTextEdit* body = m_TextBox_bodyDefine;
  // The body has its own undo stack, so Qt's is switched off; otherwise two histories would run
  // side by side.
  body->setUndoRedoEnabled(false);
  // Qt's standard menu is suppressed because the event filter opens the form's own menu on a right
  // click.
  body->setContextMenuPolicy(Qt::NoContextMenu);
  auto* filter = new BodyEventFilter(*this, *editing);
  editing->bodyFilter = filter;
  // Key events go to the editor widget and mouse events to its viewport, so the filter is needed
  // on both.
  body->installEventFilter(filter);
  body->viewport()->installEventFilter(filter);
  connect(body, &QPlainTextEdit::textChanged, this, [this] { m_TextBox_bodyDefine_Change(); });
  editing->buildEditMenu();
  editing->setUpLists();
}

void NodeSpecDefineForm::bodyLoaded() {
  // The stack is initialised before the loaded text is recorded, so that text is the starting
  // state for later undo steps.
  editing->undo.init();
  // Measured in the body's own font (hidden editors of runs make no
  // measuring window).
  const int abc = m_TextBox_bodyDefine->fontMetrics().horizontalAdvance(QStringLiteral("ABC"));
  // The width is kept in twips, and resetTabWidth converts it back to pixels. It must be set
  // before the stops are reset below.
  editing->tabUnit = platform::pixelsToTwips(abc);
  m_TextBox_bodyDefine->setUndoRedoEnabled(false);
  resetTabWidthBySel();
  // Loading has no earlier selection, so the state recorded next gets caret 0 and length 0 as its
  // selection before the change.
  editing->keptCaret = editing->keptLength = 0;
  editing->recordUndo();
}

// ---------------------------------------------------------------- small members

bool NodeSpecDefineForm::trapUndo() const { return editing->trapUndo; }
void NodeSpecDefineForm::setTrapUndo(bool on) { editing->trapUndo = on; }
int NodeSpecDefineForm::undoDepth() const { return editing->undo.depth(); }
int16_t NodeSpecDefineForm::caretLine() const { return editing->caretLine; }
const QString& NodeSpecDefineForm::typedPrefix() const { return editing->typedPrefix; }
frmSearchText* NodeSpecDefineForm::searchDialog() const { return editing->search.data(); }
void NodeSpecDefineForm::setMenuPopper(MenuPopper popper) { menuPopper() = std::move(popper); }

int32_t NodeSpecDefineForm::getNextRowStartPos(int32_t CurPos) const {
  return se::getNextRowStartPos(editing->text(), CurPos);
}
int32_t NodeSpecDefineForm::getCurrentRowStartPos(int32_t CurPos) const {
  return se::getCurrentRowStartPos(editing->text(), CurPos);
}
int32_t NodeSpecDefineForm::getCurrentRowEndPos(int32_t CurPos) const {
  return se::getCurrentRowEndPos(editing->text(), CurPos);
}

// ---------------------------------------------------------------- the body

QString Editing::text() const { return form.m_TextBox_bodyDefine->toPlainText(); }

void Editing::selection(int& start, int& length) const {
  // Qt orders the two ends whichever way the user dragged, so the length is never negative.
  const QTextCursor c = form.m_TextBox_bodyDefine->textCursor();
  start = c.selectionStart();
  length = c.selectionEnd() - c.selectionStart();
}

void Editing::select(int start, int length) {
  // The count includes the final paragraph mark, so one less is the text length; an empty body
  // gives 0. Positions are clamped to it: in a text of 10 characters, select(8, 5) selects 8 to
  // 10. A negative length counts as 0.
  const int size = form.m_TextBox_bodyDefine->document()->characterCount() - 1;
  start = std::clamp(start, 0, size);
  QTextCursor c = form.m_TextBox_bodyDefine->textCursor();
  c.setPosition(start);
  c.setPosition(std::clamp(start + std::max(length, 0), 0, size), QTextCursor::KeepAnchor);
  form.m_TextBox_bodyDefine->setTextCursor(c);
}

// Inserting replaces the selection and leaves the caret behind the new text; with length 0 it is a
// plain insertion. The change signal fires here, so callers that want one undo state switch
// trapUndo off first.
void Editing::replaceRange(int start, int length, const QString& replacement) {
  select(start, length);
  form.m_TextBox_bodyDefine->textCursor().insertText(replacement);
}

// Remembers the selection as it is before a change. Call it before touching the text, because
// recordUndo stores these values beside the selection after the change.
void Editing::keepSelectionForUndo() { selection(keptCaret, keptLength); }

void Editing::showCaretLine() {
  caretLine = static_cast<int16_t>(form.m_TextBox_bodyDefine->textCursor().blockNumber() + 1);
  form.lblPosition->setText(QStringLiteral("行 %1").arg(caretLine));
}

// ---------------------------------------------------------------- tab stops

void NodeSpecDefineForm::resetTabWidth() {
  // Stops every "ABC" wide: the text control's stops are even.
  QPlainTextEdit* body = m_TextBox_bodyDefine;
  // A width of 0 leaves the stops as they are.
  const int unit = platform::twipsToPixels(editing->tabUnit);
  if (unit > 0) body->setTabStopDistance(unit);
}

// The stops hold for the whole text; the caret and selection stay.
void NodeSpecDefineForm::resetTabWidthBySel() { resetTabWidth(); }

// ---------------------------------------------------------------- undo

void Editing::recordUndo() {
  const QString now = text();
  // A change that leaves the text as it was (a format change) is no state.
  if (undo.depth() > 0 && undo.slot(undo.depth()).Text == now) return;
  // Two selections go into the record: the current one, after the change, and the kept one from
  // before it.
  int start = 0, length = 0;
  selection(start, length);
  undo.record(now, start, length, keptCaret, keptLength);
  showCaretLine();
}

void Editing::restore(const se::UndoElement& state) {
  // Recording is off while the whole text is replaced, or the restored state would itself be
  // recorded as a new change. The former value is put back, not simply true, so a caller that had
  // recording off keeps it off.
  const bool trap = trapUndo;
  trapUndo = false;
  QTextCursor c = form.m_TextBox_bodyDefine->textCursor();
  c.select(QTextCursor::Document);
  c.insertText(state.Text);
  select(state.SelStart, state.TextLen);
  form.resetTabWidthBySel();
  form.m_TextBox_bodyDefine->setFocus();
  trapUndo = trap;
  showCaretLine();
}

void NodeSpecDefineForm::Undo() {
  // A null state means there is nothing to restore, and the body stays untouched.
  if (const se::UndoElement* state = editing->undo.undo()) editing->restore(*state);
}

void NodeSpecDefineForm::Redo() {
  if (const se::UndoElement* state = editing->undo.redo()) editing->restore(*state);
}

void NodeSpecDefineForm::m_TextBox_bodyDefine_Change() {
  if (!editing || !editing->trapUndo) return;
  // KeyDown stores the key before the text changes, so a change that follows Ctrl+Z is recognised
  // here and not recorded.
  if (editing->lastKeyCode == 'Z' && editing->lastShift == kCtrl) return;
  editing->recordUndo();
}

// A text command: recording off while it rewrites the body, one state after.
void Editing::rewrite(int start, int length, const QString& result, bool selectResult) {
  // Turning trapUndo off silences only the change handler. The direct recordUndo call below still
  // works, so the replacement ends up as a single state.
  const bool trap = trapUndo;
  trapUndo = false;
  replaceRange(start, length, result);
  if (selectResult) select(start, static_cast<int>(result.size()));
  form.m_TextBox_bodyDefine->setFocus();
  form.resetTabWidth();
  recordUndo();
  trapUndo = trap;
}

// ---------------------------------------------------------------- indentation

void Editing::indent() {
  int start = 0, length = 0;
  selection(start, length);
  const QString all = text();
  const se::LineSpan span = se::selectedLines(all, start, length);
  const QString selected = all.mid(start, length);
  // Whole lines below the first line or over a line break; else one tab.
  if (length == 0 || (span.start == 0 && !selected.contains(u'\n') && !selected.contains(u'\r'))) {
    // This insertion goes through the change handler, which records it with the selection kept by
    // KeyDown.
    form.m_TextBox_bodyDefine->textCursor().insertText(QStringLiteral("\t"));
    return;
  }
  // The result stays selected, so pressing Tab again indents the same lines further.
  rewrite(span.start, span.end - span.start, se::indentLines(all.mid(span.start, span.end - span.start)), true);
}

void Editing::unindent() {
  int start = 0, length = 0;
  selection(start, length);
  const QString all = text();
  // The helper counts from 1 and the text from 0, so a row start of 4 becomes offset 3. The range
  // runs from there to the end of the selection, or to the caret when nothing is selected.
  const int from = se::getCurrentRowStartPos(all, start) - 1;
  const int to = start + length;
  rewrite(from, to - from, se::unindentLines(all.mid(from, to - from)), true);
}

void NodeSpecDefineForm::doReturnPositionChange() {
  // This runs on the release of Return, when the text control has already inserted the line break
  // and the caret stands on the new line.
  const int caret = m_TextBox_bodyDefine->textCursor().position();
  const QString indent = se::indentAfterReturn(editing->text(), caret);
  if (indent.isEmpty()) return;
  m_TextBox_bodyDefine->textCursor().insertText(indent);
  if (m_TextBox_bodyDefine->textCursor().position() >= editing->text().size()) resetTabWidthBySel();
}

void Editing::alignClosingBrace() {
  const int caret = form.m_TextBox_bodyDefine->textCursor().position();
  const se::BraceAlignment a = se::alignClosingBrace(text(), caret);
  // Nothing is touched when the brace needs no move, which also avoids a needless change signal.
  if (!a.apply || (a.removeCount == 0 && a.insert.isEmpty())) return;
  replaceRange(a.removeFrom, a.removeCount, a.insert);
  // The extra 1 steps over the brace. If two characters at 10 are replaced by one tab, the brace
  // stands at 11 and the caret goes to 10 + 1 + 1 = 12.
  select(a.removeFrom + static_cast<int>(a.insert.size()) + 1, 0);
}

// ---------------------------------------------------------------- comments

// The whole lines of the selection rewritten by one of the comment rewrites.
void Editing::rewriteSelectedLines(QString (*lineRewrite)(const QString&)) {
  // The menu calls this without a KeyDown, so the selection is taken afresh; it also decides which
  // lines are rewritten.
  keepSelectionForUndo();
  const QString all = text();
  const se::LineSpan span = se::selectedLines(all, keptCaret, keptLength);
  rewrite(span.start, span.end - span.start, lineRewrite(all.mid(span.start, span.end - span.start)), false);
}

void NodeSpecDefineForm::commentOut() { editing->rewriteSelectedLines(se::commentLines); }

void NodeSpecDefineForm::unCommentOut() { editing->rewriteSelectedLines(se::uncommentLines); }

// ---------------------------------------------------------------- copy and paste

void NodeSpecDefineForm::copyText() {
  QString selected = m_TextBox_bodyDefine->textCursor().selectedText();
  // Qt's selectedText marks line ends with Unicode separators instead of line feeds, so both kinds
  // are turned into CR LF for other programs.
  selected.replace(QChar::ParagraphSeparator, QStringLiteral("\r\n"));
  selected.replace(QChar::LineSeparator, QStringLiteral("\r\n"));
  Module1::setClipboardText(selected.toStdString());
}

void NodeSpecDefineForm::pasteText() {
  Editing& e = *editing;
  e.keepSelectionForUndo();
  const bool trap = e.trapUndo;
  e.trapUndo = false;
  // Only the clipboard's plain text: formatted text arrives as its text in
  // the body's font.
  QString pasted = QString::fromStdString(platform::clipboardText());
  // CR LF must go before the lone CR, or "a\r\nb" would become two line breaks. With one character
  // per break, the size of the text also matches the positions used by the selections below.
  pasted.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  pasted.replace(u'\r', u'\n');
  const int start = e.keptCaret;
  if (!pasted.isEmpty()) {
    m_TextBox_bodyDefine->textCursor().insertText(pasted);
    // The pasted text is selected while the state is recorded, so restoring that state selects it
    // again. Only afterwards does the caret move behind it.
    e.select(start, static_cast<int>(pasted.size()));
    resetTabWidth();
  }
  e.trapUndo = trap;
  e.recordUndo();
  e.select(start + static_cast<int>(pasted.size()), 0);
}

// ---------------------------------------------------------------- key handlers

void NodeSpecDefineForm::m_TextBox_bodyDefine_KeyDown(int& keyCode, int shift) {
  Editing& e = *editing;
  // Key and shift are kept for two later readers: the change handler, which looks for Ctrl+Z, and
  // KeyUp, which checks that press and release belong together.
  e.lastKeyCode = keyCode;
  e.lastShift = shift;
  e.keepSelectionForUndo();
  if (shift == kCtrl) {
    switch (keyCode) {
      case 'Q':
        m_Button_Cancel_Click();
        break;
      case 'S':
        m_Button_reflect_Click();
        break;
      case 'V':
        pasteText();
        keyCode = 0;
        return;
      case 'R':
        Redo();
        keyCode = 0;
        return;
      default:
        if (!passedOnWithCtrl(keyCode)) {
          keyCode = 0;
          return;
        }
    }
  } else {
    switch (keyCode) {
      case kKeyF5:
        m_Button_run_Click();
        break;
      case kKeyF6:
        m_Button_viewer_Click();
        break;
      case kKeyF12:
        m_Button_OK_Click();
        break;
      case kKeyF1:
        // The word is taken at once, while it is still selected; the help itself opens from the
        // timer, after this key press has been dealt with.
        e.helpWord = m_TextBox_bodyDefine->textCursor().selectedText().toStdString();
        TimerHelp->start(10);
        break;
      case kKeyF2:
        commentOut();
        keyCode = 0;
        return;
      case kKeyF3:
        unCommentOut();
        keyCode = 0;
        return;
      default:
        break;
    }
  }
  e.showCaretLine();
  // KeyPress has no shift argument, so the state is handed over here. Keys that returned earlier
  // were cleared and do not reach KeyPress.
  e.pendingShift = static_cast<int16_t>(shift);
}

void NodeSpecDefineForm::m_TextBox_bodyDefine_KeyPress(int& keyAscii) {
  Editing& e = *editing;
  const int16_t shift = e.pendingShift;
  // The state is used up by one key press, so a later call does not see a stale Ctrl.
  e.pendingShift = 0;
  if (keyAscii == kKeyTab && shift == 0) {
    e.indent();
  } else if (keyAscii == kKeyTab && shift == kShift) {
    e.unindent();
  } else if (shift != kCtrl) {
    return;
  } else if (keyAscii == 97) {
    m_TextBox_bodyDefine->selectAll();
  } else if (keyAscii == 13) {
    e.popEditMenu();
  } else if (keyAscii == 10) {
    e.showFunctionList();
  } else if (keyAscii == 6) {
    e.openSearchDialog();
  } else if (keyAscii == 8) {
    e.showColumnList();
  } else if (keyAscii == 26) {
    Undo();
  } else {
    // Ctrl+C and Ctrl+X end here with their codes 3 and 24 uncleared, and the text control carries
    // them out.
    return;
  }
  // Clearing the character keeps the text control from handling the key as well; without this, Tab
  // would indent and then also replace the selection.
  keyAscii = 0;
}

void NodeSpecDefineForm::m_TextBox_bodyDefine_KeyUp(int& keyCode, int shift) {
  Editing& e = *editing;
  e.showCaretLine();
  e.pendingShift = static_cast<int16_t>(shift);
  // A release counts only for the key last pressed here. A Return pressed in a dialog and released
  // over the body adds no indentation.
  if (keyCode != e.lastKeyCode) return;
  if (keyCode == kKeyEnter && shift == 0) {
    doReturnPositionChange();
    keyCode = 0;
  } else if (keyCode == kKeyBrace && shift == kShift) {
    // The brace was typed on the press, so it is already in the text when its line is aligned.
    e.alignClosingBrace();
    keyCode = 0;
  } else if (keyCode == kKeyTab && shift == 0) {
    resetTabWidth();
  }
}

void NodeSpecDefineForm::m_TextBox_bodyDefine_MouseDown(int button) {
  if (button == 2) editing->popEditMenu();
}

// ---------------------------------------------------------------- shortcut menu

void Editing::buildEditMenu() {
  QMenu* menu = form.mnuEdit = new QMenu(QStringLiteral("ショートカット"), &form);
  menu->setObjectName(QStringLiteral("mnuEdit"));
  auto item = [&](const char* name, const char* caption, const QKeySequence& key, auto action) {
    QAction* a = menu->addAction(QString::fromUtf8(caption));
    a->setObjectName(QString::fromUtf8(name));
    a->setShortcut(key);
    a->setShortcutContext(Qt::WidgetShortcut);  // shown only: the body's keys do the work
    QObject::connect(a, &QAction::triggered, &form, action);
  };
  // The actions run long after this function returns, so they capture copies of this pointer and
  // of the two helpers below, not references to locals.
  NodeSpecDefineForm* f = &form;
  // Stands in for Ctrl with a letter: the handler expects the shift state that KeyDown would have
  // left.
  auto keyPress = [this](int ascii) {
    pendingShift = kCtrl;
    form.m_TextBox_bodyDefine_KeyPress(ascii);
  };
  auto keyDown = [this](int code, int shift, bool movesFocus) {
    // The flag is set before the command runs; popEditMenu reads it after the menu closes and then
    // leaves the focus where the command put it.
    if (movesFocus) menuMovedFocus = true;
    form.m_TextBox_bodyDefine_KeyDown(code, shift);
  };
  item("mnuFunctionList", "関数一覧", QKeySequence(QStringLiteral("Ctrl+J")), [=] { keyPress(10); });
  item("mnuTitleList", "列名参照", QKeySequence(QStringLiteral("Ctrl+H")), [=] { keyPress(8); });
  menu->addSeparator();
  item("mnuRun", "実行", QKeySequence(Qt::Key_F5), [=] { keyDown(kKeyF5, 0, false); });
  item("mnuDispResult", "結果表示", QKeySequence(Qt::Key_F6), [=] { keyDown(kKeyF6, 0, true); });
  menu->addSeparator();
  item("mnuSearch", "検索", QKeySequence(QStringLiteral("Ctrl+F")), [=, this] {
    menuMovedFocus = true;
    keyPress(6);
  });
  item("mnuCopy", "コピー", QKeySequence(QStringLiteral("Ctrl+C")), [f] { f->copyText(); });
  item("mnuPaste", "貼付", QKeySequence(QStringLiteral("Ctrl+V")), [f] { f->pasteText(); });
  item("mnuSelectAll", "全選択", QKeySequence(QStringLiteral("Ctrl+A")), [=] { keyPress(97); });
  item("mnuUndo", "Undo", QKeySequence(QStringLiteral("Ctrl+Z")), [=] { keyPress(26); });
  // Redo is called directly because the key-press handler has no branch for it; Ctrl+R is dealt
  // with in KeyDown.
  item("mnuRedo", "Redo", QKeySequence(QStringLiteral("Ctrl+R")), [f] { f->Redo(); });
  item("mnuComment", "コメントブロック", QKeySequence(Qt::Key_F2), [f] { f->commentOut(); });
  item("mnuUnComment", "非コメントブロック", QKeySequence(Qt::Key_F3), [f] { f->unCommentOut(); });
  menu->addSeparator();
  item("mnuSave", "保存", QKeySequence(QStringLiteral("Ctrl+S")), [=] { keyDown('S', kCtrl, false); });
  item("mnuOK", "保存＆終了", QKeySequence(Qt::Key_F12), [=] { keyDown(kKeyF12, 0, true); });
  item("mnuCancel", "Cancel", QKeySequence(QStringLiteral("Ctrl+Q")), [=, this] {
    menuMovedFocus = true;
    f->m_Button_Cancel_Click();
  });
}

void Editing::popEditMenu() {
  menuMovedFocus = false;
  // A menu command may close the form, and the form can be deleted while the menu is open. The
  // guarded pointer turns null then, and no member may be used after that.
  QPointer<NodeSpecDefineForm> alive(&form);
  if (menuPopper())
    menuPopper()(*form.mnuEdit);
  else
    form.mnuEdit->exec(QCursor::pos());
  if (!alive) return;
  // An open function or column list needs the keyboard, so the body takes the focus back only when
  // neither list shows and no command moved the focus.
  const bool listShowing = !form.lstFunction->isHidden() || !form.lstTitle->isHidden();
  if (!listShowing && !menuMovedFocus) form.m_TextBox_bodyDefine->setFocus();
}
