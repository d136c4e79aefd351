# Structure and table learning: the engine's side of a run against a probe in
# place of the learning library, the System class, and the learning library
# stand-in itself.
set(_testlib ${CMAKE_BINARY_DIR}/testlib)

# The probe, named as the learning library in a folder of its own.
add_library(lernix_probe MODULE learning/ProbeLernix.cpp)
set_target_properties(lernix_probe PROPERTIES PREFIX "" OUTPUT_NAME Lernix
  LIBRARY_OUTPUT_DIRECTORY ${_testlib}/lernixprobe CXX_VISIBILITY_PRESET hidden)
# Libraries for the System's EM update: one with "em", one without.
add_library(em_test_library MODULE learning/EmTestLibrary.cpp)
add_library(no_em_library MODULE learning/NoEmLibrary.cpp)
set_target_properties(em_test_library no_em_library PROPERTIES PREFIX ""
  LIBRARY_OUTPUT_DIRECTORY ${_testlib} CXX_VISIBILITY_PRESET hidden)

kbx_test(bnengine_learning_tests SOURCES
  learning/LearningJobTest.cpp learning/NodeLearningTest.cpp learning/SystemTest.cpp
  learning/LernixTest.cpp learning/LernixScoreTest.cpp learning/LernixEmTest.cpp
  LIBS kbx_bncom kbx_lernix)
add_dependencies(bnengine_learning_tests Lernix lernix_probe em_test_library no_em_library)
target_compile_definitions(bnengine_learning_tests PRIVATE
  LERNIX_PROBE_FOLDER="${_testlib}/lernixprobe"
  EM_TEST_LIBRARY="${_testlib}/em_test_library.so"
  NO_EM_LIBRARY="${_testlib}/no_em_library.so")
kbx_bnengine_sanitize(bnengine_learning_tests)
