# The decision-tree workbench growing a tree on 1,000,000 rows, beside
# scikit-learn's DecisionTreeClassifier (Debian python3-sklearn) fitting the
# same rows with the same depth and leaf settings; both trees are scored on
# the same held-out rows.
add_executable(treebench_bench ${CMAKE_CURRENT_LIST_DIR}/treebench_bench.cpp)
target_link_libraries(treebench_bench PRIVATE kbx_treebench)
