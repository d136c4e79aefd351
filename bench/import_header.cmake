# The header step of a CSV import on a header of one name repeated: the
# names as the import takes them, and the import library's run on such a
# file (a limit line, no anchor).
add_executable(import_header_bench ${CMAKE_CURRENT_LIST_DIR}/import_header_bench.cpp)
target_link_libraries(import_header_bench PRIVATE kbx_dslib kbx_platform ${CMAKE_DL_LIBS})
target_compile_definitions(import_header_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(import_header_bench ImportKit)
