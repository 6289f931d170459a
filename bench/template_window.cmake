# The template manager window over 500 user templates (its whole process under
# a private X server) next to a python3 configparser loop over the same files.
if(TARGET vemdravo-template-manager)
  add_dependencies(bench_${name} vemdravo-template-manager)
endif()
target_compile_definitions(bench_${name} PRIVATE DRAVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
