# The grouping export of ScriptPlug on a 10-million-row sheet (a numeric
# column into 5 intervals, a text column into 3 sets) beside awk binning the
# same rows as comma-separated text.
add_executable(grouping_bench ${CMAKE_CURRENT_LIST_DIR}/grouping_bench.cpp)
target_link_libraries(grouping_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(grouping_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(grouping_bench ScriptPlug Norvex)
