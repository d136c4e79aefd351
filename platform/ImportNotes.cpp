#include "platform/ImportNotes.h"

#include <charconv>
#include <cmath>

#include "platform/TextConvert.h"

namespace platform {

std::string storableText(std::string_view cell) {
  std::string out;
  out.reserve(cell.size());
  for (char c : cell) {
    if (c == ',') out += "，";
    else if (c != '\n' && c != '\r') out += c;
  }
  return out;
}

bool integerNeedsText(std::string_view t) {
  while (!t.empty() && (t.front() == ' ' || t.front() == '\t')) t.remove_prefix(1);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\t')) t.remove_suffix(1);
  size_t i = t.size() > 0 && (t[0] == '-' || t[0] == '+') ? 1 : 0;
  const size_t digits = t.size() - i;
  if (digits == 0) return false;
  for (size_t k = i; k < t.size(); ++k)
    if (t[k] < '0' || t[k] > '9') return false;
  if (digits > 1 && t[i] == '0') return true;  // "007", "-010"; "0" is fine
  // 2^53 = 9007199254740992 (16 digits).
  constexpr std::string_view kLimit = "9007199254740992";
  if (digits != kLimit.size()) return digits > kLimit.size();
  return t.substr(i) > kLimit;
}

bool numberNeedsText(std::string_view t) {
  if (integerNeedsText(t)) return true;
  if (t.find_first_of(".eE") == std::string_view::npos) return false;
  // Only a text that is a finite number at all: anything else is text anyway.
  return !decimalKeepsValue(t) && parseNumber(t);
}

void ImportNotes::note(size_t column, Kind kind, size_t place, std::string_view example) {
  Note& n = notes_[{column, kind}];
  if (n.count++ == 0) {
    n.first = place;
    // A line break in an example would break the message's line.
    const std::string_view e = example.substr(0, 200);
    for (size_t i = 0; i < e.size(); ++i) {
      if (e[i] == '\r' && i + 1 < e.size() && e[i + 1] == '\n') continue;  // CR LF is one break
      if (e[i] == '\n' || e[i] == '\r') n.example += "↵";
      else n.example += e[i];
    }
  }
}

void ImportNotes::noteName(size_t column, const std::string& before, const std::string& after) {
  if (before == after) return;
  Note& n = notes_[{column, NameCleaned}];
  n.count = 1;
  n.example = before;
}

size_t ImportNotes::count(size_t column, Kind kind) const {
  auto it = notes_.find({column, kind});
  return it == notes_.end() ? 0 : it->second.count;
}

bool realMayBeRounded(double value) {
  return std::isfinite(value) && (value != std::trunc(value) || std::fabs(value) >= 1e15);
}

std::vector<std::string> ImportNotes::lines(const std::vector<std::string>& names) const {
  std::vector<std::string> out;
  for (const auto& [key, n] : notes_) {
    const auto [column, kind] = key;
    const std::string name = column < names.size() ? names[column] : std::to_string(column + 1);
    if (kind == NameCleaned) {
      out.push_back(source_ + "：列名「" + n.example + "」を「" + name + "」として取り込みました。");
      continue;
    }
    std::string s = source_ + "の" + std::to_string(n.first) + "行目";
    if (n.count > 1) s += "ほか" + std::to_string(n.count - 1) + "か所";
    s += "：";
    switch (kind) {
      case KeptAsText: s += "数として正確に保てない値があるため、列全体を文字列として取り込みました"; break;
      case Comma: s += "値の中のカンマ（,）を全角の「，」にして取り込みました"; break;
      case LineBreak: s += "値の中の改行を取り除いて取り込みました"; break;
      case EmptyAsMissing: s += "空の値を欠損値「" + n.example + "」として取り込みました"; break;
      case NullAsMissing: s += "NULLを欠損値「" + n.example + "」として取り込みました"; break;
      case DriverRounded:
        s += "データソースのドライバーが実数を有効数字15桁に丸めて渡すため、元の値と異なる場合があります";
        break;
      default: break;
    }
    s += "。（列「" + name + "」、" + std::to_string(n.count) + "個";
    if (kind != EmptyAsMissing && kind != NullAsMissing) s += "、例：「" + n.example + "」";
    s += "）";
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace platform
