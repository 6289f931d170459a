# What the template manager reads over 500 user templates (its tool) next to
# a python3 configparser loop over the same files.
add_dependencies(bench_${name} vemdravo-template-list)
target_compile_definitions(bench_${name} PRIVATE DRAVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
  DRAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
