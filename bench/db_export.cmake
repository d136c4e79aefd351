# A result written into an SQLite table by the script engine's
# write_table_to_db (connected through unixODBC, rows written with
# libsqlite3), against sqlite3's .import of the same CSV.
add_executable(db_export_bench db_export_bench.cpp)
target_link_libraries(db_export_bench PRIVATE kbx_norvex)
