// The export copyCsvToQdt of kbxDynLoad: a comma-separated file with a header
// line becomes a binary data-sheet file.  A real cell that is no number
// (empty, "NA") is kept as missing (NaN), never as 0.
#include <cstdlib>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "outside/kbxdynload/DataStore.h"
#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "platform/CsvText.h"
#include "plugins/dslib/DataSheet.h"

#define KBX_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// Column type of letter: S string, I integer, R or D real.
int32_t typeOf(char letter) {
  switch (letter) {
    case 'S': case 's': return dslib::kStringColumn;
    case 'I': case 'i': return dslib::kIntegerColumn;
    case 'R': case 'r': case 'D': case 'd': return dslib::kRealColumn;
    default: return 0;
  }
}

// A real cell: a number, else (empty, "NA" or any other text) missing.
double realOf(const std::string& text) {
  const char* begin = text.c_str();
  char* end = nullptr;
  const double v = std::strtod(begin, &end);
  while (end && (*end == ' ' || *end == '\t')) ++end;
  if (end == begin || !end || *end != '\0') return std::numeric_limits<double>::quiet_NaN();
  return v;
}

}  // namespace

KBX_EXPORT int32_t copyCsvToQdt(const char* qdtPath, const char* types, const char* csvPath) {
  if (!qdtPath || !*qdtPath || !csvPath || !types || !*types) return 1;
  std::ifstream in(csvPath, std::ios::binary);
  if (!in) return 2;
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const platform::CsvText csv = platform::readCsvText(text);
  if (!csv.ok() || csv.records.empty() || csv.records[0].fields.empty()) return 2;
  std::vector<std::vector<std::string>> records;
  records.reserve(csv.records.size());
  for (const auto& record : csv.records) records.push_back(record.fields);
  const std::vector<std::string>& names = records[0];
  const int columns = static_cast<int>(names.size());
  const int rows = static_cast<int>(records.size()) - 1;
  // One letter per column; the last letter stands for the columns after it.
  const std::string spec(types);
  std::vector<int32_t> columnTypes;
  for (int c = 0; c < columns; ++c) {
    const int32_t t = typeOf(spec[std::min<size_t>(c, spec.size() - 1)]);
    if (t == 0) return 3;
    columnTypes.push_back(t);
  }
  for (int r = 1; r <= rows; ++r)
    if (static_cast<int>(records[r].size()) != columns) return 4;

  kbxdynload::DataStore::ensureWorkRoot();
  dslib::DataSheet sheet(kbxdynload::DataStore::instance().budgetBytes());
  if (!sheet.create(columns, names, columnTypes, rows)) return 5;
  sheet.begin_strings();
  for (int c = 0; c < columns; ++c) {
    if (columnTypes[c] == dslib::kStringColumn) {
      for (int r = 0; r < rows; ++r)
        if (!sheet.set_string_cell(r, c, records[r + 1][c].c_str())) return 5;
    } else if (columnTypes[c] == dslib::kIntegerColumn) {
      std::vector<int32_t> values(rows);
      for (int r = 0; r < rows; ++r) values[r] = static_cast<int32_t>(std::strtol(records[r + 1][c].c_str(), nullptr, 10));
      if (rows > 0 && !sheet.fill_column(c, values.data())) return 5;
    } else {
      std::vector<double> values(rows);
      for (int r = 0; r < rows; ++r) values[r] = realOf(records[r + 1][c]);
      if (rows > 0 && !sheet.fill_column(c, values.data())) return 5;
    }
  }
  sheet.end_strings();
  sheet.finish();
  return sheet.write_to_binary_file(qdtPath) ? 0 : 6;
}
