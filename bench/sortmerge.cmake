# Pellmond's sort of 10 million rows on two keys within 64 MB beside GNU sort
# with the same memory, and its merge of two 10-million-row tables on one key
# beside sort + join, each also beside DuckDB at its default threads
# (bench/DuckDb.h).
add_executable(sortmerge_bench ${CMAKE_CURRENT_LIST_DIR}/sortmerge_bench.cpp)
target_link_libraries(sortmerge_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(sortmerge_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(sortmerge_bench Pellmond)
