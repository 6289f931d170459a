# The document kernel's grammars and model over a book of the example
# program, which the benchmark makes beside itself.
target_link_libraries(bench_${name} PRIVATE zem_schema qob_package platform)
target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/document-kernel/tools/BookReader.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/document-kernel/tools)
if(TARGET qob_book_example)
  add_dependencies(bench_${name} qob_book_example)
endif()
