# One pass of a module loop against one plain run of its node, through the
# real windows offscreen on a copy of the install tree (as the end-to-end
# tests set it up).
find_package(Qt6 REQUIRED COMPONENTS Test)
add_executable(loop_step_bench loop_step_bench.cpp ${CMAKE_SOURCE_DIR}/tests/support/EnterScratchFolder.cpp)
target_link_libraries(loop_step_bench PRIVATE kbx_shell kbx_flow kbx_dialogs_prep kbx_workspace_gui kbx_kbxreport
  kbx_execution_gui kbx_dslib Qt6::Test GTest::gtest)
target_compile_definitions(loop_step_bench PRIVATE
  KBX_BUILD_ROOT="${KBX_ROOT}"
  KBX_TEST_WORK_DIR="${CMAKE_BINARY_DIR}/benchwork/loop_step")
add_dependencies(loop_step_bench KBX tar11 kbx_default_user_tree ScriptPlug Norvex ZeltoNodeRun kbxDynLoad kbxDllHost RowPick
  ImportKit kbx_node_pictures)
# GCC 12 crashes (an internal compiler error in its inliner) compiling this
# file with the Qt and GoogleTest precompiled headers.
set_source_files_properties(loop_step_bench.cpp PROPERTIES SKIP_PRECOMPILE_HEADERS ON)
