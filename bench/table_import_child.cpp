// The child program of the table-import benchmark's SQL imports: it loads
// what the import needs (the import library, the data-sheet library and,
// through them, the ODBC and PostgreSQL client libraries), as the anchors
// load theirs, and none of the benchmark program's own libraries.
//   table_import_child sql ROOT CONNECTION TABLE MEMORY_MB QDT
//     the SQL node's import of SELECT * FROM TABLE into the data-sheet file
//     QDT at the memory setting; prints "rows N"
//   table_import_child check ROOT QDT
//     the hash of every row of a data-sheet file in order, as the
//     benchmark's check query of the table gives it
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "bench/BenchRun.h"
#include "bench/RowHash.h"
#include "plugins/dslib/DataSheet.h"

namespace {

// The SQL node's import of the table into a data-sheet file, at the memory
// setting in MB.
int sqlImport(const std::string& root, const std::string& connection, const std::string& table, int memoryMb,
              const std::string& qdt) {
  ::setenv("ROOTDIR", root.c_str(), 1);
  const std::string query = root + "/query.sql";
  std::ofstream(query) << "SELECT * FROM " << table;
  PluginEntryFn* fn = benchrun::loadExport(KBX_CMD_DIR, "ImportKit", "sql_import1");
  if (!fn) return 1;
  benchrun::ExportCall run(root, memoryMb);
  run(fn, query, connection.c_str());
  dslib::DataSheet* sheet = run.sheet();
  if (!sheet || !sheet->write_to_binary_file(qdt)) return 1;
  std::printf("rows %d\n", sheet->row_count());
  delete sheet;
  return 0;
}

// The hash of every row of a data-sheet file in order, as the check query
// of the table gives it (bench/RowHash.h): id, value times 4 (whole), the
// label's number and its "label" prefix, the code's number and length.
int checkSheet(const std::string& root, const std::string& qdt) {
  ::setenv("ROOTDIR", root.c_str(), 1);
  dslib::DataSheet sheet(64);
  if (!sheet.read_from_binary_file(qdt)) return 1;
  rowhash::Hash hash;
  for (int r = 0; r < sheet.row_count(); ++r) {
    int32_t id = 0;
    double value = 0;
    if (!sheet.get_int_cell(r, 0, &id) || !sheet.get_real_cell(r, 1, &value)) return 1;
    const std::string label = sheet.string_cell(r, 2), code = sheet.string_cell(r, 3);
    hash.add({id, std::llround(value * 4), std::atoll(label.c_str() + std::min<size_t>(5, label.size())),
              label.rfind("label", 0) == 0, std::atoll(code.c_str()), static_cast<int64_t>(code.size())});
  }
  std::printf("%lld|%s|%s\n", static_cast<long long>(hash.rows), rowhash::text(hash.sum).c_str(),
              rowhash::text(hash.squares).c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  benchrun::likeTheLoaderHost(argv);
  if (argc == 7 && std::string(argv[1]) == "sql")
    return sqlImport(argv[2], argv[3], argv[4], std::atoi(argv[5]), argv[6]);
  if (argc == 4 && std::string(argv[1]) == "check") return checkSheet(argv[2], argv[3]);
  std::fprintf(stderr, "usage: table_import_child sql ROOT CONNECTION TABLE MEMORY_MB QDT | check ROOT QDT\n");
  return 2;
}
