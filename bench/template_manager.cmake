# The template manager opened on a folder of 1,000 user templates, and a name
# proposed against 50 taken suffixes, as whole processes next to a python3
# configparser loop over the same files.
target_link_libraries(bench_${name} PRIVATE dravoui_core)
# The scripted control host of the dialog tests stands for the window.
target_include_directories(bench_${name} PRIVATE ${CMAKE_SOURCE_DIR}/dialogs/src/core ${CMAKE_SOURCE_DIR}/dialogs/tests/core)
