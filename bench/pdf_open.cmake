# The PDF kernel's static twin; qpdf is run as a program next to it.
target_link_libraries(bench_${name} PRIVATE snu_static platform)
