# Per-page structure reads of a Word-structure file, next to xmllint over it.
target_link_libraries(bench_${name} PRIVATE docinfo_core platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/word-extraction/src)
