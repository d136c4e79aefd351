#include "outside/importkit/CsvImport.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

#include "outside/importkit/SheetText.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
#include "plugins/dslib/DataSheet.h"

namespace importkit {
namespace {

bool parseInt(const std::string& s, int32_t& out) {
  std::string t = platform::trimSpace(s);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  long long v = std::strtoll(t.c_str(), &end, 10);
  if (*end || errno || v < INT32_MIN || v > INT32_MAX) return false;
  out = static_cast<int32_t>(v);
  return true;
}

bool parseReal(const std::string& s, double& out) {
  std::string t = platform::trimSpace(s);
  if (t.empty()) return false;
  char* end = nullptr;
  errno = 0;
  double v = std::strtod(t.c_str(), &end);
  if (*end || errno == ERANGE) return false;
  out = v;
  return true;
}

}  // namespace

std::vector<std::string> splitFields(const std::string& line, char separator) {
  std::vector<std::string> fields(1);
  bool quoted = false;
  for (size_t i = 0; i < line.size(); ++i) {
    char c = line[i];
    if (quoted) {
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        fields.back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        fields.back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == separator) {
      fields.emplace_back();
    } else {
      fields.back() += c;
    }
  }
  return fields;
}

int32_t readParameters(const std::string& path, ImportParameters& out) {
  auto lines = platform::readTextLines(path);
  if (!lines) return 101;
  const auto& l = *lines;
  if (l.size() < 3) return 102;
  out.sourcePath = l[0];
  out.separator = l[1].empty() ? ',' : l[1][0];
  int32_t n = 0;
  if (!parseInt(l[2], n) || n < 0 || l.size() < static_cast<size_t>(n) + 3) return 102;
  out.columns.clear();
  for (int32_t c = 0; c < n; ++c) {
    auto f = splitFields(l[3 + c], ',');
    ImportColumn col;
    int32_t keep = 1;
    if (f.size() < 2 || !parseInt(f[0], keep) || !parseInt(f[1], col.type) || col.type < 1 ||
        col.type > 3)
      return 102;
    col.keep = keep == 1;
    col.missingValue = f.size() >= 5 ? f[4] : (col.type == 1 ? "NA" : "0");
    out.columns.push_back(col);
  }
  out.memory = 0;
  if (l.size() > static_cast<size_t>(n) + 3) parseInt(l[3 + n], out.memory);
  return 0;
}

int32_t importText(const ImportParameters& p, int64_t budgetBytes,
                   std::unique_ptr<dslib::DataSheet>& sheet) {
  auto text = platform::readTextFile(p.sourcePath);
  if (!text) return 103;
  // Quoted fields as RFC 4180 gives them; empty lines are no rows.
  const platform::CsvText csv = platform::readCsvText(*text, p.separator);
  if (!csv.ok() || csv.records.empty()) return 104;
  const std::vector<std::string>& titles = csv.records[0].fields;
  const int dataRows = static_cast<int>(csv.records.size() - 1);

  std::vector<size_t> source;  // file column of each sheet column
  std::vector<std::string> names;
  std::vector<int32_t> types;
  for (size_t c = 0; c < p.columns.size(); ++c) {
    if (!p.columns[c].keep) continue;
    source.push_back(c);
    names.push_back(c < titles.size() ? storableText(titles[c]) : "");
    types.push_back(p.columns[c].type);
  }
  if (source.empty()) return 102;

  sheet = std::make_unique<dslib::DataSheet>(budgetBytes);
  if (!sheet->create(static_cast<int>(source.size()), names, types, dataRows)) return 109;
  sheet->begin_strings();
  std::vector<int32_t> ints(dataRows);
  std::vector<double> reals(dataRows);
  auto cellsOf = [&](int r) -> const std::vector<std::string>& { return csv.records[r + 1].fields; };
  for (size_t k = 0; k < source.size(); ++k) {
    const ImportColumn& col = p.columns[source[k]];
    const size_t fc = source[k];
    if (col.type == dslib::kStringColumn) {
      for (int r = 0; r < dataRows; ++r) {
        const std::string cell = fc < cellsOf(r).size() ? storableText(cellsOf(r)[fc]) : "";
        if (!sheet->set_string_cell(r, static_cast<int>(k),
                                    cell.empty() ? col.missingValue.c_str() : cell.c_str()))
          return 109;
      }
    } else if (col.type == dslib::kIntegerColumn) {
      int32_t missing = 0;
      parseInt(col.missingValue, missing);
      for (int r = 0; r < dataRows; ++r)
        if (fc >= cellsOf(r).size() || !parseInt(cellsOf(r)[fc], ints[r])) ints[r] = missing;
      if (dataRows && !sheet->fill_column(static_cast<int>(k), ints.data())) return 109;
    } else {
      double missing = 0;
      parseReal(col.missingValue, missing);
      for (int r = 0; r < dataRows; ++r)
        if (fc >= cellsOf(r).size() || !parseReal(cellsOf(r)[fc], reals[r])) reals[r] = missing;
      if (dataRows && !sheet->fill_column(static_cast<int>(k), reals.data())) return 109;
    }
  }
  sheet->end_strings();
  return sheet->finish() ? 0 : 109;
}

}  // namespace importkit
