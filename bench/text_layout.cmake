# The block text layout, laying a Chinese novel-sized text out page by page.
pkg_check_modules(BENCH_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_link_libraries(bench_${name} PRIVATE OstralProcessor platform PkgConfig::BENCH_FONTCONFIG)
add_dependencies(bench_${name} ostral_resources)
target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/text-layout/tests/FontFiles.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/text-layout/tests)
