# The Word structure file run through the LibreOffice host, next to the
# office's own PDF export of the same document.
target_link_libraries(bench_${name} PRIVATE platform)
add_dependencies(bench_${name} docinfo-tool)
target_compile_definitions(bench_${name} PRIVATE DRAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
