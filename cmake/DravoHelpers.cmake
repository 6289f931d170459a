# dravo_static_area(<target> <src-dir> [DEPS ...] [EXCLUDE <regex>])
#   A static library of every .cpp below <src-dir> (but those whose path
#   matches EXCLUDE: a sub-folder built as a library of its own); an INTERFACE
#   library while the folder holds no source yet.
function(dravo_static_area target srcdir)
  cmake_parse_arguments(A "" "EXCLUDE" "DEPS;INCLUDES" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${srcdir}/*.cpp ${srcdir}/*.c)
  if(A_EXCLUDE AND srcs)
    list(FILTER srcs EXCLUDE REGEX "${A_EXCLUDE}")
  endif()
  if(srcs)
    add_library(${target} STATIC ${srcs})
    target_link_libraries(${target} PUBLIC ${A_DEPS})
    target_include_directories(${target} PUBLIC ${A_INCLUDES} PRIVATE ${srcdir})
  else()
    add_library(${target} INTERFACE)
    target_link_libraries(${target} INTERFACE ${A_DEPS})
    target_include_directories(${target} INTERFACE ${A_INCLUDES})
  endif()
endfunction()

# The heavy headers every test program includes, precompiled once per program.
set(DRAVO_TEST_PCH
  <gtest/gtest.h> <gmock/gmock.h>
  <algorithm> <cstdint> <cstdio> <cstdlib> <cstring> <functional> <map> <memory>
  <set> <sstream> <string> <string_view> <utility> <vector>)

# One precompiled header serves every test program: it is built once, by a program
# of its own compiled with the flags the test programs share.
function(_dravo_test_pch)
  if(TARGET dravo_test_pch)
    return()
  endif()
  add_executable(dravo_test_pch ${CMAKE_SOURCE_DIR}/cmake/TestPch.cpp)
  target_link_libraries(dravo_test_pch PRIVATE GTest::gtest GTest::gmock Threads::Threads)
  target_compile_options(dravo_test_pch PRIVATE -O0 -pthread)
  target_precompile_headers(dravo_test_pch PRIVATE ${DRAVO_TEST_PCH})
  set_target_properties(dravo_test_pch PROPERTIES UNITY_BUILD OFF DRAVO_TEST_PROGRAM ON)
endfunction()

include(${CMAKE_CURRENT_LIST_DIR}/TestSingleUnits.cmake)

# dravo_test(<target> <test-dir> [SHARDS n] [LIBS ...])
#   One GoogleTest program of every .cpp in <test-dir>, registered with CTest
#   (as n entries <target>_1..n, each running one GoogleTest shard, when SHARDS
#   is more than 1: a long program then spreads over the cores).
#   Tests run with the build's bin/ folder as working folder and find their
#   fixtures through DRAVO_TEST_DATA (the test folder) and DRAVO_SOURCE_DIR.
function(dravo_test target testdir)
  if(NOT DRAVO_TESTS)
    return()
  endif()
  cmake_parse_arguments(A "" "SHARDS" "LIBS" ${ARGN})
  file(GLOB srcs CONFIGURE_DEPENDS ${testdir}/*.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${target} ${srcs})
  target_link_libraries(${target} PRIVATE ${A_LIBS} GTest::gtest GTest::gtest_main GTest::gmock Threads::Threads)
  # The helpers every test program may use (dravo_test/...).
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/testing/include)
  # Test sources are compiled without optimisation (the libraries they drive keep
  # theirs) and share one precompiled header of GoogleTest and the standard library
  # per program: together they take two thirds off a test file's compile.
  # -pthread on every test program: some get it from their libraries, and the shared
  # precompiled header must see the same language options.
  target_compile_options(${target} PRIVATE -O0 -pthread)
  _dravo_test_pch()
  target_precompile_headers(${target} REUSE_FROM dravo_test_pch)
  # Test files are unity-built like the libraries (in the debug preset), batches of
  # the program's own files sharing one parse of the headers they open: file-local
  # fixtures and helpers carry names of their own within a program. The files of
  # DRAVO_TEST_SINGLE_UNITS still share file-local names with others: each is a
  # unit of its own.
  set_target_properties(${target} PROPERTIES DRAVO_TEST_PROGRAM ON)
  foreach(src ${srcs})
    file(RELATIVE_PATH rel ${CMAKE_SOURCE_DIR} ${src})
    if(rel IN_LIST DRAVO_TEST_SINGLE_UNITS)
      set_source_files_properties(${src} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
  endforeach()
  target_compile_definitions(${target} PRIVATE
    DRAVO_TEST_DATA="${testdir}" DRAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}" DRAVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
  # One CTest entry per program: fixtures that a program builds once (locales,
  # fonts, interpreters) are not rebuilt for every case.
  # The sanitizer runtime's __tls_get_addr hook stays off (see scripts/test.sh).
  set(env "DRAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};DRAVO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp;ASAN_OPTIONS=intercept_tls_get_addr=0")
  # In the sanitizer build a crash of the leak checker's own tracer at exit
  # reruns the program once (scripts/sanitizer-retry.sh).
  set(run $<TARGET_FILE:${target}>)
  if(DRAVO_SANITIZE)
    set(run bash ${CMAKE_SOURCE_DIR}/scripts/sanitizer-retry.sh $<TARGET_FILE:${target}>)
  endif()
  if(NOT A_SHARDS OR A_SHARDS LESS 2)
    add_test(NAME ${target} COMMAND ${run} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${target} PROPERTIES ENVIRONMENT "${env}")
    return()
  endif()
  foreach(shard RANGE 1 ${A_SHARDS})
    math(EXPR index "${shard} - 1")
    add_test(NAME ${target}_${shard} COMMAND ${run} --gtest_brief=1 WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(${target}_${shard} PROPERTIES
      ENVIRONMENT "${env};GTEST_TOTAL_SHARDS=${A_SHARDS};GTEST_SHARD_INDEX=${index}")
  endforeach()
endfunction()

# dravo_test_tool(<target>...): programs the tests drive (dump and probe tools) are
# compiled as test sources are: the libraries they call keep every check.
function(dravo_test_tool)
  set_target_properties(${ARGN} PROPERTIES DRAVO_TEST_PROGRAM ON)
endfunction()

# dravo_test_cost(<entry> <seconds> [<entry> <seconds> ...]): the seconds an
# entry takes in the sanitizer build on two cores, as its CTest COST. A fresh
# clone has no record of earlier runs: the long entries start first and the
# run ends on short ones. Entries not defined (tests off) are passed over.
function(dravo_test_cost)
  set(args ${ARGN})
  while(args)
    list(POP_FRONT args entry seconds)
    if(TEST ${entry})
      set_tests_properties(${entry} PROPERTIES COST ${seconds})
    endif()
  endwhile()
endfunction()

# dravo_fuzzer(<name> <source> [LIBS ...]): a libFuzzer target, built with -DDRAVO_FUZZ=ON under clang.
function(dravo_fuzzer name source)
  if(NOT DRAVO_FUZZ)
    return()
  endif()
  cmake_parse_arguments(A "" "" "LIBS" ${ARGN})
  add_executable(${name} ${source})
  target_compile_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_options(${name} PRIVATE -fsanitize=fuzzer)
  target_link_libraries(${name} PRIVATE ${A_LIBS})
endfunction()

# dravo_fast_allocator(<target>)
#   Links jemalloc into a program (when found, outside the sanitizer builds);
#   it takes the place of malloc for every library the program loads. The
#   program carries the allocator settings of platform/FastAllocatorSettings.h
#   (MALLOC_CONF still overrides them).
function(dravo_fast_allocator target)
  if(DRAVO_JEMALLOC)
    target_link_libraries(${target} PRIVATE ${DRAVO_JEMALLOC})
    target_sources(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/allocator/FastAllocatorSettings.cpp)
    target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR}/platform/include)
  endif()
endfunction()
