// The export `sequential` of SeqMiner: sequential rules of the input's items.
#include "outside/rulemine/RuleRun.h"
#include "plugins/dslib/DataSheet.h"

extern "C" __attribute__((visibility("default"))) void sequential(int16_t*, double*, intptr_t* lngArgs,
                                                                  const char* strArg1, const char*,
                                                                  dslib::KbxRunStatus* status) {
  learnkit::runExport(rulemine::mineSequences, lngArgs, strArg1, status, "時系列アソシエーション分析");
}
