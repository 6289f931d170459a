# The raster engines' libraries (archives, TIFF, DjVu), the OCR library the
# core loads at run time, and the engines' tests. Included by the core's
# CMakeLists after its targets.
pkg_check_modules(QUIRCORE_ARCHIVE REQUIRED IMPORTED_TARGET libarchive)
pkg_check_modules(QUIRCORE_TIFF REQUIRED IMPORTED_TARGET libtiff-4)
pkg_check_modules(QUIRCORE_DJVU REQUIRED IMPORTED_TARGET ddjvuapi)
pkg_check_modules(QUIRCORE_TESSERACT REQUIRED IMPORTED_TARGET tesseract)

# libarchive is mapped by the first archive a job opens (src/engines/ArchiveCalls.h): headers only.
target_include_directories(quircore_deps INTERFACE ${QUIRCORE_ARCHIVE_INCLUDE_DIRS})
target_link_libraries(quircore_deps INTERFACE PkgConfig::QUIRCORE_TIFF PkgConfig::QUIRCORE_DJVU)

# libOcrEngine.so, beside libQUIRCore.so.
add_library(OcrEngine SHARED ${CMAKE_CURRENT_SOURCE_DIR}/ocr/OcrEngine.cpp ${CMAKE_CURRENT_SOURCE_DIR}/ocr/DibGray.cpp)
target_include_directories(OcrEngine PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
target_link_libraries(OcrEngine PRIVATE PkgConfig::QUIRCORE_TESSERACT platform)
target_link_options(OcrEngine PRIVATE -Wl,--exclude-libs,ALL)
add_dependencies(QUIRCore OcrEngine)

# The engines' tests: one program per engine family, over shared support
# (conversions through the exported entry, outside tools and the independent
# book reader).
set(engine_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/engines)
if(DRAVO_TESTS)
  add_library(quircore_engine_test_support STATIC ${engine_tests}/support/EngineTestSupport.cpp)
  target_include_directories(quircore_engine_test_support PUBLIC ${engine_tests}/support)
  target_link_libraries(quircore_engine_test_support PUBLIC quircore_static GTest::gtest OpenSSL::Crypto)
  target_compile_definitions(quircore_engine_test_support PRIVATE
    QUIRCORE_RASTER_BOOK="${engine_tests}/support/raster_book.py"
    QUIRCORE_MAKE_ARCHIVE="${engine_tests}/support/make_archive.py"
    QUIRCORE_PACKAGE_READER="${CMAKE_SOURCE_DIR}/builder-kernel/package/tests/xda_reader.py"
    QUIRCORE_SXC_DECODER="${CMAKE_BINARY_DIR}/bin/qob_sxc_decode")

  # A stand-in OCR library for the text-layer tests, in its own folder.
  add_library(quircore_fake_ocr SHARED ${engine_tests}/fakes/FakeOcrEngine.cpp)
  target_include_directories(quircore_fake_ocr PRIVATE ${CMAKE_CURRENT_SOURCE_DIR}/src)
  set_target_properties(quircore_fake_ocr PROPERTIES
    OUTPUT_NAME OcrEngine
    LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/quircore_fake_ocr)
endif()

foreach(family image archive tiff textlayer identity)
  dravo_test(quircore_${family}_tests ${engine_tests}/${family} LIBS quircore_engine_test_support)
  if(TARGET quircore_${family}_tests)
    target_compile_definitions(quircore_${family}_tests PRIVATE
      QUIRCORE_FAKE_OCR="${CMAKE_BINARY_DIR}/quircore_fake_ocr/libOcrEngine.so")
    add_dependencies(quircore_${family}_tests QUIRCore OcrEngine quircore_fake_ocr)
    foreach(tool quir_schemas qob_sxc_decode)
      if(TARGET ${tool})
        add_dependencies(quircore_${family}_tests ${tool})
      endif()
    endforeach()
  endif()
endforeach()

# The byte identity of books: text books too, so the layout library and its suppressions.
if(TARGET quircore_identity_tests)
  target_compile_definitions(quircore_identity_tests PRIVATE
    BOOK_IDENTITY_DATA="${engine_tests}/identity"
    BOOK_IDENTITY_LISTING="${engine_tests}/identity/book_listing.py"
    QUIRCORE_PACKAGE_READER="${CMAKE_SOURCE_DIR}/builder-kernel/package/tests/xda_reader.py"
    QUIRCORE_SXC_DECODER="${CMAKE_BINARY_DIR}/bin/qob_sxc_decode")
  add_dependencies(quircore_identity_tests OstralProcessor)
  set_property(TEST quircore_identity_tests APPEND PROPERTY ENVIRONMENT
    "LSAN_OPTIONS=suppressions=${CMAKE_CURRENT_SOURCE_DIR}/tests/text/lsan.supp")
endif()
