# The page-by-page save measured through the shared library and its public
# headers, with the example book's page content.
set(example_dir ${CMAKE_SOURCE_DIR}/builder-kernel/builder/examples)
find_package(JPEG REQUIRED)
target_sources(bench_${name} PRIVATE ${example_dir}/BookContent.cpp ${example_dir}/FamilyContent.cpp ${example_dir}/RichContent.cpp)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/builder-kernel/builder/include ${example_dir})
target_link_libraries(bench_${name} PRIVATE QOBKernel JPEG::JPEG ZLIB::ZLIB)
# The book is saved with its binary schema files beside the library.
if(TARGET quir_schemas)
  add_dependencies(bench_${name} quir_schemas)
endif()
