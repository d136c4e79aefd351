# An R-Script node filtering a table of 1,000,000 rows through the R
# connector and the node-run server, beside Rscript filtering the same table
# kept in R's binary form (readRDS, saveRDS).
add_executable(rscript_node_bench ${CMAKE_CURRENT_LIST_DIR}/rscript_node_bench.cpp)
target_include_directories(rscript_node_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(rscript_node_bench PRIVATE kbx_execution kbx_dslib)
target_compile_definitions(rscript_node_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(rscript_node_bench ZeltoNodeRun kbxDynLoad kbxDllHost kbxEnvTest SasPlug StatConnector ImportKit)
