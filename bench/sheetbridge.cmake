# The spreadsheet link's round trip (its data-sheet file into a sheet of its
# workbook, the workbook saved, the sheet back into a data-sheet file) in a
# running Calc beside a python3-uno script doing the same steps.
add_executable(sheetbridge_bench sheetbridge_bench.cpp)
target_link_libraries(sheetbridge_bench PRIVATE kbx_sheetbridge kbx_spreadsheet kbx_dslib)
target_compile_definitions(sheetbridge_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
add_dependencies(sheetbridge_bench SheetBridge CalcApplication kbxScript Norvex)
