# The job-script library measured through its exported reader.
target_link_libraries(bench_${name} PRIVATE JobDeck platform)
add_dependencies(bench_${name} JobDeck CipherWrap)
