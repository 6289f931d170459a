# The filter layer and the kernel's pixel routines; qpdf, pdfimages and tificc
# run as programs next to them, pixman's bilinear filter as a library.
pkg_check_modules(BENCH_PIXMAN REQUIRED IMPORTED_TARGET pixman-1)
target_link_libraries(bench_${name} PRIVATE snu_static platform platform_filters PkgConfig::BENCH_PIXMAN ZLIB::ZLIB)
add_dependencies(bench_${name} pdf_kernel_resources)
