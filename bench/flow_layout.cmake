# The HTML block processor laying 1 MB of Chinese and Latin paragraphs into
# 600 x 800 px pages, with mutool's HTML layout as its peer.
pkg_check_modules(BENCH_FLOW_FONTCONFIG REQUIRED IMPORTED_TARGET fontconfig)
target_sources(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/text-layout/tests/RealTextSamples.cpp
  ${CMAKE_SOURCE_DIR}/text-layout/tests/FontFiles.cpp ${CMAKE_SOURCE_DIR}/text-layout/tests/FlowContent.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/text-layout/tests)
target_link_libraries(bench_${name} PRIVATE OstralProcessor platform PkgConfig::BENCH_FLOW_FONTCONFIG)
add_dependencies(bench_${name} ostral_resources)
