/*
 * Turns imported cells and headers into forms a data sheet can keep, decides which number texts a
 * number column would not give back, and gathers what was changed for the message window. Names
 * are reported while importNames settles them; changes to cells come in through noteText and note.
 * All reports end in one map keyed by column and kind, which lines() walks to build the Japanese
 * messages, taking the columns' final names from its caller.
 */
#include "platform/ImportNotes.h"

#include <charconv>
#include <cstdio>
#include <optional>
#include <cmath>
#include <unordered_map>
#include <unordered_set>

#include "platform/CsvText.h"
#include "platform/TextConvert.h"

namespace platform {

// Working byte by byte holds for UTF-8, since no byte of a multi-byte character equals a comma, a
// line end or NUL. "a,b\nc" becomes "a，bc".
std::string storableText(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (char c : cell) {
    if (c == ',') out += "，";
    else if (c != '\n' && c != '\r' && c != '\0') out += c;
  }
  return out;
}

bool notFiniteText(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  // One sign at most is taken off, so "-inf" counts and "--inf" does not.
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  std::string lower(t);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower == "nan" || lower == "inf" || lower == "infinity";
}

std::string importBaseName(const std::string& header, size_t column) {
  std::string name = storableText(header);
  // Emptiness is tested after cleaning, so a header of nothing but line breaks also gets its
  // position: index 2 gives "A3".
  return name.empty() ? "A" + std::to_string(column + 1) : name;
}

std::vector<std::string> importNames(const std::vector<std::string>& header, ImportNotes* notes) {
  std::vector<std::string> names;
  names.reserve(header.size());
  std::unordered_set<std::string> taken;
  taken.reserve(header.size() * 2);
  // Per name met before, the suffix to try next: the numbers below it are
  // taken already, and a name once taken stays taken, so the first free
  // suffix is found without trying the same one twice.
  std::unordered_map<std::string, size_t> nextSuffix;
  for (size_t c = 0; c < header.size(); ++c) {
    std::string name = importBaseName(header[c], c);
    const bool repeated = taken.count(name) > 0;
    if (repeated) {
      // n refers to the stored suffix, so the loop and the increment below both move it on. For
      // the header a, a_2, a, a the third column finds a_2 taken and becomes a_3, leaving 4
      // stored; the fourth becomes a_4 at the first try.
      size_t& n = nextSuffix.try_emplace(name, 2).first->second;
      while (taken.count(name + "_" + std::to_string(n))) ++n;
      name += "_" + std::to_string(n++);
    }
    // A later column's own name may be one given here: it is met as taken.
    taken.insert(name);
    // Has to come before the move below, which gives the name's text away.
    if (notes) notes->noteName(c, header[c], name, repeated);
    names.push_back(std::move(name));
  }
  return names;
}

void ImportNotes::noteText(size_t column, size_t place, std::string_view cell, const CsvReader* source) {
  // A quick way out for a cell with none of these bytes. \xEF is the first byte of U+FFFD in
  // UTF-8, and the length 5 is given because the NUL would otherwise end the literal.
  if (cell.find_first_of(std::string_view(",\r\n\0\xEF", 5)) == std::string_view::npos) return;
  if (cell.find(',') != std::string_view::npos) note(column, Comma, place, cell);
  if (cell.find_first_of("\r\n") != std::string_view::npos) note(column, LineBreak, place, cell);
  if (cell.find('\0') != std::string_view::npos) note(column, NulDropped, place, cell);
  if (source && source->standIns() && cell.find(kUndecodable) != std::string_view::npos)
    note(column, source->cp932() ? Undecodable : UndecodableUtf8, place, cell);
}

namespace {
// 2^53 = 9007199254740992 (16 digits): every whole number up to it is a
// double exactly.
constexpr int64_t kExactWhole = int64_t{1} << 53;
constexpr std::string_view kExactWholeText = "9007199254740992";
}  // namespace

bool numberNeedsText(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  size_t i = t.size() > 0 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  const size_t digits = t.size() - i;
  // An empty or blank text and a lone sign are no numbers, so they do not force a column to text.
  if (digits == 0) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  if (digits > 1 && t[i] == '0') return true;  // "007", "-010"; "0" is fine
  // Without a leading zero, more digits mean a larger number, and texts of equal length compare in
  // numeric order: "9007199254740992" gives false, "9007199254740993" true. Nothing is converted,
  // so no length of text can overflow.
  if (digits != kExactWholeText.size()) return digits > kExactWholeText.size();
  return t.substr(i) > kExactWholeText;
}

bool numberNeedsText(int64_t value) { return value > kExactWhole || value < -kExactWhole; }

bool wholeTextLosesDigits(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.remove_prefix(1);
  if (t.empty() || t.find_first_not_of("0123456789") != std::string_view::npos) return false;
  while (t.size() > 1 && t[0] == '0') t.remove_prefix(1);
  // The sign and leading zeros are gone by now, as the printed digits compared below have neither.
  // Up to 2^53 nothing is lost. Beyond it some numbers still survive: "9007199254740994" is a
  // double, "9007199254740993" is not.
  if (t.size() < kExactWholeText.size() || (t.size() == kExactWholeText.size() && t <= kExactWholeText)) return false;
  const std::optional<double> v = parseNumber(t);
  if (!v) return true;  // beyond every double
  // A whole double's decimal digits, printed exactly.
  char digits[400];
  const int n = std::snprintf(digits, sizeof digits, "%.0f", *v);
  return n <= 0 || std::string_view(digits, static_cast<size_t>(n)) != t;
}

namespace {

// A value as a message shows it: a line break would break the message's
// line and a NUL byte would end it, so they show as "↵" and "␀".
std::string shown(std::string_view value) {
  std::string out;
  const std::string_view e = value.substr(0, 200);
  for (size_t i = 0; i < e.size(); ++i) {
    // The CR is skipped and the LF after it gives the mark.
    if (e[i] == '\r' && i + 1 < e.size() && e[i + 1] == '\n') continue;  // CR LF is one break
    if (e[i] == '\n' || e[i] == '\r') out += "↵";
    else if (e[i] == '\0') out += "␀";
    else out += e[i];
  }
  return out;
}

}  // namespace

void ImportNotes::note(size_t column, Kind kind, size_t place, std::string_view example) {
  // The lookup makes an empty note when there is none, so a count of 0 marks the first call; later
  // calls raise the count and leave place and example alone.
  Note& n = notes_[{column, kind}];
  if (n.count++ == 0) {
    n.first = place;
    n.example = shown(example);
  }
}

void ImportNotes::noteName(size_t column, const std::string& before, const std::string& after, bool repeated) {
  if (before == after) return;
  if (repeated) {
    // The note sits at the column of the first repeat. For a, a, a that is index 1, with count 2
    // and last "a_3"; lines() finds "a_2", the first repeat's name, in the names it is given.
    const size_t first = repeats_.try_emplace(before, column).first->second;
    Note& n = notes_[{first, NameRepeated}];
    if (n.count++ == 0) n.example = shown(before);
    n.last = after;
    return;
  }
  Note& n = notes_[{column, NameCleaned}];
  // Set, not counted up: a column has one name, so noting it again replaces the note.
  n.count = 1;
  n.example = shown(before);
}

size_t ImportNotes::count(size_t column, Kind kind) const {
  auto it = notes_.find({column, kind});
  return it == notes_.end() ? 0 : it->second.count;
}

bool realMayBeRounded(double value) {
  // A whole number below 1e15 has at most 15 digits and passes the rounding unchanged. NaN and the
  // infinities have no digits to lose.
  return std::isfinite(value) && (value != std::trunc(value) || std::fabs(value) >= 1e15);
}

std::vector<std::string> ImportNotes::lines(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  // The map sorts by column, then by the number of the kind, so the order of the Kind enum is also
  // the order of a column's messages.
  for (const auto& [key, n] : notes_) {
    const auto [column, kind] = key;
    // A column beyond the given names is called by its position, from 1.
    const std::string name = column < names.size() ? names[column] : std::to_string(column + 1);
    // A single repeat has no range of names to show, so it reads like a cleaned name.
    if (kind == NameCleaned || (kind == NameRepeated && n.count == 1)) {
      out.push_back(source_ + "：列名「" + n.example + "」を「" + name + "」として取り込みました。");
      continue;
    }
    if (kind == NameRepeated) {
      out.push_back(source_ + "：列名「" + n.example + "」の重複する" + std::to_string(n.count) + "列を「" + name +
                    "」～「" + n.last + "」として取り込みました。");
      continue;
    }
    std::string s = source_ + "の" + std::to_string(n.first) + "行目";
    // The first place is named already, so a count of 3 reads as "ほか2か所".
    if (n.count > 1) s += "ほか" + std::to_string(n.count - 1) + "か所";
    s += "：";
    switch (kind) {
      case KeptAsText: s += "数として正確に保てない値があるため、列全体を文字列として取り込みました"; break;
      case NotFiniteAsText:
        s += "数の列に無限大または非数（nan、inf）の値があるため、列全体を文字列として取り込みました";
        break;
      case NulDropped: s += "値の中のNUL文字（コード0）を取り除いて取り込みました"; break;
      case Undecodable: s += "CP932(Shift_JIS)の文字として読めないバイトを「\xEF\xBF\xBD」にして取り込みました"; break;
      case UndecodableUtf8: s += "UTF-8の文字として読めないバイトを「\xEF\xBF\xBD」にして取り込みました"; break;
      case Comma: s += "値の中のカンマ（,）を全角の「，」にして取り込みました"; break;
      case LineBreak: s += "値の中の改行を取り除いて取り込みました"; break;
      case EmptyAsMissing: s += "空の値を欠損値「" + n.example + "」として取り込みました"; break;
      case NullAsMissing: s += "NULLを欠損値「" + n.example + "」として取り込みました"; break;
      case NotANumberAsMissing: s += "列の型の数として読めない値を欠損値として補完しました"; break;
      case NoNumberAsZero: s += "数を含まない値を0にしました"; break;
      case NotADateAsText:
        s += "日付として持てない値（紀元前、10000年以降、無限大）をデータベースの表記のまま取り込みました";
        break;
      case WholeAsNearestReal: s += "実数では正確に保てない整数を最も近い実数にして取り込みました"; break;
      case DriverRounded:
        s += "データソースのドライバーが実数を有効数字15桁に丸めて渡すため、元の値と異なる場合があります";
        break;
      case DriverDates:
        s += "データソースのドライバーが日付を渡すため、紀元前、10000年以降、無限大の値は元の値と異なる場合があります";
        break;
      default: break;
    }
    s += "。（列「" + name + "」、" + std::to_string(n.count) + "個";
    // For these two kinds the example is the missing value, which the sentence above has quoted
    // already.
    if (kind != EmptyAsMissing && kind != NullAsMissing) s += "、例：「" + n.example + "」";
    s += "）";
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace platform
