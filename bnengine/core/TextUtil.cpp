/*
 * Number formatting, splitting, trimming and index enumeration as free functions that share no
 * state. The two splitting functions keep empty pieces, so callers can compare cell counts, and
 * splitCsv relies on trim for its unquoted cells. Formatting of doubles goes through
 * appendDoubleText, which adds to a text the caller already holds.
 */
#include "bnengine/core/TextUtil.h"


#include "platform/RealText.h"

namespace bn {

std::string intToString(int value, int minDigits) {
  // Work in 64 bits so that the most negative value keeps its digits.
  long long v = value;
  bool negative = v < 0;
  std::string digits = std::to_string(negative ? -v : v);
  if (static_cast<int>(digits.size()) < minDigits)
    digits.insert(0, static_cast<std::size_t>(minDigits) - digits.size(), '0');
  // The padding counts digits alone: -5 with minDigits 3 gives "-005", four characters.
  return negative ? "-" + digits : digits;
}

std::string doubleToString(double value) {
  std::string out;
  appendDoubleText(out, value);
  return out;
}

void appendDoubleText(std::string& out, double value) { platform::appendPrintfRealText(out, value, 'g', 15); }

bool isBlank(std::string_view text) {
  return text.find_first_not_of(" \t") == std::string_view::npos;
}

std::string join(std::string_view separator, const std::vector<std::string>& texts) {
  std::string out;
  for (std::size_t i = 0; i < texts.size(); ++i) {
    if (i) out += separator;
    out += texts[i];
  }
  return out;
}

std::vector<std::string> split(std::string_view delimiter, std::string_view text) {
  std::vector<std::string> pieces;
  // An empty delimiter would match at pos again and again without advancing, so the text is
  // returned whole.
  if (text.empty() || delimiter.empty()) {
    if (!text.empty()) pieces.emplace_back(text);
    return pieces;
  }
  std::size_t pos = 0;
  for (;;) {
    std::size_t hit = text.find(delimiter, pos);
    // What follows the last delimiter is a piece even when empty: "a,,b," split at "," gives "a",
    // "", "b", "".
    if (hit == std::string_view::npos) {
      pieces.emplace_back(text.substr(pos));
      return pieces;
    }
    pieces.emplace_back(text.substr(pos, hit - pos));
    pos = hit + delimiter.size();
  }
}

std::vector<std::string> splitCsv(std::string_view line) {
  std::vector<std::string> cells;
  if (line.empty()) return cells;
  std::size_t p = 0;
  const std::size_t n = line.size();
  for (;;) {
    while (p < n && (line[p] == ' ' || line[p] == '\t')) ++p;
    std::string cell;
    bool endedAtComma;
    if (p < n && line[p] == '"') {
      std::size_t i = p + 1;
      bool closed = false;
      while (i < n) {
        if (line[i] == '"') {
          if (i + 1 < n && line[i + 1] == '"') {
            cell += '"';
            i += 2;
            continue;
          }
          ++i;
          closed = true;
          break;
        }
        cell += line[i++];
      }
      // Text between the closing quote and the next comma is kept untrimmed; an unclosed quote
      // takes the rest of the line, commas included.
      std::size_t comma = closed ? line.find(',', i) : std::string_view::npos;
      if (closed) cell += line.substr(i, comma == std::string_view::npos ? n - i : comma - i);
      endedAtComma = comma != std::string_view::npos;
      p = endedAtComma ? comma + 1 : n;
    } else {
      std::size_t comma = line.find(',', p);
      std::size_t end = comma == std::string_view::npos ? n : comma;
      cell = trim(line.substr(p, end - p));
      endedAtComma = comma != std::string_view::npos;
      p = endedAtComma ? comma + 1 : n;
    }
    cells.push_back(std::move(cell));
    // A comma at the end starts one more cell, so "a," gives two cells, the second empty.
    if (!endedAtComma) return cells;
  }
}

std::string trim(std::string_view text) {
  constexpr std::string_view skip = " \t\"";
  std::size_t first = text.find_first_not_of(skip);
  if (first == std::string_view::npos) return {};
  std::size_t last = text.find_last_not_of(skip);
  std::size_t q1 = text.find('"');
  std::size_t q2 = text.rfind('"');
  // Blanks just inside an opening quote stay, because the start moves to right after the quote.
  std::size_t start = (q1 != std::string_view::npos && q1 < first) ? q1 + 1 : first;
  std::size_t end = (q2 != std::string_view::npos && q2 < last) ? q2 - 1 : last;
  // With only an opening quote at position 0, q2 - 1 wraps to npos and everything from start is
  // returned.
  if (end == std::string_view::npos || end < start) return std::string(text.substr(start));
  return std::string(text.substr(start, end - start + 1));
}

std::string replaceAll(std::string_view text, std::string_view from, std::string_view to) {
  std::string out(text);
  // An empty `from` would be found at every position and the loop would not end.
  if (from.empty()) return out;
  std::size_t pos = 0;
  while ((pos = out.find(from, pos)) != std::string::npos) {
    out.replace(pos, from.size(), to);
    pos += to.size();
  }
  return out;
}

std::vector<std::vector<int>> enumerateCombinations(const std::vector<int>& sizes) {
  std::vector<int> used;
  // Sizes {2, 0, 3} are cut to {2} and give (0), (1). With no usable size the result is one empty
  // list, not none.
  for (int s : sizes) {
    if (s <= 0) break;
    used.push_back(s);
  }
  std::vector<std::vector<int>> out;
  std::vector<int> index(used.size(), 0);
  for (;;) {
    out.push_back(index);
    std::size_t k = used.size();
    while (k > 0) {
      --k;
      // Counts like an odometer: a position that reaches its size returns to 0 and carries left; a
      // carry out of position 0 ends the enumeration.
      if (++index[k] < used[k]) break;
      index[k] = 0;
      if (k == 0) return out;
    }
    if (used.empty()) return out;
  }
}

}  // namespace bn
