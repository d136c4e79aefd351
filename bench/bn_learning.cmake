# Structure learning through the System class and the learning library from
# alarm rows, beside Weka's BayesNet with hill climbing (Debian weka).
add_executable(bn_learning_bench bn_learning_bench.cpp)
target_link_libraries(bn_learning_bench PRIVATE kbx_bncom kbx_lernix)
add_dependencies(bn_learning_bench Lernix)
target_compile_definitions(bn_learning_bench PRIVATE
  KBX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data" KBX_BUILD_ROOT="${KBX_ROOT}")
