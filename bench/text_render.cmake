# Pages of a converted text book drawn at 150 dpi through the document kernel,
# next to pdftoppm on the PDF mutool makes from the same text.
target_link_libraries(bench_${name} PRIVATE QUIRCore zem_kernel zem_render platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/conversion-core/include
  ${CMAKE_SOURCE_DIR}/document-kernel/src ${CMAKE_SOURCE_DIR}/document-kernel/include)
add_dependencies(bench_${name} OstralProcessor ostral_resources)
