# The font program converter and the TrueType subset writer of the conversion core.
target_link_libraries(bench_${name} PRIVATE quircore_font_programs)
target_compile_definitions(bench_${name} PRIVATE DRAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
