# The package container whose full save is measured.
target_link_libraries(bench_${name} PRIVATE qob_package platform)
