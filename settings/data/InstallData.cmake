# Installation data of the settings library: the settings files and built-in
# templates as installed, beside the built programs (bin/Sysdata, bin/ParamTPL).
# Sources are UTF-8; the installed files are in GBK, made with iconv.
find_program(ICONV_PROGRAM iconv REQUIRED)
set(settings_data_src ${CMAKE_CURRENT_SOURCE_DIR}/data)
file(GLOB_RECURSE settings_data_files CONFIGURE_DEPENDS
  RELATIVE ${settings_data_src} ${settings_data_src}/Sysdata/* ${settings_data_src}/ParamTPL/*)
set(settings_data_outputs)
foreach(rel ${settings_data_files})
  set(out ${CMAKE_BINARY_DIR}/bin/${rel})
  get_filename_component(outdir ${out} DIRECTORY)
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${outdir}
    COMMAND ${ICONV_PROGRAM} -f UTF-8 -t GBK -o ${out} ${settings_data_src}/${rel}
    DEPENDS ${settings_data_src}/${rel}
    COMMENT "Installation data ${rel}" VERBATIM)
  list(APPEND settings_data_outputs ${out})
endforeach()
add_custom_target(settings_data ALL DEPENDS ${settings_data_outputs})
