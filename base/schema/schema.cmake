# The binary schema files, generated from the schema description into the
# installation data beside the built programs.
find_program(DRAVO_PYTHON3 python3 REQUIRED)
set(schema_src ${CMAKE_CURRENT_LIST_DIR})
set(schema_out ${CMAKE_BINARY_DIR}/bin/Resource/BinarySchema)
set(schema_files)
foreach(name QUIR_Full_v1.2 QUIR_A_v1.2 QUIR_M_v1.2 QUIR_Full_v1.1 QUIR_A_v1.1 QUIR_M_v1.1 QUIR_Full_v1.0 QUIR_A_v1.0)
  list(APPEND schema_files ${schema_out}/${name}.bsg ${schema_out}/${name}.bsg.deflate)
endforeach()
add_custom_command(OUTPUT ${schema_files}
  COMMAND ${DRAVO_PYTHON3} ${schema_src}/make_bsg.py ${schema_src}/quir-schema.txt ${schema_out}
  DEPENDS ${schema_src}/make_bsg.py ${schema_src}/quir-schema.txt
  COMMENT "Generating the binary schema files")
add_custom_target(quir_schemas ALL DEPENDS ${schema_files})
if(TARGET base_xml_tests)
  add_dependencies(base_xml_tests quir_schemas)
endif()
