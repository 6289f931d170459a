# Printing through the PDF kernel's GDI device (hul_pdf print) as whole
# processes, next to tiff2ps -2 and pdftocairo -ps on the same inputs.
target_link_libraries(bench_${name} PRIVATE platform)
add_dependencies(bench_${name} hul_pdf)
