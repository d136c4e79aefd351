# The CSV-data node's run (a CSV file into a data-sheet file through the
# node-run server and its import library) beside sqlite3's .import.
add_executable(zeltocsv_bench zeltocsv_bench.cpp)
target_include_directories(zeltocsv_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(zeltocsv_bench PRIVATE kbx_automation kbx_platform kbx_dslib)
target_compile_definitions(zeltocsv_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(zeltocsv_bench ZeltoCsv ZeltoNodeRun ImportKit)
