# The PDF kernel with its render layer (the processing document draws through
# the raster device); pdftoppm and mutool are run as programs next to it.
target_link_libraries(bench_${name} PRIVATE snu_static snu_render platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/pdf-kernel/src)
