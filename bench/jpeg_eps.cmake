# A JPEG to EPS through RasterInput.ipn and ipn-host, next to ImageMagick.
add_dependencies(bench_${name} ipn-host RasterInput)
target_link_libraries(bench_${name} PRIVATE platform)
target_compile_definitions(bench_${name} PRIVATE IPN_HOST="$<TARGET_FILE:ipn-host>"
  RASTER_INPUT="$<TARGET_FILE:RasterInput>")
