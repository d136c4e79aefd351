# DuckDB beside the table benchmarks (bench/DuckDb.h): its job script next to
# the package that bench/duckdb-install puts in <build>/bench/duckdb.
configure_file(${CMAKE_CURRENT_LIST_DIR}/duckdb_run.mjs ${CMAKE_BINARY_DIR}/bench/duckdb/duckdb_run.mjs COPYONLY)
