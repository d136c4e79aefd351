add_executable(diagram_bench diagram_bench.cpp)
# Graphviz's library for its side of the layout races, run in this process.
pkg_check_modules(BENCH_GVC REQUIRED IMPORTED_TARGET libgvc)
target_link_libraries(diagram_bench PRIVATE kbx_netmodule_gui kbx_bnengine PkgConfig::BENCH_GVC)
