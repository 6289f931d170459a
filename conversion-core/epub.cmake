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

if(TARGET quircore_epub_tests)
  get_test_property(quircore_epub_tests ENVIRONMENT epub_environment)
  # Converting Debian's EPUB books takes seconds each: an entry of its own.
  add_test(NAME quircore_epub_debian
    COMMAND quircore_epub_tests --gtest_brief=1 --gtest_filter=EpubEngineTest.DebianBooksFollowTheKernel
    WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  set_tests_properties(quircore_epub_debian PROPERTIES ENVIRONMENT "${epub_environment};DRAVO_CONVERT_DEBIAN=1")
  # The command line: JobRunner -c -i book.epub -o book.quir.
  # job-runner/ comes after this folder: its target is resolved when the build is generated.
  if(EXISTS ${CMAKE_SOURCE_DIR}/job-runner/CMakeLists.txt)
    add_dependencies(quircore_epub_tests JobRunner)
    add_test(NAME quircore_epub_jobrunner
      COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/tests/epub/jobrunner_epub.sh ${CMAKE_SOURCE_DIR} ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(quircore_epub_jobrunner PROPERTIES ENVIRONMENT "${epub_environment}")
  endif()
endif()
# The long entries' seconds on two cores: they start first on a fresh clone.
dravo_test_cost(quircore_epub_debian 63 quircore_epub_tests 61)
