# The document kernel's reader and schema handler.
target_link_libraries(bench_${name} PRIVATE zem_schema)
