# A load module of the optimisation product's stand-in solving a 300 x 300
# transportation LP, beside glpsol on the same model and data.
add_executable(zeltosbm_bench zeltosbm_bench.cpp)
target_link_libraries(zeltosbm_bench PRIVATE kbx_platform)
target_compile_definitions(zeltosbm_bench PRIVATE KBX_BUILD_ROOT="${KBX_ROOT}")
add_dependencies(zeltosbm_bench sabrelc zeltolm)
