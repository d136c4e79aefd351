# The inference node object over alarm evidence rows (tables converted by
# the script runner), beside the engine's repeated propagation alone on the
# same evidence CSV.
add_executable(netmodule_inference_node_bench netmodule_inference_node_bench.cpp)
target_link_libraries(netmodule_inference_node_bench PRIVATE kbx_netmodule_gui kbx_dslib)
target_compile_definitions(netmodule_inference_node_bench PRIVATE
  KBX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data" KBX_CMD_DIR="${KBX_CMD}" KBX_ROOT_DIR="${KBX_ROOT}")
add_dependencies(netmodule_inference_node_bench kbxScript)
