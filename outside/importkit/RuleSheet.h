#pragma once
// The column rules applied to a sheet of cells as they were read, a block of
// rows at a time: the statistics a rule needs are taken in passes over the
// input, and the rows not dropped are streamed into a new sheet.  The work
// holds the new sheet's budget, a block of rows and, per text column whose
// rule counts its texts, a few numbers a distinct text, whatever the number
// of rows.  The cells are those of applyRules, to the bit, and each text
// enters the new sheet's list where it first comes, as buildSheet puts it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "outside/importkit/ColumnRules.h"

namespace dslib {
class DataSheet;
}

namespace importkit {

// The memory of a sheet only read once more in order (a cleaning's input,
// an import's cells before their rules): a window of rows, not the budget.
constexpr int64_t kPassingSheetBytes = int64_t{16} << 20;

// The input holds one column per rule (`source`): a text column's cells
// their texts (empty when missing), a numeric column's their values (NaN,
// or any value the rule's type cannot hold, when missing).  0, 103 (the
// input cannot be read) or 109 (the new sheet cannot be written; `why` its
// words).
int32_t applyRulesInSheet(dslib::DataSheet& input, const std::vector<int>& source,
                          const std::vector<ColumnRule>& rules, int64_t budgetBytes,
                          std::unique_ptr<dslib::DataSheet>& sheet, std::string& why);

}  // namespace importkit
