# The document kernel saving books of the example program, which the benchmark
# makes beside itself; zlib deflates the same bytes.
target_link_libraries(bench_${name} PRIVATE zem_parts qob_package platform)
if(TARGET qob_book_example)
  add_dependencies(bench_${name} qob_book_example)
endif()
target_link_libraries(bench_${name} PRIVATE ZLIB::ZLIB)
