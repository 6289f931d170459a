# The face-name list of the main program as a whole process (its tool) next
# to fc-list.
add_dependencies(bench_${name} vemdravo-face-names)
target_compile_definitions(bench_${name} PRIVATE DRAVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
