# The raster render device decoding and drawing scanned pages at 150 dpi, next
# to pdftoppm and mutool on the img2pdf PDF of the same pages.
target_link_libraries(bench_${name} PRIVATE zem_render platform)
