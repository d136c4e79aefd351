// The export `kmeans` of CentroidCluster: the input rows clustered as the node's parameter file says.
#include "outside/clusterkit/ClusterRun.h"
#include "plugins/dslib/DataSheet.h"

extern "C" __attribute__((visibility("default"))) void kmeans(int16_t*, double*, intptr_t* lngArgs,
                                                           const char* strArg1, const char*,
                                                           dslib::KbxRunStatus* status) {
  learnkit::runExport(clusterkit::runKMeans, lngArgs, strArg1, status, "K-Means");
}
