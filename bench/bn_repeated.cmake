# Repeated propagation through the Network class over alarm evidence rows,
# beside pomegranate's predict_proba on the same rows.
add_executable(bn_repeated_bench bn_repeated_bench.cpp)
target_link_libraries(bn_repeated_bench PRIVATE kbx_bncom)
target_compile_definitions(bn_repeated_bench PRIVATE
  KBX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data" KBX_BENCH_DIR="${CMAKE_CURRENT_LIST_DIR}")
