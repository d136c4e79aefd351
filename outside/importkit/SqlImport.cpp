#include "outside/importkit/SqlImport.h"

#include <climits>

#include "outside/importkit/SheetText.h"
#include "platform/Encoding.h"
#include "platform/odbc/Odbc.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"
#include "plugins/dslib/KbxRunStatus.h"

namespace odbc = platform::odbc;

namespace importkit {
namespace {

// The cells of one result column while the rows are fetched.
struct Buffer {
  int32_t type = dslib::kStringColumn;
  std::vector<int64_t> ints;
  std::vector<double> reals;
  std::vector<std::string> texts;
  bool beyond32Bits = false;
};

std::string firstDiagnostic(const odbc::Error& e) {
  std::string text;
  for (const auto& d : e.diagnostics()) text += (text.empty() ? "" : "\n") + ("[" + d.state + "] " + d.text);
  return text.empty() ? e.what() : text;
}

}  // namespace

int32_t readSqlParameters(const std::string& path, std::string& query, int32_t& memory) {
  memory = 0;
  if (!dslib::InformationReader::is_info_form(path)) {
    auto text = platform::readTextFile(path);
    if (!text) return 101;
    query = *text;
  } else {
    dslib::InformationReader reader;
    if (reader.read_information_file(path) != 0) return 101;
    query = reader.get_full_value("SQL").value_or("");
    int32_t m = 0;
    if (reader.get_int("max_memory", 0, &m)) memory = m;
  }
  return query.find_first_not_of(" \t\r\n") == std::string::npos ? 102 : 0;
}

int32_t columnTypeOfAdoCode(int16_t ado) {
  switch (ado) {
    case 2: case 3: case 16: case 17: case 18: case 19: case 20: case 21:
      return dslib::kIntegerColumn;
    case 4: case 5: case 6: case 14: case 131:
      return dslib::kRealColumn;
    default:
      return dslib::kStringColumn;
  }
}

SqlImportOutcome importQuery(const std::string& connectionString, const std::string& query, int64_t budgetBytes,
                             dslib::KbxRunStatus* status) {
  SqlImportOutcome out;
  std::vector<std::string> names;
  std::vector<Buffer> columns;
  int rows = 0;
  try {
    odbc::Connection db;
    db.open(connectionString);
    odbc::Statement st(db);
    if (!st.execute(query)) {
      out.code = dslib::kResultNoResult;
      return out;
    }
    const int n = st.columnCount();
    for (int c = 1; c <= n; ++c) {
      const odbc::ResultColumn rc = st.describe(c);
      names.push_back(rc.name);
      Buffer b;
      b.type = columnTypeOfAdoCode(odbc::adoTypeOf(rc.sqlType));
      columns.push_back(std::move(b));
    }
    while (st.fetch()) {
      if (rows == INT_MAX) throw odbc::Error("行数が多すぎます", {});
      for (int c = 0; c < n; ++c) {
        Buffer& b = columns[c];
        if (b.type == dslib::kIntegerColumn) {
          const int64_t v = st.integer(c + 1).value_or(0);
          if (v < INT32_MIN || v > INT32_MAX) b.beyond32Bits = true;
          b.ints.push_back(v);
        } else if (b.type == dslib::kRealColumn) {
          b.reals.push_back(st.real(c + 1).value_or(0.0));
        } else {
          b.texts.push_back(storableText(st.text(c + 1).value_or("")));
        }
      }
      // Progress (and the stop request) every 10,000 rows.
      ++rows;
      if (status && rows % 10000 == 0) status->add_progress(1);
    }
  } catch (const odbc::Error& e) {
    out.code = dslib::kResultInputRead;
    out.diagnostic = firstDiagnostic(e);
    return out;
  }

  // An integer column whose values do not fit the sheet's 32-bit integers
  // becomes a real column, so that no value is cut.
  std::vector<int32_t> types;
  for (Buffer& b : columns) {
    if (b.type == dslib::kIntegerColumn && b.beyond32Bits) {
      b.type = dslib::kRealColumn;
      b.reals.assign(b.ints.begin(), b.ints.end());
      b.ints.clear();
    }
    types.push_back(b.type);
  }
  auto sheet = std::make_unique<dslib::DataSheet>(budgetBytes);
  if (!sheet->create(static_cast<int>(columns.size()), names, types, rows)) {
    out.code = dslib::kResultOutputWrite;
    return out;
  }
  sheet->begin_strings();
  for (size_t k = 0; k < columns.size(); ++k) {
    Buffer& b = columns[k];
    const int col = static_cast<int>(k);
    if (b.type == dslib::kStringColumn) {
      for (int r = 0; r < rows; ++r)
        if (!sheet->set_string_cell(r, col, b.texts[r].c_str())) out.code = dslib::kResultOutputWrite;
    } else if (b.type == dslib::kIntegerColumn && rows) {
      std::vector<int32_t> values(b.ints.begin(), b.ints.end());
      if (!sheet->fill_column(col, values.data())) out.code = dslib::kResultOutputWrite;
    } else if (rows) {
      if (!sheet->fill_column(col, b.reals.data())) out.code = dslib::kResultOutputWrite;
    }
    if (out.code) return out;
  }
  sheet->end_strings();
  if (!sheet->finish()) {
    out.code = dslib::kResultOutputWrite;
    return out;
  }
  out.sheet = std::move(sheet);
  return out;
}

}  // namespace importkit
