# The QUIR font page opened in a whole process next to fc-list.
target_link_libraries(bench_${name} PRIVATE dravoui_core)
# The scripted control host of the dialog tests stands for the window.
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/dialogs/src/core ${CMAKE_SOURCE_DIR}/dialogs/tests/core)
