// The export `interactive` of the interactive-rule plug-in library.
#include <cstdint>
#include <string>

#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/interact/InteractiveRules.h"
#include "plugins/interact/RowScan.h"

using dslib::KbxRunStatus;

namespace {

int runInteractive(intptr_t slot, const char* strArg1, const char* strArg2, KbxRunStatus* status) {
  interact::Parameters p;
  if (const int code = interact::read_parameters(strArg1 ? strArg1 : "", p)) return code;
  rulescan::RuleInput input;
  if (!input.open(slot, p.inputFile, p.budget)) return dslib::kResultInputRead;
  const std::vector<int> keys = rulescan::key_columns(p.keys);
  if (const int code = input.sort_by(keys, strArg2 ? strArg2 : "", p.budget, status)) return code;
  interact::InteractiveRules rules(p, status);
  if (rules.count(input.sheet(), keys) < 0) return dslib::kResultInputRead;
  const int code = rules.evaluate_and_write();
  if (status) status->report_timing("インタラクティブルール分析");
  return code;
}

}  // namespace

// strArg1: the line-per-value parameter file; strArg2: the merge-and-sort
// library (used with key columns).  Slot 0 (the input sheet or null) is left
// as given.
extern "C" __attribute__((visibility("default"))) void interactive(int16_t*, double*, intptr_t* lngArgs,
                                                                   const char* strArg1, const char* strArg2,
                                                                   KbxRunStatus* status) {
  rulescan::run_rule_export(status, 0.01, [&] {
    return runInteractive(lngArgs ? lngArgs[0] : 0, strArg1, strArg2, status);
  });
}
