# The pivot-table node's summary script (through the script runner) on a
# 1,000,000-row data-sheet file beside sqlite3 GROUP BY on the same rows.
add_executable(pivot_bench ${CMAKE_CURRENT_LIST_DIR}/pivot_bench.cpp)
target_link_libraries(pivot_bench PRIVATE kbx_sheetbridge kbx_system)
target_compile_definitions(pivot_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(pivot_bench kbxScript Norvex)
