# Sampling 10 % of a 10-million-row sheet through the sampling export, beside shuf -n.
add_executable(sample_bench ${CMAKE_CURRENT_LIST_DIR}/sample_bench.cpp)
target_link_libraries(sample_bench PRIVATE kbx_dslib kbx_system ${CMAKE_DL_LIBS})
target_compile_definitions(sample_bench PRIVATE SAMPLE_PLUG_PATH="${KBX_CMD}/SamplePlug.so")
add_dependencies(sample_bench SamplePlug)
