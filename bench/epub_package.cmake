# The EPUB kernel's package layer: loading a 5,000-item book and reading every item.
target_link_libraries(bench_${name} PRIVATE jov_static platform)
