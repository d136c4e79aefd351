/*
 * Gives a run the input sheet it will own, and works out a byte budget that can limit the loading
 * of a sheet from a file.
 */
#include "plugins/dslib/InputSheet.h"

#include <cstdlib>

#include "plugins/dslib/InformationReader.h"

namespace dslib {

std::unique_ptr<DataSheet> take_input_sheet(intptr_t& slot, const std::string& path, int64_t budget) {
  std::unique_ptr<DataSheet> sheet(reinterpret_cast<DataSheet*>(slot));
  // Cleared so that the returned pointer is the sheet's only owner.
  slot = 0;
  if (sheet) return sheet;
  sheet = std::make_unique<DataSheet>();
  sheet->set_memory(budget);
  if (path.empty() || !sheet->read_from_binary_file(path)) sheet.reset();
  return sheet;
}

int64_t max_memory_budget(const InformationReader& reader, int64_t fallbackMb) {
  char buffer[64];
  const char* text = reader.get_string("max_memory", 0, buffer);
  // Text without leading digits converts to 0 and so takes the fallback as well.
  const int64_t value = text ? std::strtoll(text, nullptr, 10) : 0;
  return DataSheet::budget_bytes(value > 0 ? value : fallbackMb);
}

}  // namespace dslib
