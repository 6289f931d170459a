# The EPUB engine's tests. Included by the core's CMakeLists after its targets.
dravo_test(quircore_epub_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/epub LIBS quircore_static)

if(TARGET quircore_epub_tests)
  target_sources(quircore_epub_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/CoreTestSupport.cpp)
  target_compile_definitions(quircore_epub_tests PRIVATE
    QUIRCORE_PACKAGE_READER="${CMAKE_SOURCE_DIR}/builder-kernel/package/tests/xda_reader.py")
  add_dependencies(quircore_epub_tests QUIRCore JOVKernel)
  foreach(tool quir_schemas qob_sxc_decode)
    if(TARGET ${tool})
      add_dependencies(quircore_epub_tests ${tool})
    endif()
  endforeach()
  # fontconfig keeps what it parsed of its configuration for the process.
  set_property(TEST quircore_epub_tests APPEND PROPERTY ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/text/lsan.supp")
endif()
