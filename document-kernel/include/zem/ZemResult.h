#pragma once
// Result codes of the document kernel: 0 success, then ranges with a message
// table each (general 0-53, XML and model 1001-1261, parts and security
// 3001-3998, package 5000-5072, streams 6000-6009).
#include <cstdint>

enum ZemResult : int32_t {
    ZEM_OK = 0,
    ZEM_E_FAIL = 1,              // failure or bad data
    ZEM_E_NOT_SUPPORTED = 3,
    ZEM_E_NO_NODE = 4,           // no document or node
    ZEM_E_INVALID_ARG = 5,       // bad argument or index out of range
    ZEM_E_PENDING = 7,           // not supported (yet) by this build
    ZEM_E_NO_MEMORY = 8,
    ZEM_E_NOT_INITIALIZED = 10,
};
