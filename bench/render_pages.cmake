# A book of scanned pages drawn through RenderPage and the raster render device
# decoding and drawing the pages at 150 dpi, next to pdftoppm and mutool on the
# img2pdf PDF of the same pages.
target_link_libraries(bench_${name} PRIVATE zem_kernel zem_render platform)
