# Merging books through the document kernel's page insertion; the books are
# converted from a TIFF by JobRunner beside the benchmark, the PDFs made by
# img2pdf and merged by qpdf as programs.
target_link_libraries(bench_${name} PRIVATE zem_parts qob_package platform)
foreach(dependency JobRunner QUIRCore quir_schemas)
  if(TARGET ${dependency})
    add_dependencies(bench_${name} ${dependency})
  endif()
endforeach()
