# A spreadsheet-link round trip (data-sheet file into a sheet, the sheet back
# into a data-sheet file) beside Calc's own CSV conversion there and back.
add_executable(sheetbridge_bench sheetbridge_bench.cpp)
target_link_libraries(sheetbridge_bench PRIVATE kbx_sheetbridge kbx_spreadsheet kbx_dslib)
target_compile_definitions(sheetbridge_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_LO_PROGRAM="/usr/lib/libreoffice/program")
add_dependencies(sheetbridge_bench SheetBridge CalcApplication kbxScript Norvex)
