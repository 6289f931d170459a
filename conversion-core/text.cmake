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
  dravo_fuzzer(fuzz_text_decode ${CMAKE_CURRENT_SOURCE_DIR}/fuzz/fuzz_text_decode.cpp LIBS quircore_fuzz_text)
endif()
