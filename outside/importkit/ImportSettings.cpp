/*
 * Reads a parameter file into ImportSettings, whichever of its two layouts it has. readSettings
 * clears the settings and picks the reader; both readers check each column entry as they go and
 * turn detection and completion names into rules through the same functions. They write straight
 * into the caller's settings, so after a result other than 0 these may be half filled and are not
 * to be used.
 */
#include "outside/importkit/ImportSettings.h"

#include <cmath>

#include "platform/Encoding.h"
#include "plugins/dslib/InformationReader.h"

namespace importkit {
namespace {

// Takes a number only if it is whole and fits 32 bits: 3.5 is refused, as truncation gives 3, and
// NaN fails the range test. On failure out keeps its value, which callers use for defaults.
bool parseWhole(const std::string& text, int32_t& out) {
  double v = 0;
  // Tested in range before the conversion, which is undefined outside it.
  if (!parseNumber(text, v) || !(v >= -2147483648.0 && v <= 2147483647.0) || v != std::trunc(v)) return false;
  out = static_cast<int32_t>(v);
  return true;
}

// Splits at commas; double quotes group (a doubled quote is one quote).
std::vector<std::string> splitQuoted(const std::string& line) {
  // Starting with one field, an empty line gives one empty field, and n commas outside quotes give
  // n + 1 fields.
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (quoted) {
      // The doubled quote is tested before the closing one: "a,""b""" gives the single field
      // a,"b". A quote left open runs to the end of the line.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') fields.back() += '"', ++i;
      else if (c == '"') quoted = false;
      else fields.back() += c;
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

// Indexed by the positional file's code minus 1, so the order of both tables is part of that file
// format.
const char* const kDetections[] = {"標準偏差", "平均偏差", "出現率", "ユーザ指定", "なし"};
const char* const kCompletions[] = {"除外", "平均値", "ユーザ指定", "中央値", "最大値", "最小値", "最頻値"};

int32_t readPositional(const std::string& path, ImportSettings& out) {
  auto lines = platform::readTextLines(path);
  if (!lines) return 101;
  const auto& l = *lines;
  if (l.size() < 3) return 102;
  out.layout = Layout::Positional;
  out.source = l[0];
  out.delimiter = l[1].empty() ? ',' : l[1][0];
  out.firstRowNames = true;
  out.byPosition = true;
  out.quoted = true;
  int32_t n = 0;
  // The sign is tested before the cast to an unsigned size. Three lines precede the columns: with
  // n = 2 at least 5 are needed, and a sixth gives the memory.
  if (!parseWhole(l[2], n) || n < 0 || l.size() < static_cast<size_t>(n) + 3) return 102;
  out.columns.clear();
  for (int32_t c = 0; c < n; ++c) {
    const auto f = splitQuoted(l[3 + c]);
    // Fields a short line leaves out keep these values: codes 5 and 3, no detection and completion
    // by the user value.
    int32_t keep = 1, type = 1, det = 5, comp = 3;
    if (f.size() < 2 || !parseWhole(f[0], keep) || !parseWhole(f[1], type) || type < 1 || type > 3) return 102;
    if (f.size() >= 3 && (!parseWhole(f[2], det) || det < 1 || det > 5)) return 102;
    if (f.size() >= 4 && (!parseWhole(f[3], comp) || comp < 1 || comp > 7)) return 102;
    // A column not kept is still checked and counted, so keys stay file positions: dropping the
    // second of three leaves "0" and "2".
    if (keep != 1) continue;
    ColumnEntry e;
    e.key = std::to_string(c);
    e.rule.type = type;
    detectionOf(kDetections[det - 1], e.rule.detection);
    completionOf(kCompletions[comp - 1], e.rule.completion);
    e.rule.userValue = f.size() >= 5 ? f[4] : (type == 1 ? "NA" : "0");
    e.rule.criterion = f.size() >= 6 ? f[5] : "";
    out.columns.push_back(std::move(e));
  }
  out.memory = 0;
  // An unreadable memory line is no error; the 0 stays and means the caller's memory.
  if (l.size() > static_cast<size_t>(n) + 3) parseWhole(l[3 + n], out.memory);
  return 0;
}

int32_t readInfoForm(const std::string& path, ImportSettings& out) {
  dslib::InformationReader reader;
  const int rc = reader.read_information_file(path);
  if (rc == 1) return 101;
  if (rc != 0) return 102;
  auto text = platform::readTextLines(path);
  const std::string first = text && !text->empty() ? (*text)[0] : "";
  if (first == "##DataImport") out.layout = Layout::DataImport;
  else if (first == "##Cleaning") out.layout = Layout::Cleaning;
  else if (first == "##DatabaseImport") out.layout = Layout::DatabaseImport;
  else return 102;

  // A missing entry reads as empty text, so the defaults below apply: comma, first row as names,
  // all rows.
  auto value = [&](const std::string& name) { return reader.get_full_value(name).value_or(""); };
  out.delimiter = delimiterOfName(value("区切り文字"));
  out.firstRowNames = value("先頭行を列名として使う") != "NO";
  out.byPosition = out.layout == Layout::DataImport && !out.firstRowNames;
  out.quoted = false;
  out.rowChoice = value("行選択方法");
  if (out.rowChoice.empty()) out.rowChoice = "全件選択";
  out.count = value("件数");
  out.option = value("オプション");
  out.where = value("SQL");
  out.source = out.layout == Layout::DataImport ? value("input_file") : value("input_qdt_file");
  out.table = value("table_name");
  int32_t memory = 0;
  out.memory = reader.get_int("max_memory", 0, &memory) ? memory : 0;

  int32_t n = 0;
  if (!parseWhole(value("対象列数"), n) || n < 0) return 102;
  out.columns.clear();
  for (int32_t k = 1; k <= n; ++k) {
    auto parts = reader.get_strings_n("対象列名", k);
    if (!parts || parts->size() < 6) return 102;
    const auto& p = *parts;
    ColumnEntry e;
    e.key = p[0];
    e.rule.name = p[0];
    e.rule.type = typeOfText(p[1]);
    e.rule.criterion = p[3];
    e.rule.userValue = p[5];
    // ruleIsUsable comes last because it judges the rule the calls before it have filled in.
    if (e.rule.type == 0 || !detectionOf(p[2], e.rule.detection) || !completionOf(p[4], e.rule.completion) ||
        !ruleIsUsable(e.rule))
      return 102;
    // Without a row of names the key must be a position from 0; it is only checked here and stays
    // text.
    if (out.byPosition) {
      int32_t pos = 0;
      if (!parseWhole(e.key, pos) || pos < 0) return 102;
    }
    out.columns.push_back(std::move(e));
  }
  return 0;
}

}  // namespace

char delimiterOfName(const std::string& name) {
  if (name == "タブ") return '\t';
  if (name == "セミコロン") return ';';
  if (name == "スペース") return ' ';
  return ',';
}

int32_t readSettings(const std::string& path, ImportSettings& out) {
  out = ImportSettings{};
  if (dslib::InformationReader::is_info_form(path)) return readInfoForm(path, out);
  return readPositional(path, out);
}

}  // namespace importkit
