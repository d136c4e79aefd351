// The binary data-sheet file, both layouts (with the row marker, and the
// older column-major one that is converted and rewritten on reading), read
// whole and with its first column dropped, and its head as the parameter
// checks read it.
#include <algorithm>

#include "fuzz/FuzzTarget.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/InformationReader.h"

namespace {

// A small budget: sheets beyond a few rows take the paged path.
constexpr int64_t kBudgetBytes = 1000000;

void touchCells(dslib::DataSheet& sheet) {
  const int rows = std::min(sheet.row_count(), 64);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < sheet.column_count(); ++c) {
      if (sheet.column_type(c) == dslib::kStringColumn) {
        (void)sheet.string_cell(r, c);
      } else if (sheet.column_type(c) == dslib::kRealColumn) {
        double v;
        (void)sheet.get_real_cell(r, c, &v);
      } else {
        int32_t v;
        (void)sheet.get_int_cell(r, c, &v);
      }
    }
  }
  for (int c = 0; c < sheet.column_count(); ++c)
    for (int i = 0; i < std::min(sheet.string_count(c), 64); ++i) (void)sheet.get_column_string(c, i);
}

}  // namespace

KBX_FUZZ_TARGET(qdt) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string path = kbxfuzz::writeInput("sheet.qdt", bytes);
  {
    dslib::DataSheet sheet(kBudgetBytes);
    if (sheet.read_from_binary_file(path)) touchCells(sheet);
  }
  kbxfuzz::writeInput("sheet.qdt", bytes);
  std::vector<int32_t> types;
  std::vector<std::string> names;
  int32_t rows = 0;
  if (dslib::read_table_head(path, nullptr, types, rows, names) && !types.empty()) {
    std::vector<int32_t> keep(types.size(), 1);
    keep[0] = 0;
    dslib::DataSheet sheet(kBudgetBytes);
    if (sheet.read_from_binary_file(path, keep.data())) touchCells(sheet);
  }
  return 0;
}
