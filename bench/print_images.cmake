# Printed images coded by the printer side, measured as whole processes next to cjpeg and tiffcp.
target_link_libraries(bench_${name} PRIVATE platform print_job_settings)
add_dependencies(bench_${name} dravo-printer-side quir_schemas settings_data)
