#include "platform/spreadsheet/CsvCells.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>

#include "platform/Encoding.h"
#include "platform/RealText.h"

namespace spreadsheet {

namespace {

// Calc's sheet: 1,024 columns (one is kept free: its width is the one every
// column has before the import sets them), 1,048,576 rows.
constexpr size_t kCalcColumns = 1024;
constexpr size_t kCalcRows = 1048576;
// Calc's import cuts a field at 65,535 characters; a longer text is written.
constexpr size_t kLongestText = 32767;

// Calc splits the field from its neighbours as we do: unquoted and without a
// quote, or quoted from its first to its last character.
bool cleanField(std::string_view raw, const std::string& value) {
  if (raw.empty() || raw[0] != '"') return raw.find('"') == std::string_view::npos;
  const size_t quotes = static_cast<size_t>(std::count(raw.begin(), raw.end(), '"'));
  const size_t inner = static_cast<size_t>(std::count(value.begin(), value.end(), '"'));
  return raw.size() >= 2 && raw.back() == '"' && quotes == 2 + 2 * inner;
}

// Calc keeps the text as it stands when it takes it for a text: no control
// character (Calc turns a CR inside quotes into a LF, a line break changes
// the row's height), and not beyond the length Calc reads.
bool keptAsItStands(const std::string& value) {
  if (value.size() > kLongestText) return false;
  for (const char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    if (b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

// The kind of each cell; false at the first number no cell holds or text
// with a CR (a cell holds a line break as LF only).
bool classify(CsvCells& cells) {
  cells.kinds.assign(cells.records.size() * cells.width, CsvCells::Empty);
  for (size_t r = 0; r < cells.records.size(); ++r)
    for (size_t c = 0; c < cells.records[r].fields.size(); ++c) {
      const std::string& value = cells.records[r].fields[c];
      CsvCells::Kind& kind = cells.kinds[r * cells.width + c];
      double number = 0;
      if (value.empty()) {
        kind = CsvCells::Empty;
      } else if (csvNumber(value, number)) {
        // Calc reads a subnormal number's text as a text.
        kind = number == 0 || std::fabs(number) >= std::numeric_limits<double>::min() ? CsvCells::Number
                                                                                      : CsvCells::Written;
      } else if (numberNoCellHolds(value) || value.find('\r') != std::string::npos) {
        cells.refusedRow = static_cast<int>(r) + 1;
        cells.refusedCol = static_cast<int>(c) + 1;
        return false;
      } else {
        kind = keptAsItStands(value) ? CsvCells::Text : CsvCells::Written;
      }
    }
  return true;
}

}  // namespace

std::vector<platform::CsvRecord> csvRecords(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  platform::CsvReader reader(text, ',', platform::CsvRules::lenient());
  std::vector<platform::CsvRecord> records;
  for (;;) {
    platform::CsvRecord& record = records.emplace_back();
    if (records.size() > 1) {
      record.fields.reserve(records[records.size() - 2].fields.size());
      record.raw.reserve(record.fields.capacity());
    }
    if (!reader.next(record)) break;
  }
  records.pop_back();
  return records;
}

bool csvNumber(const std::string& field, double& value) {
  if (field.empty() || field[0] == '+') return false;
  const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (ec != std::errc() || end != field.data() + field.size() || !std::isfinite(value)) return false;
  // The value's shortest text, then its fixed-point form, in a buffer kept
  // from field to field.
  thread_local std::string shortest;
  shortest.clear();
  platform::appendRealText(shortest, value);
  if (shortest == field) return true;
  shortest.clear();
  platform::appendFixedRealText(shortest, value);
  return shortest == field;
}

bool numberNoCellHolds(const std::string& field) {
  if (field == "inf" || field == "-inf" || field == "nan" || field == "-nan") return true;
  double value = 0;
  const char* begin = field.data() + (!field.empty() && field[0] == '+' ? 1 : 0);
  const char* end = field.data() + field.size();
  const auto [stop, ec] = std::from_chars(begin, end, value);
  return ec == std::errc::result_out_of_range && stop == end;
}

std::string cellName(int row, int col) {
  std::string letters;
  for (int c = col; c > 0; c = (c - 1) / 26) letters.insert(letters.begin(), static_cast<char>('A' + (c - 1) % 26));
  return letters + std::to_string(row);
}

std::string textRefusal(const std::string& place, const std::string& text, int row, int col) {
  if (text.find('\r') != std::string::npos)
    return place + "のセル" + cellName(row, col) + "の文字列は復帰文字(CR)を含むため表計算のセルにできません";
  return "";
}

std::string fieldRefusal(const std::string& place, const std::string& field, int row, int col) {
  if (numberNoCellHolds(field))
    return place + "のセル" + cellName(row, col) + "の値(" + field + ")は表計算の数値にできません";
  return textRefusal(place, field, row, col);
}

CsvCells csvCells(std::string_view text) {
  CsvCells cells;
  // A NUL, or a CR that ends no line with a LF, and Calc may end records
  // where we do not; text that is no UTF-8 Calc may read otherwise.
  if (text.find('\0') != std::string_view::npos || !platform::isValidUtf8(text)) return cells;
  for (size_t at = text.find('\r'); at != std::string_view::npos; at = text.find('\r', at + 1))
    if (at + 1 >= text.size() || text[at + 1] != '\n') return cells;
  cells.records = csvRecords(text);
  for (const auto& record : cells.records) cells.width = std::max(cells.width, record.fields.size());
  if (cells.records.empty() || cells.records.size() > kCalcRows || cells.width >= kCalcColumns) return cells;
  for (const auto& record : cells.records)
    for (size_t c = 0; c < record.fields.size(); ++c)
      if (!cleanField(record.raw[c], record.fields[c])) return cells;
  cells.byCalc = classify(cells);
  return cells;
}

}  // namespace spreadsheet
