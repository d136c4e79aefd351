# Writing and reading a binary data sheet against cat.
add_executable(qdt_bench qdt_bench.cpp)
target_link_libraries(qdt_bench PRIVATE kbx_dslib)
