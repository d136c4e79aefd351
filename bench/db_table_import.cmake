# The database-table node's import: a 200,000-row SQLite table read by the
# import library's "db_import" (connected through unixODBC, rows read with
# libsqlite3) and written as a data-sheet file, against the sqlite3 shell
# writing the same table as CSV.
add_executable(db_table_import_bench ${CMAKE_CURRENT_LIST_DIR}/db_table_import_bench.cpp)
target_link_libraries(db_table_import_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(db_table_import_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(db_table_import_bench ImportKit)
