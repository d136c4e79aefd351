# The decision-tree workbench growing a tree on 1,000,000 rows, beside GNU
# sort ordering the same numeric column.
add_executable(treebench_bench ${CMAKE_CURRENT_LIST_DIR}/treebench_bench.cpp)
target_link_libraries(treebench_bench PRIVATE kbx_treebench)
