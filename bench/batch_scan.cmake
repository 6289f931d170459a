# The batch folder scan as a whole process (its tool) next to find.
add_dependencies(bench_${name} vemdravo-batch-scan)
target_compile_definitions(bench_${name} PRIVATE DRAVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin")
