# The prediction node's evaluation of two models (tree and naive Bayes) on
# 1,000,000 rows: the libraries' answers, the node's join, agreement and
# cross-table scripts through the script engine, beside one awk program doing
# the same evaluation from the rows as text (and sort | uniq -c counting the
# answers' pairs for the cross tables).
add_executable(predict_node_bench ${CMAKE_CURRENT_LIST_DIR}/predict_node_bench.cpp
  ${CMAKE_SOURCE_DIR}/dialogs/analysis/PredictScripts.cpp)
target_link_libraries(predict_node_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(predict_node_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}")
add_dependencies(predict_node_bench TreePredict IndepBayes Norvex)
