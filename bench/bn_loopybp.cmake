# Loopy belief propagation beside variable elimination on the reference networks.
add_executable(bn_loopybp_bench bn_loopybp_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/bnengine/ExactCases.cpp
  ${CMAKE_SOURCE_DIR}/tests/bnengine/ExactInference.cpp)
target_link_libraries(bn_loopybp_bench PRIVATE kbx_bnengine)
target_compile_definitions(bn_loopybp_bench PRIVATE KBX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data")
