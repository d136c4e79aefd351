# Paging a 1,000,000-row table in the data-sheet window against split.
add_executable(datasheet_bench datasheet_bench.cpp)
target_link_libraries(datasheet_bench PRIVATE kbx_datasheet)
target_compile_definitions(datasheet_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(datasheet_bench sheetCut sheetcut_floor)
# The floor of the window's answering runs: a program started as sheetCut is
# (its own start and system calls on x86-64, the usual start elsewhere and
# under the sanitizers), which reads the parameter file and writes a fixed
# answer; out of the folder run-all walks.
set(_sheetcut_start ${CMAKE_SOURCE_DIR}/outside/sheettools/SheetCutStart.cpp)
if(KBX_SANITIZE OR KBX_FUZZ OR NOT CMAKE_SYSTEM_PROCESSOR MATCHES "^(x86_64|AMD64)$")
  add_executable(sheetcut_floor sheetcut_floor.cpp)
else()
  add_executable(sheetcut_floor sheetcut_floor.cpp ${_sheetcut_start})
  target_compile_definitions(sheetcut_floor PRIVATE KBX_SHEETCUT_OWN_START)
  target_compile_options(sheetcut_floor PRIVATE -fno-exceptions -fno-rtti -fno-stack-protector)
  set_source_files_properties(${_sheetcut_start} TARGET_DIRECTORY sheetcut_floor PROPERTIES
    SKIP_UNITY_BUILD_INCLUSION ON
    COMPILE_OPTIONS "-ffreestanding;$<$<CXX_COMPILER_ID:GNU>:-fno-tree-loop-distribute-patterns>")
  target_link_options(sheetcut_floor PRIVATE -static -nostdlib)
  target_link_libraries(sheetcut_floor PRIVATE gcc)
endif()
set_target_properties(sheetcut_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/children)
