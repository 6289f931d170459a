# The TIFF engine measured through the conversion core's exported entry; the
# pages are written with libtiff.
pkg_check_modules(BENCH_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
target_link_libraries(bench_${name} PRIVATE QUIRCore platform PkgConfig::BENCH_TIFF)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/conversion-core/include)
add_dependencies(bench_${name} QUIRCore)
if(TARGET quir_schemas)
  add_dependencies(bench_${name} quir_schemas)
endif()
