# Fails when the build names a path in a folder beside the source tree: a
# checkout must configure, build and test with nothing next to it.
#   cmake -DSOURCE_DIR=<source tree> -DBINARY_DIR=<build folder> -P CheckTreePaths.cmake
# Reads the cache, the build rules and the test lists of the build folder;
# a path counts when, with its ".." parts resolved, it lies in the folder that
# holds the source tree but neither in the source tree nor in the build folder.
foreach(v SOURCE_DIR BINARY_DIR)
  if(NOT ${v})
    message(FATAL_ERROR "${v} is not set")
  endif()
  cmake_path(NORMAL_PATH ${v})
  string(REGEX REPLACE "/$" "" ${v} "${${v}}")
endforeach()
cmake_path(GET SOURCE_DIR PARENT_PATH parent)
if(parent STREQUAL "/" OR parent STREQUAL "")
  message(STATUS "the source tree sits at the top of the file system: nothing lies beside it")
  return()
endif()

set(files "${BINARY_DIR}/CMakeCache.txt")
file(GLOB_RECURSE more "${BINARY_DIR}/build.ninja" "${BINARY_DIR}/*/flags.make"
     "${BINARY_DIR}/CTestTestfile.cmake" "${BINARY_DIR}/*/CTestTestfile.cmake")
list(APPEND files ${more})
# Build folders that tests make inside this one (their scratch folders, the
# fuzz programs' compile check) are theirs, and change while the tests run.
string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" binary_re "${BINARY_DIR}")
list(FILTER files EXCLUDE REGEX "^${binary_re}/(testwork|fuzz-build)/")

string(REGEX REPLACE "([][+.*()^$?|\\\\])" "\\\\\\1" parent_re "${parent}")
set(outside)
foreach(f IN LISTS files)
  if(NOT EXISTS "${f}")
    message(FATAL_ERROR "missing ${f}: configure the build first")
  endif()
  file(STRINGS "${f}" lines REGEX "${parent_re}/")
  foreach(line IN LISTS lines)
    string(REGEX MATCHALL "${parent_re}/[^ \t\"';:,$)]*" paths "${line}")
    foreach(p IN LISTS paths)
      cmake_path(NORMAL_PATH p)
      string(REGEX REPLACE "/$" "" p "${p}")
      cmake_path(IS_PREFIX SOURCE_DIR "${p}" NORMALIZE in_source)
      cmake_path(IS_PREFIX BINARY_DIR "${p}" NORMALIZE in_build)
      cmake_path(IS_PREFIX parent "${p}" NORMALIZE beside)
      if(beside AND NOT in_source AND NOT in_build)
        list(APPEND outside "${p} (in ${f})")
      endif()
    endforeach()
  endforeach()
endforeach()

if(outside)
  list(REMOVE_DUPLICATES outside)
  list(JOIN outside "\n  " text)
  message(FATAL_ERROR "the build names paths beside the source tree ${SOURCE_DIR}:\n  ${text}")
endif()
list(LENGTH files n)
message(STATUS "no path beside ${SOURCE_DIR} in ${n} build files")
