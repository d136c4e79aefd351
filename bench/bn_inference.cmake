# Stratified sampling and Gibbs sampling on the reference networks.
add_executable(bn_inference_bench bn_inference_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/bnengine/ExactCases.cpp
  ${CMAKE_SOURCE_DIR}/tests/bnengine/InferenceAccuracy.cpp
  ${CMAKE_SOURCE_DIR}/tests/bnengine/ExactInference.cpp)
target_link_libraries(bn_inference_bench PRIVATE kbx_bnengine)
target_compile_definitions(bn_inference_bench PRIVATE KBX_SHARED_DIR="${CMAKE_SOURCE_DIR}/../shared")
