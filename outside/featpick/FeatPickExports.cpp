// The export `feature_selection1` of FeatPick: the steps of a feature selection.
#include "outside/featpick/FeatPickRun.h"
#include "plugins/dslib/DataSheet.h"

extern "C" __attribute__((visibility("default"))) void feature_selection1(int16_t*, double*, intptr_t* lngArgs,
                                                                          const char* strArg1, const char*,
                                                                          dslib::KbxRunStatus* status) {
  learnkit::runExport(featpick::runFeatureSelection, lngArgs, strArg1, status, "Feature Selection");
}
