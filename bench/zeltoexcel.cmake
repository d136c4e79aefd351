# The results-to-spreadsheet node's run (a 10,000-row data sheet written into
# Calc in blocks of rows; the node's class runs in the program's process)
# beside `soffice --convert-to xls` of the same table.
add_executable(zeltoexcel_bench zeltoexcel_bench.cpp)
target_include_directories(zeltoexcel_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(zeltoexcel_bench PRIVATE kbx_zelto kbx_spreadsheet)
target_compile_definitions(zeltoexcel_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_LO_PROGRAM="/usr/lib/libreoffice/program")
add_dependencies(zeltoexcel_bench CalcApplication ZeltoNodeRun ImportKit)
