#pragma once
// Cleaned columns into a data sheet, and the cleaning of a data sheet by the
// column rules of a "##Cleaning" file.
#include <cstdint>
#include <memory>
#include <vector>

#include "outside/importkit/ColumnRules.h"
#include "outside/importkit/ImportSettings.h"

namespace dslib {
class DataSheet;
}

namespace importkit {

// Applies the rules and writes the rows not dropped; 0 or 109.
int32_t buildSheet(std::vector<CleanColumn>& columns, int64_t budgetBytes, std::unique_ptr<dslib::DataSheet>& sheet);

// The taken columns of the input, cleaned: 0, 103 (no input), 9900 (an entry
// names no input column), 109.
int32_t cleanSheet(const ImportSettings& s, dslib::DataSheet& input, int64_t budgetBytes,
                   std::unique_ptr<dslib::DataSheet>& sheet);

}  // namespace importkit
