#pragma once
// The missing-value rules of the import library, one per taken column: how
// a missing cell is detected and how it is completed.  Every detection marks
// empty and unreadable cells; "標準偏差" k and "平均偏差" k also mark values
// farther from the mean than k standard deviations (population form) or k
// mean absolute deviations, "出現率" p marks texts found in under p % of the
// rows, "ユーザ指定" c marks cells equal to c.  Completion "除外" drops the
// row; "平均値", "中央値", "最大値", "最小値" and "最頻値" put that statistic
// of the unmarked cells; "ユーザ指定" the user value.
#include <climits>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace importkit {

enum class Detection { None, StdDev, MeanDev, Frequency, User };
enum class Completion { Drop, Mean, Median, Max, Min, Mode, User };

struct ColumnRule {
  std::string name;      // the sheet's column name
  int32_t type = 1;      // 1 string, 2 integer, 3 real
  Detection detection = Detection::None;
  std::string criterion;
  Completion completion = Completion::User;
  std::string userValue;
};

// The rule's texts as the dialog writes them; false for an unknown text.
bool detectionOf(const std::string& text, Detection& out);
bool completionOf(const std::string& text, Completion& out);
// Type codes of the type texts "文字列", "整数", "実数"; 0 for any other.
int32_t typeOfText(const std::string& text);
// The rule's criterion and user value fit its column type (numeric texts
// where numbers are needed, statistics that exist for the type).
bool ruleIsUsable(const ColumnRule& rule);

// Number tests of the library: the whole text (blanks around allowed) is a
// signed decimal number with an optional exponent, read as every import
// reads it (platform::parseNumber: the nearest finite double).
bool parseNumber(const std::string& text, double& out);

// The value a numeric column holds: integers are whole and within 32 bits.
inline bool fitsType(int32_t type, double v) {
  if (type != 2) return std::isfinite(v);
  return v == std::floor(v) && v >= INT32_MIN && v <= INT32_MAX;
}
// A rule whose cells can be completed one at a time: no detection, and the
// user value for a missing cell (a dropped row would leave its texts in the
// sheet's lists).
bool needsNoStatistic(const ColumnRule& rule);
// A statistic as a column of the type holds it: an integer column's rounded
// to the nearest whole number within 32 bits.
double typedNumber(int32_t type, double v);
// The user value of a numeric rule as its column holds it (0 when unreadable).
double userNumber(const ColumnRule& rule);

// One column's cells while the rules are applied.  Numeric columns keep
// doubles; string columns keep an index into their own list of texts.
struct CleanColumn {
  ColumnRule rule;
  std::vector<double> numbers;
  std::vector<int32_t> textIds;
  std::vector<std::string> texts;                      // distinct texts
  // Looked up by a view of a text as well as by a string.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
  };
  std::unordered_map<std::string, int32_t, TextHash, std::equal_to<>> textIndex;  // text -> id
  std::vector<uint8_t> marked;                                                     // 1 = missing

  explicit CleanColumn(ColumnRule r) : rule(std::move(r)) {}
  bool numeric() const { return rule.type != 1; }
  size_t size() const { return marked.size(); }
  // Adds one cell from its text: empty or (numeric) unreadable is missing.
  void addText(const std::string& cell);
  // Adds one numeric cell; a value the column type cannot hold is missing.
  void addNumber(double value) {
    const bool ok = fitsType(rule.type, value);
    numbers.push_back(ok ? value : 0.0);
    marked.push_back(ok ? 0 : 1);
  }
  int32_t idOf(const std::string& text);
  // The id of a text met before, or -1.
  int32_t findText(std::string_view text) const {
    const auto found = textIndex.find(text);
    return found == textIndex.end() ? -1 : found->second;
  }
  // Adds a cell of a text met before (idOf's id): an empty text is missing.
  void addTextId(int32_t id, bool empty) {
    textIds.push_back(id);
    marked.push_back(empty ? 1 : 0);
  }
};

// Marks the cells of the column by its detection (empty and unreadable cells
// are marked already).
void detect(CleanColumn& column);
// Fills marked cells by the completion; a dropping completion marks the
// rows in `drop` instead.  A statistic of a column without unmarked cells is
// the type's empty value (0, or "NA" for texts).
void complete(CleanColumn& column, std::vector<uint8_t>& drop);
// detect and complete for every column; the rows left (drop flags).
std::vector<uint8_t> applyRules(std::vector<CleanColumn>& columns);

}  // namespace importkit
