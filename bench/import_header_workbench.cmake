# A CSV of 20,000 columns all named "x" imported through the installed
# workbench (scripts/install.sh into a scratch folder, the program driven
# over its UI driver as the installed tests drive it), against the same
# file with distinct names; the install needs the whole build.
add_executable(import_header_workbench_bench ${CMAKE_CURRENT_LIST_DIR}/import_header_workbench_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/e2e/InstalledWorkbench.cpp)
target_link_libraries(import_header_workbench_bench PRIVATE
  kbx_automation kbx_platform kbx_spreadsheet kbx_dslib Qt6::Core GTest::gtest)
target_compile_definitions(import_header_workbench_bench PRIVATE
  KBX_E2E_SCRATCH="${CMAKE_BINARY_DIR}/bench-scratch/import-header-workbench"
  KBX_BUILD_DIR="${CMAKE_BINARY_DIR}"
  KBX_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(import_header_workbench_bench KBX)
# Compiled as the installed tests are (their harness is a test file).
set_target_properties(import_header_workbench_bench PROPERTIES UNITY_BUILD OFF)
kbx_test_compile_options(import_header_workbench_bench)
