// The export `birch` of CfTree: the input rows clustered as the node's parameter file says.
#include "outside/clusterkit/ClusterRun.h"
#include "plugins/dslib/DataSheet.h"

extern "C" __attribute__((visibility("default"))) void birch(int16_t*, double*, intptr_t* lngArgs,
                                                           const char* strArg1, const char*,
                                                           dslib::KbxRunStatus* status) {
  learnkit::runExport(clusterkit::runBirch, lngArgs, strArg1, status, "BIRCH");
}
