#pragma once
// The input sheet and memory budget of a library run that takes its input
// over: the sheet handed in a slot (the slot cleared), or the one read from
// the binary data-sheet file the parameters name.
#include <cstdint>
#include <memory>
#include <string>

#include "plugins/dslib/DataSheet.h"

namespace dslib {

class InformationReader;

// The sheet of the slot, taken over; without one, the sheet of the file (read
// with the budget).  Null when neither gives a sheet.
std::unique_ptr<DataSheet> take_input_sheet(intptr_t& slot, const std::string& path, int64_t budget);
// The budget in bytes of the "max_memory" entry (the data-sheet rule), or of
// fallbackMb megabytes when the entry is missing or not positive.
int64_t max_memory_budget(const InformationReader& reader, int64_t fallbackMb);

}  // namespace dslib
