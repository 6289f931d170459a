# The PDF engine measured through the conversion core's exported entry.
target_link_libraries(bench_${name} PRIVATE QUIRCore platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/conversion-core/include)
add_dependencies(bench_${name} SNUParserKernel quir_schemas)
