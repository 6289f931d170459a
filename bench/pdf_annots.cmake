# The PDF kernel's static twin with its annotation list; mutool is run as a program next to it.
target_link_libraries(bench_${name} PRIVATE snu_static platform)
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/pdf-kernel/src)
