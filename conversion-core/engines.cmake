# The raster engines' libraries (archives, TIFF, DjVu), the OCR library the
# core loads at run time, and the engines' tests. Included by the core's
# CMakeLists after its targets.
pkg_check_modules(QUIRCORE_ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(QUIRCORE_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(QUIRCORE_DJVU REQUIRED IMPORTED_TARGET ddjvuapi)
pkg_check_modules(QUIRCORE_TESSERACT REQUIRED IMPORTED_TARGET tesseract)

target_link_libraries(quircore_deps INTERFACE
  PkgConfig::QUIRCORE_ARCHIVE PkgConfig::QUIRCORE_TIFF PkgConfig::QUIRCORE_DJVU)

# libOcrEngine.so, beside libQUIRCore.so.
add_library(OcrEngine SHARED ${CMAKE_CURRENT_SOURCE_DIR}/ocr/OcrEngine.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ocr/DibGray.cpp)
target_include_directories(OcrEngine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(OcrEngine PRIVATE PkgConfig::QUIRCORE_TESSERACT platform)
target_link_options(OcrEngine PRIVATE -Wl,--exclude-libs,ALL)
add_dependencies(QUIRCore OcrEngine)

dravo_test(quircore_engine_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/engines LIBS quircore_static)
if(TARGET quircore_engine_tests)
  # A stand-in OCR library for the text-layer tests, in its own folder.
  add_library(quircore_fake_ocr SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tests/engines/fakes/FakeOcrEngine.cpp)
  target_include_directories(quircore_fake_ocr PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set_target_properties(quircore_fake_ocr PROPERTIES
    OUTPUT_NAME OcrEngine
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/quircore_fake_ocr)
  target_compile_definitions(quircore_engine_tests PRIVATE
    QUIRCORE_FAKE_OCR="${CMAKE_BINARY_DIR}/quircore_fake_ocr/libOcrEngine.so"
    QUIRCORE_PACKAGE_READER="${CMAKE_SOURCE_DIR}/builder-kernel/package/tests/xda_reader.py")
  add_dependencies(quircore_engine_tests QUIRCore OcrEngine quircore_fake_ocr)
  foreach(tool quir_schemas qob_sxc_decode)
    if(TARGET ${tool})
      add_dependencies(quircore_engine_tests ${tool})
    endif()
  endforeach()
endif()
