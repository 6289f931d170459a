# The TrueType subset writer of the document kernel.
target_link_libraries(bench_${name} PRIVATE zem_truetype platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/document-kernel/src/fonts/truetype)
