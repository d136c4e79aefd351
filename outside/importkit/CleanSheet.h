#pragma once
// Cleaned columns into a data sheet, and the cleaning of a data sheet by the
// column rules of a "##Cleaning" file.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/importkit/ColumnRules.h"
#include "outside/importkit/ImportSettings.h"

namespace dslib {
class DataSheet;
}

namespace importkit {

// Applies the rules and writes the rows not dropped; 0 or 109.
int32_t buildSheet(std::vector<CleanColumn>& columns, int64_t budgetBytes, std::unique_ptr<dslib::DataSheet>& sheet);

// The taken columns of the input, cleaned a block of rows at a time: 0, 103
// (the input cannot be read), 9900 (an entry names no input column), 109
// (`why`: the sheet's words).
int32_t cleanSheet(const ImportSettings& s, dslib::DataSheet& input, int64_t budgetBytes,
                   std::unique_ptr<dslib::DataSheet>& sheet, std::string* why = nullptr);

}  // namespace importkit
