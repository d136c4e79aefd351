# Paging a 1,000,000-row table in the data-sheet window against split.
add_executable(datasheet_bench datasheet_bench.cpp)
target_link_libraries(datasheet_bench PRIVATE kbx_datasheet)
target_compile_definitions(datasheet_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(datasheet_bench sheetCut sheetcut_floor)
# The floor of the window's answering runs: a program started as sheetCut is
# (with its own start where sheetCut has it) that reads the parameter file and
# writes a fixed answer; out of the folder run-all walks.
add_executable(sheetcut_floor sheetcut_floor.cpp)
get_property(_own_start GLOBAL PROPERTY KBX_SHEETCUT_OWN_START)
if(_own_start)
  kbx_link_own_start(sheetcut_floor)
endif()
set_target_properties(sheetcut_floor PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bench/children)
