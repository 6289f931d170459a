# The raw libraries the stream layers are measured against.
target_link_libraries(bench_${name} PRIVATE ZLIB::ZLIB OpenSSL::Crypto)
