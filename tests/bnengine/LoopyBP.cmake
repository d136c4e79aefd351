# Tests of loopy, annealed and hybrid belief propagation (included from this
# folder's CMakeLists.txt).
kbx_test(bnengine_loopybp_tests SOURCES
  BpParamsTest.cpp BpNodeTest.cpp LoopyBPTest.cpp LoopyBPExactTest.cpp
  ExactInference.cpp ExactCases.cpp
  ALONE AnnealedHybridTest.cpp LIBS kbx_bnengine)
kbx_bnengine_sanitize(bnengine_loopybp_tests)
