# The EPUB kernel's page parser on a 2 MB spine item with a book style sheet.
target_link_libraries(bench_${name} PRIVATE jov_static platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/epub-kernel/fuzz)
