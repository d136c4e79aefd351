// The export copyCsvToQdt of kbxDynLoad: a comma-separated file with a header
// line becomes a binary data-sheet file.  A real cell that is no number
// (empty, "NA") is kept as missing (NaN), never as 0.
#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <limits>
#include <string>
#include <vector>

#include "outside/kbxdynload/DataStore.h"
#include "outside/kbxdynload/KbxDynLoadApi.h"
#include "platform/CsvText.h"
#include "platform/Encoding.h"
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
  double v = 0;
  const char* end = text.data() + text.size();
  // The plain decimal form in one pass; anything else as strtod reads it.
  if (const auto r = std::from_chars(text.data(), end, v); r.ec == std::errc() && r.ptr == end) return v;
  const char* begin = text.c_str();
  char* stop = nullptr;
  v = std::strtod(begin, &stop);
  while (stop && (*stop == ' ' || *stop == '\t')) ++stop;
  if (stop == begin || !stop || *stop != '\0') return std::numeric_limits<double>::quiet_NaN();
  return v;
}

// An integer cell as strtol reads it (the plain form in one pass).
int32_t intOf(const std::string& text) {
  int32_t v = 0;
  const char* end = text.data() + text.size();
  if (const auto r = std::from_chars(text.data(), end, v); r.ec == std::errc() && r.ptr == end) return v;
  return static_cast<int32_t>(std::strtol(text.c_str(), nullptr, 10));
}

}  // namespace

KBX_EXPORT int32_t copyCsvToQdt(const char* qdtPath, const char* types, const char* csvPath) {
  if (!qdtPath || !*qdtPath || !csvPath || !types || !*types) return 1;
  const std::optional<std::string> file = platform::readFileBytes(csvPath);
  if (!file) return 2;
  const std::string& text = *file;
  // The records go straight into their columns: numbers as numbers, texts
  // as texts; a refused file is still read to its end, so that a text that
  // cannot be read counts before a wrong type letter or a ragged row.
  const std::string spec(types);
  std::vector<std::string> names;
  std::vector<int32_t> columnTypes;
  std::vector<std::vector<int32_t>> ints;
  std::vector<std::vector<double>> reals;
  std::vector<std::vector<std::string>> texts;
  bool first = true, badType = false, ragged = false;
  int rows = 0;
  const platform::CsvText csv = platform::readCsvRecords(text, [&](platform::CsvRecord& record) {
    if (first) {
      first = false;
      names = std::move(record.fields);
      for (size_t c = 0; c < names.size(); ++c) {
        const int32_t t = typeOf(spec[std::min(c, spec.size() - 1)]);
        badType = badType || t == 0;
        columnTypes.push_back(t);
      }
      ints.resize(names.size());
      reals.resize(names.size());
      texts.resize(names.size());
      return true;
    }
    if (record.fields.size() != names.size()) ragged = true;
    if (badType || ragged) return true;
    for (size_t c = 0; c < names.size(); ++c) {
      std::string& field = record.fields[c];
      if (columnTypes[c] == dslib::kStringColumn) texts[c].push_back(std::move(field));
      else if (columnTypes[c] == dslib::kIntegerColumn) ints[c].push_back(intOf(field));
      else reals[c].push_back(realOf(field));
    }
    ++rows;
    return true;
  });
  if (!csv.ok() || first || names.empty()) return 2;
  if (badType) return 3;
  if (ragged) return 4;
  const int columns = static_cast<int>(names.size());

  kbxdynload::DataStore::ensureWorkRoot();
  dslib::DataSheet sheet(kbxdynload::DataStore::instance().budgetBytes());
  if (!sheet.create(columns, names, columnTypes, rows)) return 5;
  sheet.begin_strings();
  for (int c = 0; c < columns; ++c) {
    if (columnTypes[c] == dslib::kStringColumn) {
      for (int r = 0; r < rows; ++r)
        if (!sheet.set_string_cell(r, c, texts[c][r].c_str())) return 5;
    } else if (columnTypes[c] == dslib::kIntegerColumn) {
      if (rows > 0 && !sheet.fill_column(c, ints[c].data())) return 5;
    } else {
      if (rows > 0 && !sheet.fill_column(c, reals[c].data())) return 5;
    }
  }
  sheet.end_strings();
  sheet.finish();
  return sheet.write_to_binary_file(qdtPath) ? 0 : 6;
}
