# The complex block processor on 1 MB of mixed Chinese and Latin paragraphs,
# with Pango (through complex_layout_pango.py) as its peer.
pkg_check_modules(BENCH_COMPLEX_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/text-layout/tests/RealTextSamples.cpp
  ${CMAKE_SOURCE_DIR}/text-layout/tests/FontFiles.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/text-layout/tests)
target_compile_definitions(bench_${name} PRIVATE DRAVO_BENCH_DIR="${CMAKE_CURRENT_SOURCE_DIR}")
target_link_libraries(bench_${name} PRIVATE OstralProcessor platform PkgConfig::BENCH_COMPLEX_FONTCONFIG)
add_dependencies(bench_${name} ostral_resources)
