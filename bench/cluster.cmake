# The clustering stand-ins: k-means on 1,000,000 rows, OPTICS and BIRCH on
# 100,000 rows, beside scikit-learn's KMeans, OPTICS and Birch (Debian
# python3-sklearn) on the same rows in the same run.
add_executable(cluster_bench ${CMAKE_CURRENT_LIST_DIR}/cluster_bench.cpp)
target_link_libraries(cluster_bench PRIVATE kbx_clusterkit kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(cluster_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(cluster_bench CentroidCluster DensityOrder CfTree)
