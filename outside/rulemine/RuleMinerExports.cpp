// The export `assoc` of RuleMiner: association rules of the input's items.
#include "outside/rulemine/RuleRun.h"
#include "plugins/dslib/DataSheet.h"

extern "C" __attribute__((visibility("default"))) void assoc(int16_t*, double*, intptr_t* lngArgs,
                                                             const char* strArg1, const char*,
                                                             dslib::KbxRunStatus* status) {
  learnkit::runExport(rulemine::mineAssociations, lngArgs, strArg1, status, "アソシエーション分析");
}
