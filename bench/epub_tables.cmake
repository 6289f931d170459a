# The EPUB kernel's Load, Open and Paginate of a generated table-heavy pandoc book.
target_link_libraries(bench_${name} PRIVATE jov_static platform)
