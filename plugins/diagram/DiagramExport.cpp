// The export `wdiagram` of the relation-diagram plug-in library.  Texts are
// compared as bytes; no locale is set.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/diagram/RelationDiagram.h"
#include "plugins/dslib/DataSheet.h"
#include "plugins/dslib/KbxRunStatus.h"
#include "plugins/interact/RowScan.h"

using dslib::KbxRunStatus;

namespace {

int runDiagram(intptr_t slot, const char* strArg1, const char* strArg2, KbxRunStatus* status) {
  diagram::Parameters p;
  if (const int code = diagram::read_parameters(strArg1 ? strArg1 : "", p)) return code;
  rulescan::RuleInput input;
  if (!input.open(slot, p.inputFile, p.budget)) return dslib::kResultInputRead;
  if (status) status->add_progress(1);
  const std::vector<int> keys = rulescan::key_columns(p.keys);
  if (const int code = input.sort_by(keys, strArg2 ? strArg2 : "", p.budget, status)) return code;
  if (status) status->add_progress(1);
  std::vector<diagram::DiagramItemset> sets;
  sets.reserve(p.itemSets.size());
  for (const auto& text : p.itemSets) sets.emplace_back(text);
  const int n = diagram::count_item_sets(input.sheet(), keys, sets, status);
  if (n < 0) return dslib::kResultInputRead;
  const int code = diagram::write_diagram(p.diagramFile, n, sets, p, status);
  if (status) status->report_timing("関連性ダイアグラム");
  return code;
}

}  // namespace

// strArg1: the line-per-value parameter file; strArg2: the merge-and-sort
// library (used with key columns).  Slot 0 (the input sheet or null) is left
// as given.
extern "C" __attribute__((visibility("default"))) void wdiagram(int16_t*, double*, intptr_t* lngArgs,
                                                                const char* strArg1, const char* strArg2,
                                                                KbxRunStatus* status) {
  rulescan::run_rule_export(status, 1, [&] {
    return runDiagram(lngArgs ? lngArgs[0] : 0, strArg1, strArg2, status);
  });
}
