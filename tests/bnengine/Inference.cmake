# Tests of the inference framework, stratified sampling and Markov-chain Monte
# Carlo (included from this folder's CMakeLists.txt).
kbx_test(bnengine_inference_tests SOURCES
  InferenceFrameworkTest.cpp MssmTest.cpp McmcTest.cpp ExactPosteriorTest.cpp
  ExactCases.cpp InferenceAccuracy.cpp JoinTreeTest.cpp ExactInference.cpp SamplerNoticeTest.cpp
  LIBS kbx_bnengine)
kbx_bnengine_sanitize(bnengine_inference_tests)
