# The EPUB kernel's Load, Open and Paginate of a generated pandoc book and the Debian books.
target_link_libraries(bench_${name} PRIVATE jov_static platform)
