# The reflow story's pagination over a 1 MB story built on a book of the
# example program (its page blocks read by the structure oracle script), with
# mutool converting the same text as XHTML into PDF as its peer.
target_link_libraries(bench_${name} PRIVATE zem_kernel platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/document-kernel/src
  ${CMAKE_SOURCE_DIR}/document-kernel/tests/parts)
target_compile_definitions(bench_${name} PRIVATE DRAVO_SOURCE="${CMAKE_SOURCE_DIR}")
foreach(dep qob_book_example qob_sxc_decode quir_schemas zem_kernel_resources)
  if(TARGET ${dep})
    add_dependencies(bench_${name} ${dep})
  endif()
endforeach()
