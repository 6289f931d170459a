# The encode filters per type, in process and as whole processes next to
# their outside peers (zlib, compress, tiffcp, cjpeg, opj_compress, c44, cjb2).
target_link_libraries(bench_${name} PRIVATE pixelcodec_encoders platform ZLIB::ZLIB)
if(TARGET pixelcodec)
  add_dependencies(bench_${name} pixelcodec)
endif()
