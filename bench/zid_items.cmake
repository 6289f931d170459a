# ZID item writes and the 2.x to 4.0 conversion, through razuz-tool, next to cp.
add_dependencies(bench_${name} razuz-tool)
target_link_libraries(bench_${name} PRIVATE platform)
target_compile_definitions(bench_${name} PRIVATE RAZUZ_TOOL="$<TARGET_FILE:razuz-tool>")
