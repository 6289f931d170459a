# The text engine's tests and its fuzz target. Included by the core's
# CMakeLists after its targets.
dravo_test(quircore_text_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/text LIBS quircore_static)

if(DRAVO_FUZZ)
  # The decoder and the chapter test alone, without the rest of the core.
  set(text ${CMAKE_CURRENT_SOURCE_DIR}/src/engines/text)
  add_library(quircore_fuzz_text STATIC
    ${text}/TextFileRead.cpp ${text}/ChapterDetect.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/core/CoreStreams.cpp)
  target_include_directories(quircore_fuzz_text PUBLIC
    ${CMAKE_CURRENT_SOURCE_DIR}/include ${CMAKE_CURRENT_SOURCE_DIR}/src)
  target_link_libraries(quircore_fuzz_text PUBLIC base platform)
  # The decoded text's store and the source's own buffer.
  target_sources(quircore_fuzz_text PRIVATE ${text}/TextStore.cpp ${CMAKE_CURRENT_SOURCE_DIR}/src/core/PageBytes.cpp)
  dravo_fuzzer(fuzz_text_decode ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_text_decode.cpp LIBS quircore_fuzz_text)
endif()

# The engine lays text out through the block layout library.
target_link_libraries(quircore_deps INTERFACE OstralProcessor)

if(TARGET quircore_text_tests)
  # The core tests' private folders and callback recorders.
  target_sources(quircore_text_tests PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/tests/CoreTestSupport.cpp)
  target_compile_definitions(quircore_text_tests PRIVATE
    QUIRCORE_PACKAGE_READER="${CMAKE_SOURCE_DIR}/builder-kernel/package/tests/xda_reader.py")
  add_dependencies(quircore_text_tests QUIRCore OstralProcessor)
  foreach(tool quir_schemas qob_sxc_decode)
    if(TARGET ${tool})
      add_dependencies(quircore_text_tests ${tool})
    endif()
  endforeach()
endif()

if(TARGET quircore_text_tests)
  # fontconfig keeps what it parsed of its configuration for the process.
  set_property(TEST quircore_text_tests APPEND PROPERTY ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/text/lsan.supp")
endif()
# The long entries' seconds on two cores: they start first on a fresh clone.
dravo_test_cost(quircore_text_tests 54)
