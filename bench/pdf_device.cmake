# The PDF raster render device next to the same calls on plain cairo.
target_link_libraries(bench_${name} PRIVATE snu_render)
