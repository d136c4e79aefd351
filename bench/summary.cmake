# StatSummary's sums and means by one key over 10 million rows beside awk and
# sqlite3 GROUP BY on the same rows.
add_executable(summary_bench ${CMAKE_CURRENT_LIST_DIR}/summary_bench.cpp)
target_link_libraries(summary_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(summary_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(summary_bench StatSummary)
