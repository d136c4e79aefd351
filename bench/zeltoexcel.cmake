# The results-to-spreadsheet node's run (a 65,000-row data sheet written into
# a new workbook in a running Calc in blocks of rows, stored as .xls; the
# node's class runs in the program's process) beside a python3-uno script
# doing the same steps.
add_executable(zeltoexcel_bench zeltoexcel_bench.cpp)
target_include_directories(zeltoexcel_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(zeltoexcel_bench PRIVATE kbx_zelto kbx_spreadsheet kbx_dslib)
target_compile_definitions(zeltoexcel_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
add_dependencies(zeltoexcel_bench CalcApplication ZeltoNodeRun ImportKit)
