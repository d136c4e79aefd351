# Helpers shared by every subsystem's CMakeLists.

# kbx_program(NAME sources...): a program placed in the system root.
function(kbx_program name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KBX_ROOT})
endfunction()

# kbx_command(NAME sources...): a command program placed in the command folder.
function(kbx_command name)
  add_executable(${name} ${ARGN})
  set_target_properties(${name} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${KBX_CMD})
endfunction()

# kbx_plugin(NAME sources...): a plug-in library (NAME.so) in the command folder,
# loaded by file name and export name.
function(kbx_plugin name)
  add_library(${name} MODULE ${ARGN})
  set_target_properties(${name} PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${KBX_CMD}
    CXX_VISIBILITY_PRESET hidden)
endfunction()

# kbx_test_environment(TEST [VAR=VALUE...]): the environment of a registered
# test.  Every test gets its own home and XDG base folders under
# build/testhome/TEST, so nothing a test or a program it starts writes to the
# user's home (settings files, module folders, caches) reaches the real one.
function(kbx_test_environment test)
  set(home ${CMAKE_BINARY_DIR}/testhome/${test})
  file(MAKE_DIRECTORY ${home}/home ${home}/config ${home}/data ${home}/cache)
  set_tests_properties(${test} PROPERTIES ENVIRONMENT
    "HOME=${home}/home;XDG_CONFIG_HOME=${home}/config;XDG_DATA_HOME=${home}/data;XDG_CACHE_HOME=${home}/cache;${ARGN}")
endfunction()

# kbx_test(NAME SOURCES a.cpp b.cpp LIBS x y): one GoogleTest program, registered
# with CTest; GUI tests run offscreen, tests run from their own scratch folder
# with their own home folders.
# A test program's own files (GoogleTest's macros expand to much code) are
# compiled for debugging, -Og, in half the time of -O2; the libraries they
# test keep the build type's optimisation.
# They are also compiled together, several in one unit (CMake's unity build):
# each unit loads the precompiled headers once instead of once a file, which
# took most of a small test file's time.  Files listed after ALONE are
# compiled on their own: their file-local helpers share names with another
# file's of the same program.
function(kbx_test_compile_options target)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU" AND NOT CMAKE_BUILD_TYPE STREQUAL "Debug")
    target_compile_options(${target} PRIVATE -Og)
  endif()
endfunction()

function(kbx_test name)
  cmake_parse_arguments(T "" "" "SOURCES;LIBS;ALONE" ${ARGN})
  set(workdir ${CMAKE_BINARY_DIR}/testwork/${name})
  # The entry into the scratch folder is compiled once for every test program:
  # it finds the program's folder by the program's name.  Beside it, the
  # failure of the running test for helpers shared with the benchmarks.
  if(NOT TARGET kbx_test_scratch)
    add_library(kbx_test_scratch OBJECT ${CMAKE_SOURCE_DIR}/tests/support/EnterScratchFolder.cpp
                ${CMAKE_SOURCE_DIR}/tests/support/TestFailure.cpp)
    target_link_libraries(kbx_test_scratch PRIVATE GTest::gtest)
    target_compile_definitions(kbx_test_scratch PRIVATE KBX_TEST_WORK_ROOT="${CMAKE_BINARY_DIR}/testwork")
    set_target_properties(kbx_test_scratch PROPERTIES DISABLE_PRECOMPILE_HEADERS ON)
  endif()
  add_executable(${name} ${T_SOURCES} ${T_ALONE} $<TARGET_OBJECTS:kbx_test_scratch>)
  set_target_properties(${name} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
  if(T_ALONE)
    set_source_files_properties(${T_ALONE} TARGET_DIRECTORY ${name} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
  endif()
  target_link_libraries(${name} PRIVATE ${T_LIBS} GTest::gtest GTest::gtest_main)
  kbx_test_compile_options(${name})
  target_compile_definitions(${name} PRIVATE
    KBX_TEST_DATA_DIR="${CMAKE_SOURCE_DIR}/tests/data"
    KBX_BUILD_ROOT="${KBX_ROOT}"
    KBX_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
    KBX_TEST_WORK_DIR="${workdir}")
  file(MAKE_DIRECTORY ${workdir})
  add_test(NAME ${name} COMMAND ${name} WORKING_DIRECTORY ${workdir})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
  kbx_test_environment(${name} QT_QPA_PLATFORM=offscreen LANG=C.UTF-8 KBX_TEST=1)
endfunction()

# kbx_unity_builds(): compiles the files of every library, program, plug-in,
# fuzz target and benchmark several to a unit (CMake's unity build), as the
# test programs already are: a unit loads the precompiled headers once
# instead of once a file, and parses the project's shared headers once.
# Called once, after every target is defined.  Files of one target share a
# unit, so their file-local names (anonymous-namespace helpers, constants,
# file-scope using-declarations) must differ; a file that cannot be compiled
# with others is listed in cmake/UnityAlone.cmake.
option(KBX_UNITY "Compile the product's files several to a unit" ON)
function(kbx_unity_builds)
  if(NOT KBX_UNITY)
    return()
  endif()
  include(${CMAKE_SOURCE_DIR}/cmake/UnityAlone.cmake)
  list(TRANSFORM KBX_UNITY_ALONE PREPEND ${CMAKE_SOURCE_DIR}/)
  _kbx_targets_in(targets ${CMAKE_SOURCE_DIR})
  foreach(t IN LISTS targets)
    get_target_property(type ${t} TYPE)
    if(NOT type MATCHES "^(STATIC_LIBRARY|SHARED_LIBRARY|MODULE_LIBRARY|OBJECT_LIBRARY|EXECUTABLE)$")
      continue()
    endif()
    get_target_property(unity ${t} UNITY_BUILD)
    # The header donors (cmake/pch) compile one file each.
    if(unity OR t MATCHES "^kbx_pch_")
      continue()
    endif()
    set_target_properties(${t} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 16)
    get_target_property(dir ${t} SOURCE_DIR)
    get_target_property(sources ${t} SOURCES)
    foreach(s IN LISTS sources)
      cmake_path(ABSOLUTE_PATH s BASE_DIRECTORY "${dir}" NORMALIZE OUTPUT_VARIABLE file)
      if(file IN_LIST KBX_UNITY_ALONE)
        set_source_files_properties(${file} TARGET_DIRECTORY ${t} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
endfunction()
