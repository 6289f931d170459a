# The font program converter of the conversion core; mutool extracts the fonts.
target_link_libraries(bench_${name} PRIVATE quircore_font_programs platform)
