/*
 * Computes the text edits of a script editor without touching a widget: callers pass in the text
 * and positions and get back new text, a span or a replacement to apply. The row functions count
 * characters from 1 while carets and spans count from 0, so a caret passed as a row position names
 * the character before it, and results are reduced by 1. Block rewrites share one line splitter;
 * only UndoStack keeps state.
 */
#include "flow/ScriptBodyEditing.h"

#include <algorithm>
#include <charconv>

#include "platform/CsvText.h"

namespace scriptedit {
namespace {

bool isBreak(QChar c) { return c == u'\r' || c == u'\n'; }
bool isBlank(QChar c) { return c == u' ' || c == u'\t'; }

// The text cut into lines, each with its own line break ("" for the last).
struct Line {
  QString body;
  QString eol;
};

// A text ending in a break yields a final empty line, and an empty text yields one empty line:
// "a\r\nb" gives "a" with CR LF and "b" with no break.
std::vector<Line> splitKeepingBreaks(const QString& text) {
  std::vector<Line> lines;
  int from = 0;
  for (int i = 0; i < text.size(); ++i) {
    if (!isBreak(text[i])) continue;
    const int len = text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n' ? 2 : 1;
    lines.push_back({text.mid(from, i - from), text.mid(i, len)});
    // Steps over the LF of a CR LF pair, which would otherwise count as a further empty line.
    i += len - 1;
    from = i + 1;
  }
  lines.push_back({text.mid(from), QString()});
  return lines;
}

template <typename Rewrite>
QString rewriteLines(const QString& text, Rewrite rewrite) {
  QString out;
  for (const Line& line : splitKeepingBreaks(text)) out += rewrite(line.body) + line.eol;
  return out;
}

int leadingBlanks(const QString& text, int from, int to) {
  int i = from;
  while (i < to && isBlank(text[i])) ++i;
  return i - from;
}

}  // namespace

// ---------------------------------------------------------------- positions

int32_t getCurrentRowStartPos(const QString& text, int32_t p) {
  // Walks back to the nearest break: in "ab\ncd" position 4 finds the LF at 3 and returns 4. If p
  // is itself a break, the line after it is meant.
  for (int32_t q = std::min<int32_t>(p, static_cast<int32_t>(text.size())); q >= 1; --q)
    if (isBreak(text[q - 1])) return q + 1;
  return 1;
}

int32_t getCurrentRowEndPos(const QString& text, int32_t p) {
  if (p <= 0) return 0;
  const auto len = static_cast<int32_t>(text.size());
  for (int32_t q = p; q <= len; ++q)
    if (isBreak(text[q - 1])) return q - 1;
  return len;
}

int32_t getNextRowStartPos(const QString& text, int32_t p) {
  const auto len = static_cast<int32_t>(text.size());
  for (int32_t q = std::max(p + 1, 1); q <= len; ++q) {
    if (text[q - 1] == u'\n') return q + 1;
    // In "a\r\nb" with p = 0 the CR is found at 2 and the result is 4, past both break characters.
    if (text[q - 1] == u'\r') return q < len && text[q] == u'\n' ? q + 2 : q + 1;
  }
  return len + 1;
}

LineSpan selectedLines(const QString& text, int selStart, int selLength) {
  LineSpan span;
  span.start = getCurrentRowStartPos(text, selStart) - 1;
  // The line of the last selected character, or of the caret.
  const int last = selLength > 0 ? selStart + selLength : selStart + 1;
  // A selection ending right after a break does not take in the next line: "ab\ncd" with start 0
  // and length 3 looks at character 3, the LF, and ends at 2.
  span.end = std::max(span.start, static_cast<int>(getCurrentRowEndPos(text, last)));
  return span;
}

// ---------------------------------------------------------------- block rewrites

QString indentLines(const QString& lines) {
  return rewriteLines(lines, [](const QString& line) { return u'\t' + line; });
}

QString unindentLines(const QString& lines) {
  return rewriteLines(lines, [](const QString& line) {
    // A single tab is enough; blanks in front of a tab go and the tab stays.
    if (line.startsWith(u'\t')) return line.mid(1);
    int n = 0;
    while (n < 4 && n < line.size() && line[n] == u' ') ++n;
    return line.mid(n);
  });
}

QString commentLines(const QString& lines) {
  if (lines.isEmpty()) return QStringLiteral("//");
  return rewriteLines(lines, [](const QString& line) { return QStringLiteral("//") + line; });
}

QString uncommentLines(const QString& lines) {
  return rewriteLines(lines, [](const QString& line) {
    const int n = leadingBlanks(line, 0, static_cast<int>(line.size()));
    if (line.mid(n, 2) != QStringLiteral("//")) return line;
    return line.left(n) + line.mid(n + 2);
  });
}

// ---------------------------------------------------------------- indentation

QString indentAfterReturn(const QString& text, int caret) {
  if (caret < 1 || caret > text.size() || !isBreak(text[caret - 1])) return {};
  // The previous line: from its start up to the break before the caret.
  int end = caret - 1;
  // Moves end onto the CR of a CR LF, so the CR is not taken for the line's last character and a
  // "{" before it is still seen.
  if (text[end] == u'\n' && end > 0 && text[end - 1] == u'\r') --end;
  const int start = getCurrentRowStartPos(text, end) - 1;
  int last = end - 1;
  while (last >= start && isBlank(text[last])) --last;
  if (last < start) return {};  // blanks and tabs only: no indentation
  QString indent = text.mid(start, leadingBlanks(text, start, end));
  if (text[last] == u'{') indent += u'\t';
  return indent;
}

QString findOpeningBraceIndent(const QString& text, int before) {
  // Counts the "}" passed on the way back; each needs its own "{" before an unmatched one can be
  // the opener.
  int open = 0;
  const int stop = std::max(0, before - kBraceScanLimit);
  for (int i = std::min(before, static_cast<int>(text.size())) - 1; i >= stop; --i) {
    if (text[i] == u'}') {
      ++open;
    } else if (text[i] == u'{') {
      if (open == 0) {
        const int start = getCurrentRowStartPos(text, i) - 1;
        return text.mid(start, leadingBlanks(text, start, static_cast<int>(text.size())));
      }
      --open;
    }
  }
  return {};
}

BraceAlignment alignClosingBrace(const QString& text, int caret) {
  BraceAlignment a;
  if (caret <= 2 || caret > text.size() || text[caret - 1] != u'}') return a;
  const int brace = caret - 1;
  const int start = getCurrentRowStartPos(text, brace) - 1;
  if (leadingBlanks(text, start, brace) != brace - start) return a;  // other text before it
  a.apply = true;
  a.removeFrom = start;
  a.removeCount = brace - start;
  // Searching from the line's start leaves the typed brace out of the count. For "{\n\t}" the tab
  // is removed and the empty indentation of the first line inserted.
  a.insert = findOpeningBraceIndent(text, start);
  return a;
}

// ---------------------------------------------------------------- undo

void UndoStack::init() {
  slots_.assign(kSlots, UndoElement{});
  depth_ = 0;
}

void UndoStack::record(const QString& text, int caret, int selLength, int keptCaret, int keptLength) {
  if (depth_ == 0 && text.isEmpty()) return;
  ++depth_;
  // At 200 states the oldest is dropped and an empty slot appended, so the deque keeps its size
  // and the former top moves to index 198, where it is updated as the previous state.
  if (depth_ > kSlots) {
    slots_.pop_front();
    slots_.emplace_back();
    depth_ = kSlots;
  }
  if (depth_ > 1) {
    UndoElement& previous = slots_[static_cast<size_t>(depth_ - 2)];
    previous.SelStart = keptCaret;
    previous.TextLen = keptLength;
  }
  UndoElement& current = slots_[static_cast<size_t>(depth_ - 1)];
  current.SelStart = caret;
  current.TextLen = selLength;
  current.Text = text;
}

const UndoElement* UndoStack::undo() {
  // State 1 has nothing before it and stays current. The returned pointer refers into the stack's
  // own slot, so use it before the next record or init.
  if (depth_ <= 1) return nullptr;
  --depth_;
  return &slots_[static_cast<size_t>(depth_ - 1)];
}

const UndoElement* UndoStack::redo() {
  // slots_[depth_] is the state after the current one. The limit is tested first, as index 200
  // would be out of range.
  if (depth_ + 1 > kSlots || slots_[static_cast<size_t>(depth_)].TextLen < 0) return nullptr;
  ++depth_;
  return &slots_[static_cast<size_t>(depth_ - 1)];
}

// ---------------------------------------------------------------- lists

QString functionListItem(const ScriptFunction& f) {
  return QStringLiteral("  ") + QString::fromStdString(f.text) + QStringLiteral("  ") +
         QString::fromStdString(f.description);
}

int findPrefixItem(const QStringList& items, int current, const QString& prefix) {
  const int n = static_cast<int>(items.size());
  if (n == 0) return -1;
  const int from = current < 0 ? 0 : current + 1;
  for (int k = 0; k < n; ++k) {
    // Wraps round and tries the current row last: three items with current 1 are visited as 2, 0,
    // 1.
    const int i = (from + k) % n;
    if (items[i].trimmed().startsWith(prefix)) return i;
  }
  return -1;
}

QString columnListItem(const std::string& title, const std::string& owner) {
  return QString::fromStdString("  " + title + "(" + owner + ")");
}

QString quotedColumnList(const std::vector<std::string>& titles) {
  QStringList quoted;
  for (const auto& t : titles) quoted << u'"' + QString::fromStdString(t) + u'"';
  return quoted.join(u',');
}

// ---------------------------------------------------------------- help

int keywordHelpContext(const std::string& tableText, const std::string& word) {
  const std::string key = "CONST_SCRIPT_" + QString::fromStdString(word).trimmed().toStdString() + "HLP";
  const platform::CsvText csv = platform::readCsvText(tableText);
  for (size_t r = 1; r < csv.records.size(); ++r) {
    const auto& f = csv.records[r].fields;
    if (f.size() < 4 || QString::fromStdString(f[2]).trimmed().toStdString() != key) continue;
    const std::string number = QString::fromStdString(f[3]).trimmed().toStdString();
    int context = 0;
    const auto [end, ec] = std::from_chars(number.data(), number.data() + number.size(), context);
    // The whole field must be a number; "12a" gives the default. The first record with the key
    // decides, even if its number is unusable.
    return ec == std::errc() && end == number.data() + number.size() ? context : kDefaultHelpContext;
  }
  return kDefaultHelpContext;
}

}  // namespace scriptedit
