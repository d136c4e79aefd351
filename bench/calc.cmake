# Cells written into Calc by late-bound calls on "Excel.Application", beside
# Calc's own conversion of the same table from CSV.
add_executable(calc_bench calc_bench.cpp)
target_link_libraries(calc_bench PRIVATE kbx_spreadsheet)
target_compile_definitions(calc_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_LO_PROGRAM="/usr/lib/libreoffice/program")
add_dependencies(calc_bench CalcApplication)
