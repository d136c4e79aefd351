# A library run through the node-run server (host process, sheet in and out)
# against reading and writing the same sheet in one process.
add_executable(noderun_bench noderun_bench.cpp)
target_include_directories(noderun_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(noderun_bench PRIVATE kbx_automation kbx_dslib)
target_compile_definitions(noderun_bench PRIVATE
  KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_PROBE_PLUGIN_DIR="${CMAKE_BINARY_DIR}/testplugins")
add_dependencies(noderun_bench ZeltoNodeRun NodeRunProbe)
