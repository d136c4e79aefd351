# The prediction libraries of trees, naive Bayes, boosting and bagging, and
# the model-set object through the node-run server, scoring 1,000,000 rows
# beside awk computing the same models on the same rows as text.
add_executable(predict_bench ${CMAKE_CURRENT_LIST_DIR}/predict_bench.cpp)
target_include_directories(predict_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/support)
target_link_libraries(predict_bench PRIVATE kbx_automation kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(predict_bench PRIVATE KBX_CMD_DIR="${KBX_CMD}" KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(predict_bench TreePredict IndepBayes BoostVote BagVote ModelBlend ZeltoNodeRun kbxDynLoad
  kbxDllHost kbxEnvTest)
