#pragma once
// Search and replace in script text, without windows: the script editor
// searches its one body, the script search dialog the bodies of several
// nodes shown one at a time.  Matching is an exact, case-sensitive substring
// match; an empty search text matches nothing.  Positions count UTF-16 units
// from 0, as the text controls do.
#include <functional>
#include <string>

namespace scripttextsearch {

// A text with its selection (the caret is the selection's start).
class TextView {
 public:
  virtual ~TextView() = default;
  virtual std::u16string text() const = 0;
  virtual int selStart() const = 0;
  virtual int selLength() const = 0;
  // Selects the range and focuses the text.
  virtual void select(int start, int length) = 0;
  // Replaces the selected text; the caret goes to the end of the new text.
  virtual void replaceSelection(const std::u16string& text) = 0;
};

// Several texts of which one is shown (1-based; 0 when none is).
class TextSet {
 public:
  virtual ~TextSet() = default;
  virtual int count() const = 0;
  virtual int shown() const = 0;
  // Shows text idx with the caret at its start.
  virtual void show(int idx) = 0;
  virtual TextView& view() = 0;
};

// Where a search of the shown text begins: one past the caret when the caret
// is past the start or text is selected, else the start.
int searchStart(const TextView& view);

// Selects the first match at or after `from`; false when there is none.
bool selectNext(TextView& view, const std::u16string& sText, int from);

// ---- over several texts
// The shown text from its search start, then every later text, then every
// earlier one, each from its start; without a match the first text is shown
// again.
bool searchNext(TextSet& set, const std::u16string& sText);
// Replaces the selection when it is sText, then searches on right after it.
bool replaceNext(TextSet& set, const std::u16string& sText, const std::u16string& rpsText);
// Replaces every match there was when the call began: the shown text from
// its search start on, the later texts, the earlier ones and last the shown
// text before the first replacement.  True when anything was replaced.
bool replaceAll(TextSet& set, const std::u16string& sText, const std::u16string& rpsText);

// ---- in one text
// Asked once when the search reaches the end without having begun at the
// start: true searches again from the start.
using AskFromStart = std::function<bool()>;
bool searchNext(TextView& view, const std::u16string& sText, const AskFromStart& ask);
bool replaceNext(TextView& view, const std::u16string& sText, const std::u16string& rpsText,
                 const AskFromStart& ask);
// As replaceAll over several texts, with the question asked at most once
// before going back to the start.
bool replaceAll(TextView& view, const std::u16string& sText, const std::u16string& rpsText,
                const AskFromStart& ask);

}  // namespace scripttextsearch
