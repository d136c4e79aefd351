# Paging a 1,000,000-row table in the data-sheet window against split.
add_executable(datasheet_bench datasheet_bench.cpp)
target_link_libraries(datasheet_bench PRIVATE kbx_datasheet)
target_compile_definitions(datasheet_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(datasheet_bench sheetCut)
