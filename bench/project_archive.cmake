# Export and import of a project holding 500 MB of data, against tar cf / xf.
add_executable(project_archive_bench project_archive_bench.cpp)
target_link_libraries(project_archive_bench PRIVATE kbx_model)
target_compile_definitions(project_archive_bench PRIVATE KBX_TAR11="$<TARGET_FILE:tar11>")
add_dependencies(project_archive_bench tar11)
