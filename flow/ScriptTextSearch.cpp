#include "flow/ScriptTextSearch.h"

namespace scripttextsearch {

namespace {

int size(const std::u16string& s) { return static_cast<int>(s.size()); }

// Replaces the selection when it is sText; the position right after the
// replacement, or -1 when the selection is something else.
int replaceSelected(TextView& view, const std::u16string& sText, const std::u16string& rpsText) {
  if (sText.empty() || view.selLength() != size(sText)) return -1;
  const int start = view.selStart();
  const std::u16string text = view.text();
  if (start < 0 || start + size(sText) > size(text) || text.compare(start, sText.size(), sText) != 0) return -1;
  view.replaceSelection(rpsText);
  return start + size(rpsText);
}

// Replaces every match from `from` on that ends at or before `end` (-1: no
// bound), each search going on right after the last replacement, so a
// replacement is never searched again.  Gives the number replaced; firstAt,
// when given, takes the position of the first.
int replaceRange(TextView& view, const std::u16string& sText, const std::u16string& rpsText, int from, int end,
                 int* firstAt) {
  std::u16string text = view.text();
  int replaced = 0;
  while (from <= size(text)) {
    const size_t found = text.find(sText, static_cast<size_t>(from));
    if (found == std::u16string::npos) break;
    const int at = static_cast<int>(found);
    if (end >= 0 && at + size(sText) > end) break;
    view.select(at, size(sText));
    view.replaceSelection(rpsText);
    text.replace(found, sText.size(), rpsText);
    if (replaced++ == 0 && firstAt) *firstAt = at;
    from = at + size(rpsText);
    if (end >= 0) end += size(rpsText) - size(sText);
  }
  return replaced;
}

// The first part of a replace-all: the selected match, when there is one,
// then every match from the search start to the end of the text.  from
// takes where the search began, firstAt the first replacement (-1: none).
int replaceFromCaret(TextView& view, const std::u16string& sText, const std::u16string& rpsText, int& firstAt,
                     int& from) {
  int replaced = 0;
  from = replaceSelected(view, sText, rpsText);
  if (from >= 0) {
    firstAt = from - size(rpsText);
    ++replaced;
  } else {
    from = searchStart(view);
  }
  return replaced + replaceRange(view, sText, rpsText, from, -1, firstAt < 0 ? &firstAt : nullptr);
}

bool searchSetFrom(TextSet& set, const std::u16string& sText, int from) {
  const int start = set.shown();
  if (start <= 0 || sText.empty()) return false;
  if (selectNext(set.view(), sText, from)) return true;
  const int n = set.count();
  for (int k = 1; k < n; ++k) {
    set.show((start - 1 + k) % n + 1);
    if (selectNext(set.view(), sText, 0)) return true;
  }
  set.show(start);
  return false;
}

bool searchOneFrom(TextView& view, const std::u16string& sText, int from, const AskFromStart& ask) {
  if (sText.empty()) return false;
  if (selectNext(view, sText, from)) return true;
  if (from <= 0 || !ask || !ask()) return false;
  return selectNext(view, sText, 0);
}

}  // namespace

int searchStart(const TextView& view) {
  return view.selStart() > 0 || view.selLength() > 0 ? view.selStart() + 1 : 0;
}

bool selectNext(TextView& view, const std::u16string& sText, int from) {
  if (sText.empty()) return false;
  const std::u16string text = view.text();
  if (from < 0) from = 0;
  if (from > size(text)) return false;
  const size_t found = text.find(sText, static_cast<size_t>(from));
  if (found == std::u16string::npos) return false;
  view.select(static_cast<int>(found), size(sText));
  return true;
}

// ---------------------------------------------------------------- several texts

bool searchNext(TextSet& set, const std::u16string& sText) {
  if (set.shown() <= 0) return false;
  return searchSetFrom(set, sText, searchStart(set.view()));
}

bool replaceNext(TextSet& set, const std::u16string& sText, const std::u16string& rpsText) {
  if (set.shown() <= 0 || sText.empty()) return false;
  int from = replaceSelected(set.view(), sText, rpsText);
  if (from < 0) from = searchStart(set.view());
  return searchSetFrom(set, sText, from);
}

bool replaceAll(TextSet& set, const std::u16string& sText, const std::u16string& rpsText) {
  const int start = set.shown();
  if (start <= 0 || sText.empty()) return false;
  const int n = set.count();
  int firstAt = -1, from = 0;
  int replaced = replaceFromCaret(set.view(), sText, rpsText, firstAt, from);
  for (int k = 1; k < n; ++k) {
    set.show((start - 1 + k) % n + 1);
    replaced += replaceRange(set.view(), sText, rpsText, 0, -1, nullptr);
  }
  if (n > 1) set.show(start);
  // Back at the first text: only what lies before its first replacement.
  replaced += replaceRange(set.view(), sText, rpsText, 0, firstAt, nullptr);
  return replaced > 0;
}

// ---------------------------------------------------------------- one text

bool searchNext(TextView& view, const std::u16string& sText, const AskFromStart& ask) {
  return searchOneFrom(view, sText, searchStart(view), ask);
}

bool replaceNext(TextView& view, const std::u16string& sText, const std::u16string& rpsText,
                 const AskFromStart& ask) {
  if (sText.empty()) return false;
  int from = replaceSelected(view, sText, rpsText);
  if (from < 0) from = searchStart(view);
  return searchOneFrom(view, sText, from, ask);
}

bool replaceAll(TextView& view, const std::u16string& sText, const std::u16string& rpsText,
                const AskFromStart& ask) {
  if (sText.empty()) return false;
  int firstAt = -1, from = 0;
  int replaced = replaceFromCaret(view, sText, rpsText, firstAt, from);
  if (from > 0 && ask && ask()) replaced += replaceRange(view, sText, rpsText, 0, firstAt, nullptr);
  return replaced > 0;
}

}  // namespace scripttextsearch
