# The import library's text import ("import" under a "##DataImport" file) of a
# 10-million-row, five-column CSV, one column cleaned by "標準偏差" and
# "平均値", at the work memory of the system parameters, beside sqlite3
# :memory: .import of the same file.
add_executable(import_bench ${CMAKE_CURRENT_LIST_DIR}/import_bench.cpp)
target_link_libraries(import_bench PRIVATE kbx_dslib kbx_system kbx_platform ${CMAKE_DL_LIBS})
target_compile_definitions(import_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(import_bench ImportKit)
