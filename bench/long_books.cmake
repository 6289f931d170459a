# Whole JobRunner processes on long books (the book's pages through the core's
# page count query); the program runs the JobRunner of this build.
target_link_libraries(bench_${name} PRIVATE QUIRCore platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/conversion-core/include)
target_compile_definitions(bench_${name} PRIVATE DRAVO_JOBRUNNER="$<TARGET_FILE:JobRunner>"
                           DRAVO_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
add_dependencies(bench_${name} JobRunner ZEMKernel quir_schemas settings_data)
