#pragma once
// The window-free pieces of the script body's editing: line positions, the
// block indent and comment rewrites, the automatic indentation after Enter
// and after a closing brace, the undo stack of 200 states, the script
// function list's items and prefix search and the keyword help lookup.
// Texts are the body's plain text; a line break is CR, LF or CR LF.
#include <QString>
#include <QStringList>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

namespace scriptedit {

// ---- positions (1-based character indices, as the editor's members give them)

// The start of the line holding p: after the last CR or LF at or before p.
int32_t getCurrentRowStartPos(const QString& text, int32_t p);
// The last character of the line holding p (0 when p <= 0).
int32_t getCurrentRowEndPos(const QString& text, int32_t p);
// The first character of the line after p (length + 1 when there is none).
int32_t getNextRowStartPos(const QString& text, int32_t p);

// The whole lines touched by a selection (0-based start and length): the
// 0-based start of the first line and the end of the last one, its line
// break excluded.
struct LineSpan {
  int start = 0;
  int end = 0;
};
LineSpan selectedLines(const QString& text, int selStart, int selLength);

// ---- block rewrites of the text of whole lines

// A tab in front of every line.
QString indentLines(const QString& lines);
// Every line loses one leading tab, else up to four leading blanks.
QString unindentLines(const QString& lines);
// "//" in front of every line; an empty text becomes "//".
QString commentLines(const QString& lines);
// Every line loses its first "//" that only blanks and tabs precede.
QString uncommentLines(const QString& lines);

// ---- automatic indentation (caret: 0-based position)

// What Enter inserts at the caret, at the start of the new line: the
// previous line's indentation (none when it holds only blanks and tabs), and
// a tab more when that line ends with "{" (blanks and tabs after it
// allowed).
QString indentAfterReturn(const QString& text, int caret);

// How a "}" just typed before the caret is re-indented: the blanks and tabs
// [removeFrom, removeFrom + removeCount) before it are replaced by insert.
struct BraceAlignment {
  bool apply = false;
  int removeFrom = 0;
  int removeCount = 0;
  QString insert;
};
// The scan for the "{" that opens the block gives up after this many
// characters; without it the line loses its indentation.
inline constexpr int kBraceScanLimit = 3000;
BraceAlignment alignClosingBrace(const QString& text, int caret);
// The leading blanks and tabs of the line of the "{" that opens the block
// ending before position `before` (0-based, exclusive); "" when none is
// found within the scan limit.
QString findOpeningBraceIndent(const QString& text, int before);

// ---- undo

// One state of the body: caret (0-based), selection length (-1: a slot never
// used) and the whole text.
class UndoElement {
 public:
  int32_t SelStart = 0;
  int32_t TextLen = -1;
  QString Text;
};

// The body's own undo stack: 200 slots, 1-based; depth is the current state
// (0 when none).  States above the depth survive a new record.
class UndoStack {
 public:
  static constexpr int kSlots = 200;
  UndoStack() { init(); }
  void init();
  // Records the text as the new current state.  keptCaret and keptLength
  // (the caret and selection when the edit began) become the previous
  // state's, so that undoing returns the caret to where the edit began.
  // Nothing when there is no state yet and the text is empty.
  void record(const QString& text, int caret, int selLength, int keptCaret, int keptLength);
  // The state to restore, or nullptr when there is none.
  const UndoElement* undo();
  const UndoElement* redo();
  int depth() const { return depth_; }
  const UndoElement& slot(int n) const { return slots_[static_cast<size_t>(n - 1)]; }

 private:
  std::deque<UndoElement> slots_;
  int16_t depth_ = 0;
};

// ---- the script function list

struct ScriptFunction {
  std::string helpKey;
  std::string text;  // inserted into the body
  std::string description;
};
// The item shown for a function: two blanks, the text, two blanks and the
// description.
QString functionListItem(const ScriptFunction& f);
// The row after `current` (then from the top up to it) whose trimmed text
// begins with prefix; -1 when none.
int findPrefixItem(const QStringList& items, int current, const QString& prefix);

// ---- the column list

// "  title(owner)".
QString columnListItem(const std::string& title, const std::string& owner);
// The titles enclosed in double quotes and joined by commas.
QString quotedColumnList(const std::vector<std::string>& titles);

// ---- keyword help

inline constexpr int kDefaultHelpContext = 2012;
// The help context of a word from the help-ID table's text (comma-separated
// records of four fields, quoted fields allowed, a header first): the record
// whose third field is "CONST_SCRIPT_" + word + "HLP" gives its fourth;
// any other word gives 2012.
int keywordHelpContext(const std::string& tableText, const std::string& word);

}  // namespace scriptedit
