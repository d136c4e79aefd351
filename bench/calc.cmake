# Cells written into Calc by late-bound calls on "Excel.Application", beside
# Calc's own conversion of the same table from CSV.
add_executable(calc_bench calc_bench.cpp)
target_link_libraries(calc_bench PRIVATE kbx_spreadsheet kbx_dslib)
target_compile_definitions(calc_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_LO_PROGRAM="/usr/lib/libreoffice/program" KBX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
add_dependencies(calc_bench CalcApplication)
