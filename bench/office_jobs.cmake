# Office jobs as whole processes: JobRunner through the print path next to
# LibreOffice's PDF export and JobRunner on the PDF.
target_link_libraries(bench_${name} PRIVATE platform)
add_dependencies(bench_${name} JobRunner QUIRCore dravo-printer-side dravo-printer-setup PrintJobIni quir_schemas dravo_lo_host_compiled
  settings_data)
