# The windows of VemDravo (static library for the program and the in-process
# GUI tests), the program, its pictures and the stand-ins of the outside
# programs it starts. Included by main-program/CMakeLists.txt.

add_library(vemdravo_gui STATIC
  ${src}/gui/ChannelBridge.cpp ${src}/gui/ConvertPanel.cpp ${src}/gui/JobExecuteThread.cpp ${src}/gui/PlaceholderPages.cpp ${src}/gui/ProgramEvents.cpp ${src}/gui/ProgressServer.cpp ${src}/gui/ResultPanel.cpp
  ${src}/gui/MeldPanel.cpp ${src}/gui/PageCommon.cpp ${src}/gui/SplitPanel.cpp
  ${src}/gui/TovikApp.cpp ${src}/gui/TovikControls.cpp ${src}/gui/TovikLogoFrame.cpp ${src}/gui/TovikMainFrame.cpp
  ${src}/gui/TovikProcess.cpp ${src}/gui/TovikStaticBitmap.cpp ${src}/gui/UiImages.cpp
  ${src}/gui/BatchDialogs.cpp ${src}/gui/BatchPageFactory.cpp ${src}/gui/BatchPanel.cpp)
target_include_directories(vemdravo_gui PUBLIC ${src}/gui)
# The template editor's windows.
target_sources(vemdravo_gui PRIVATE ${tpled}/gui/DlgSecurity.cpp ${tpled}/gui/DlgFontReset.cpp
  ${tpled}/gui/DlgAddNewProfile.cpp ${tpled}/gui/DlgFontMap.cpp ${tpled}/gui/TovikTreeControl.cpp
  ${tpled}/gui/DlgTPL.cpp ${tpled}/gui/TemplatePageHost.cpp ${tpled}/gui/TPLGeneralPanel.cpp
  ${tpled}/gui/TPLImagePanel.cpp ${tpled}/gui/TPLFontPanel.cpp ${tpled}/gui/TPLPagePanel.cpp
  ${tpled}/gui/TPLAdvancePanel.cpp)
target_include_directories(vemdravo_gui PUBLIC ${tpled}/gui)
target_link_libraries(vemdravo_gui PUBLIC vemdravo_template_editor)
target_include_directories(vemdravo_gui SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(vemdravo_gui PUBLIC ${DRAVO_WX_DEFINITIONS})
target_compile_options(vemdravo_gui PUBLIC ${wxWidgets_CXX_FLAGS})
target_link_libraries(vemdravo_gui PUBLIC vemdravo_rules JobDeck ZulEstimateTimeAndProgress ${wxWidgets_LIBRARIES} ${CMAKE_DL_LIBS})
target_precompile_headers(vemdravo_gui PRIVATE ${src}/gui/WxPch.h)
# wx's own headers carry warnings of their own.
target_compile_options(vemdravo_gui PRIVATE -Wno-deprecated-copy -Wno-deprecated-declarations)

add_executable(VemDravo ${src}/app/VemDravo.cpp)
target_link_libraries(VemDravo PRIVATE vemdravo_gui)

# The template manager window alone, as a whole process, for its benchmark.
add_executable(vemdravo-template-manager ${CMAKE_CURRENT_SOURCE_DIR}/tools/TemplateManagerWindow.cpp)
target_link_libraries(vemdravo-template-manager PRIVATE vemdravo_gui)
target_compile_options(vemdravo-template-manager PRIVATE -Wno-deprecated-copy -Wno-deprecated-declarations)
add_dependencies(vemdravo-template-manager vemdravo_pictures)

# The progress server alone, without a window, for its benchmark.
add_executable(vemdravo-progress-sink ${CMAKE_CURRENT_SOURCE_DIR}/tools/ProgressSink.cpp ${src}/gui/ProgressServer.cpp)
target_include_directories(vemdravo-progress-sink PRIVATE ${src}/gui)
target_include_directories(vemdravo-progress-sink SYSTEM PRIVATE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(vemdravo-progress-sink PRIVATE ${DRAVO_WX_DEFINITIONS})
target_compile_options(vemdravo-progress-sink PRIVATE ${wxWidgets_CXX_FLAGS} -Wno-deprecated-copy)
target_link_libraries(vemdravo-progress-sink PRIVATE vemdravo_rules ${wxWidgets_LIBRARIES})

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
add_dependencies(VemDravo vemdravo_pictures ZulWatchFolder)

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
  dravo_gui_test(vemdravo_program_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/program LIBS platform)
  dravo_gui_test(vemdravo_window_tests ${CMAKE_CURRENT_SOURCE_DIR}/tests/window LIBS vemdravo_gui dravo_gui_test_wx)
  if(TARGET vemdravo_program_tests)
    add_dependencies(vemdravo_program_tests VemDravo)
    # The whole program under a loaded machine starts late: the entry runs
    # alone.
    set_tests_properties(vemdravo_program_tests PROPERTIES RUN_SERIAL TRUE)
  endif()
  # The frame tests run the real job runner and read its books back.
  if(TARGET vemdravo_window_tests)
    # The one case on the fixed progress port 3000, which every run on the
    # machine shares: its own entry, never run beside another.
    add_test(NAME vemdravo_fixed_port
      COMMAND vemdravo_window_tests --gtest_brief=1 --gtest_filter=JobRoad.TheDefaultPortCarriesAJobsReports
      WORKING_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
    set_tests_properties(vemdravo_fixed_port PROPERTIES RUN_SERIAL TRUE LABELS gui
      ENVIRONMENT "DRAVO_FIXED_PORT_TESTS=1;DRAVO_SOURCE_DIR=${CMAKE_SOURCE_DIR};DRAVO_BIN_DIR=${CMAKE_BINARY_DIR}/bin;LSAN_OPTIONS=suppressions=${CMAKE_SOURCE_DIR}/cmake/lsan.supp")
    add_dependencies(vemdravo_window_tests vemdravo_pictures)
    foreach(dep JobRunner QUIRCore JobDeck CipherWrap PixelCodec settings_data qob_sxc_decode quir_schemas ZulWatchFolder ZEMKernel)
      if(TARGET ${dep})
        add_dependencies(vemdravo_window_tests ${dep})
      endif()
    endforeach()
  endif()
endif()
# The long entries' seconds on two cores: they start first on a fresh clone.
# (The entries that run alone wait for a moment when nothing else runs: the
# end of the run, whatever their cost.)
dravo_test_cost(vemdravo_window_tests 140)
