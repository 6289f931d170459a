# The converter of embedded font programs to TrueType: a static library the
# core links, and that its tests, fuzz target and benchmark link alone.
# Included by the core's CMakeLists after its targets.
add_library(quircore_font_programs STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/src/fonts/FontProgramConverter.cpp
  ${CMAKE_CURRENT_SOURCE_DIR}/src/fonts/QuadraticCurves.cpp)
target_include_directories(quircore_font_programs PUBLIC ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(quircore_font_programs PUBLIC zem_truetype PkgConfig::QUIRCORE_FREETYPE)
target_link_libraries(quircore_deps INTERFACE quircore_font_programs)

dravo_test(quircore_font_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/fonts LIBS quircore_font_programs)
if(TARGET quircore_font_tests)
  target_compile_definitions(quircore_font_tests PRIVATE
    FONT_PROGRAM_CHECK="${CMAKE_CURRENT_SOURCE_DIR}/tests/fonts/font_program_check.py")
endif()
