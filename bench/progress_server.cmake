# The task list's progress server as a whole process (its headless tool) next
# to socat swallowing the same bytes.
add_dependencies(bench_${name} vemdravo-progress-sink)
target_compile_definitions(bench_${name} PRIVATE DRAVO_BIN_DIR="${CMAKE_BINARY_DIR}/bin"
  DRAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
target_link_libraries(bench_${name} PRIVATE platform)
