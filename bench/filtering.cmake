# The filtering export of ScriptPlug on a 10-million-row sheet (read, filter,
# result sheet) beside awk filtering the same rows as comma-separated text.
add_executable(filtering_bench ${CMAKE_CURRENT_LIST_DIR}/filtering_bench.cpp)
target_link_libraries(filtering_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(filtering_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(filtering_bench ScriptPlug Norvex)
