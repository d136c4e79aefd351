# Joining the step tables of an accumulating module loop against cat.
add_executable(loop_bench loop_bench.cpp)
target_link_libraries(loop_bench PRIVATE kbx_rowpick kbx_dslib)
