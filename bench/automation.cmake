# Out-of-process automation calls beside in-process ones.
# The probe class and its server program come from the automation tests.
add_executable(automation_bench automation_bench.cpp
  ${CMAKE_SOURCE_DIR}/tests/platform/automation/ProbeClass.cpp)
target_include_directories(automation_bench PRIVATE ${CMAKE_SOURCE_DIR}/tests/platform/automation)
target_link_libraries(automation_bench PRIVATE kbx_automation)
target_compile_definitions(automation_bench PRIVATE
  KBX_PROBE_SERVER="$<TARGET_FILE:automation_probe_server>")
add_dependencies(automation_bench automation_probe_server)
