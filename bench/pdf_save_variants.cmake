# The PDF kernel's static twin with libPixelCodec.so beside it; Ghostscript, c44
# and cjb2 are run as programs next to it.
target_link_libraries(bench_${name} PRIVATE snu_static platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/pdf-kernel/src
  ${CMAKE_SOURCE_DIR}/encode-filters/include)
add_dependencies(bench_${name} PixelCodec)
