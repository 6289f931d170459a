# The document kernel's file and document objects over books of the example
# program, which the benchmark makes beside itself; qpdf and img2pdf run as programs.
target_link_libraries(bench_${name} PRIVATE zem_parts qob_package platform)
if(TARGET qob_book_example)
  add_dependencies(bench_${name} qob_book_example)
endif()
