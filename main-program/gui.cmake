# The windows of VemDravo (static library for the program and the in-process
# GUI tests), the program, its pictures and the stand-ins of the outside
# programs it starts. Included by main-program/CMakeLists.txt.

add_library(vemdravo_gui STATIC
  ${src}/gui/ChannelBridge.cpp ${src}/gui/JobExecuteThread.cpp ${src}/gui/PlaceholderPages.cpp ${src}/gui/ProgramEvents.cpp ${src}/gui/ProgressServer.cpp ${src}/gui/ResultPanel.cpp
  ${src}/gui/MeldPanel.cpp ${src}/gui/PageCommon.cpp ${src}/gui/SplitPanel.cpp
  ${src}/gui/TovikApp.cpp ${src}/gui/TovikControls.cpp ${src}/gui/TovikLogoFrame.cpp ${src}/gui/TovikMainFrame.cpp
  ${src}/gui/TovikProcess.cpp ${src}/gui/TovikStaticBitmap.cpp ${src}/gui/UiImages.cpp)
target_include_directories(vemdravo_gui PUBLIC ${src}/gui)
target_include_directories(vemdravo_gui SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(vemdravo_gui PUBLIC ${DRAVO_WX_DEFINITIONS})
target_compile_options(vemdravo_gui PUBLIC ${wxWidgets_CXX_FLAGS})
target_link_libraries(vemdravo_gui PUBLIC vemdravo_rules JobDeck ZulEstimateTimeAndProgress ${wxWidgets_LIBRARIES} ${CMAKE_DL_LIBS})
target_precompile_headers(vemdravo_gui PRIVATE ${src}/gui/WxPch.h)
# wx's own headers carry warnings of their own.
target_compile_options(vemdravo_gui PRIVATE -Wno-deprecated-copy -Wno-deprecated-declarations)

add_executable(VemDravo ${src}/app/VemDravo.cpp)
target_link_libraries(VemDravo PRIVATE vemdravo_gui)

# Pictures of both interface languages and the local help page, beside the program.
set(ui_out ${CMAKE_BINARY_DIR}/bin/Resource)
set(ui_stamp ${CMAKE_CURRENT_BINARY_DIR}/ui-pictures.stamp)
find_program(DRAVO_SYSTEM_PYTHON3 python3 PATHS /usr/bin NO_DEFAULT_PATH)
if(NOT DRAVO_SYSTEM_PYTHON3)
  find_program(DRAVO_SYSTEM_PYTHON3 python3 REQUIRED)
endif()
add_custom_command(OUTPUT ${ui_stamp}
  COMMAND ${DRAVO_SYSTEM_PYTHON3} ${CMAKE_CURRENT_SOURCE_DIR}/resources/draw_ui.py ${ui_out}
  COMMAND ${CMAKE_COMMAND} -E touch ${ui_stamp}
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/resources/draw_ui.py
  COMMENT "Drawing the interface pictures of VemDravo")
add_custom_target(vemdravo_pictures DEPENDS ${ui_stamp})
add_dependencies(VemDravo vemdravo_pictures)

# Stand-ins of the outside programs (updater, add-in registrar) and the
# updater's files, so that the commands that start them can be run and tested.
add_executable(LiveUpdater ${CMAKE_CURRENT_SOURCE_DIR}/tools/LiveUpdater.cpp)
add_executable(OfficePluginReg ${CMAKE_CURRENT_SOURCE_DIR}/tools/OfficePluginReg.cpp)
add_library(UpdateProbe SHARED ${CMAKE_CURRENT_SOURCE_DIR}/tools/UpdateProbe.cpp)
set(updater_dir ${CMAKE_BINARY_DIR}/bin/LiveUpdate)
set_target_properties(LiveUpdater UpdateProbe PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${updater_dir}
  LIBRARY_OUTPUT_DIRECTORY ${updater_dir})
file(WRITE ${updater_dir}/LiveUpdaterRes_CHS.txt "chs\n")
file(WRITE ${updater_dir}/LiveUpdaterRes_ENU.txt "enu\n")
add_custom_target(vemdravo_outside_programs DEPENDS LiveUpdater OfficePluginReg UpdateProbe)
add_dependencies(VemDravo vemdravo_outside_programs)

if(TARGET dravo_gui_test_support)
  dravo_gui_test(vemdravo_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/program)
  dravo_gui_test(vemdravo_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/window LIBS vemdravo_gui dravo_gui_test_wx)
  if(TARGET vemdravo_program_tests)
    add_dependencies(vemdravo_program_tests VemDravo)
  endif()
  # The frame tests run the real job runner and read its books back.
  if(TARGET vemdravo_window_tests)
    foreach(dep JobRunner QUIRCore JobDeck CipherWrap settings_data qob_sxc_decode ZEMKernel quir_schemas)
      if(TARGET ${dep})
        add_dependencies(vemdravo_window_tests ${dep})
      endif()
    endforeach()
  endif()
endif()
