# The PDF engine's tests. Included by the core's CMakeLists after its targets.
dravo_test(quircore_pdf_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/pdf LIBS quircore_static)

if(TARGET quircore_pdf_tests)
  target_sources(quircore_pdf_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/CoreTestSupport.cpp)
  target_compile_definitions(quircore_pdf_tests PRIVATE
    QUIRCORE_PACKAGE_READER="${CMAKE_SOURCE_DIR}/builder-kernel/package/tests/xda_reader.py")
  add_dependencies(quircore_pdf_tests QUIRCore SNUParserKernel)
  foreach(tool quir_schemas qob_sxc_decode zemtool)
    if(TARGET ${tool})
      add_dependencies(quircore_pdf_tests ${tool})
    endif()
  endforeach()
  # fontconfig keeps what it parsed of its configuration for the process.
  set_property(TEST quircore_pdf_tests APPEND PROPERTY ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/text/lsan.supp")
endif()
# The long entries' seconds on two cores: they start first on a fresh clone.
dravo_test_cost(quircore_pdf_tests 81)
