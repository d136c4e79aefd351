# The CSV import of a dropped file and the SQL node's import on 1M and 10M
# rows beside sqlite3 .import of the same file (time and peak memory of each,
# every run in its own process), and the column listing of a 5M-row table
# on SQLite and on a private PostgreSQL server.  The SQL imports and the
# checks of the data-sheet files run in a child program of their own, out
# of the folder run-all walks.
add_executable(table_import_bench ${CMAKE_CURRENT_LIST_DIR}/table_import_bench.cpp)
target_include_directories(table_import_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(table_import_bench PRIVATE kbx_datasheet_db kbx_model kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(table_import_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_executable(table_import_child ${CMAKE_CURRENT_LIST_DIR}/table_import_child.cpp)
target_link_libraries(table_import_child PRIVATE kbx_dslib ${CMAKE_DL_LIBS})
target_compile_definitions(table_import_child PRIVATE KBX_CMD_DIR="${KBX_CMD}")
set_target_properties(table_import_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/children)
add_dependencies(table_import_bench ImportKit table_import_child)
