# Opening and saving a project whose data file is large, against copying
# that data file once.
add_executable(project_bench project_bench.cpp)
target_link_libraries(project_bench PRIVATE kbx_model)
