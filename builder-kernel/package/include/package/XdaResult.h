#pragma once
// Result codes of the package container. 0 is success; the general codes
// (1, 5, 6, 8) and the stream codes (6000-6009) pass through unchanged.
#include <cstdint>

enum XdaResult : int32_t {
    XDA_OK = 0,
    XDA_E_FAIL = 1,                 // generic failure or value out of range
    XDA_E_NOT_IMPLEMENTED = 3,
    XDA_E_INVALID_INPUT = 5,
    XDA_E_INVALID_OUTPUT = 6,
    XDA_E_NO_MEMORY = 8,

    XDA_E_HEADER_MAGIC = 5000,      // header magic is not "@XDA"
    XDA_E_HEADER_VERSION = 5001,    // version word not 0x100 or 0x101
    XDA_E_HEADER_FIELD = 5002,      // negative count, non-zero flags, bad width, offset inside the header
    XDA_E_HEADER_READ = 5003,
    XDA_E_HEADER_WRITE = 5004,
    XDA_E_HEADER_UPDATE = 5005,
    XDA_E_NOT_INITIALISED = 5010,
    XDA_E_ENTRY_READ = 5020,
    XDA_E_BASIC_READ = 5021,
    XDA_E_CHECK_VALUE = 5022,       // MD5 check value or XOR check byte does not match
    XDA_E_NAME_TABLE_READ = 5023,
    XDA_E_ITEM_LIST_READ = 5024,
    XDA_E_BIT_STREAM_READ = 5025,
    XDA_E_NEXT_ENTRY = 5026,        // next-entry position invalid, missing or looping
    XDA_E_ENTRY_WRITE = 5030,
    XDA_E_BASIC_WRITE = 5031,
    XDA_E_BASIC_PATCH = 5032,
    XDA_E_NAME_TABLE_WRITE = 5033,
    XDA_E_ITEM_LIST_WRITE = 5034,
    XDA_E_BIT_STREAM_WRITE = 5035,
    XDA_E_NEXT_PATCH = 5036,
    XDA_E_BIT_STREAM_PATCH = 5037,
    XDA_E_ILLEGAL_PATH = 5050,
    XDA_E_NODE_ADD = 5051,
    XDA_E_NODE_REMOVE = 5052,
    XDA_E_NAMED_VALUE = 5053,
    XDA_E_NO_DATA = 5054,           // no data for the path in the package
    XDA_E_CREATE_CONTAINER = 5060,
    XDA_E_COLLECT = 5061,           // extracting the linearised data failed
    XDA_E_SCHEMA_ADD = 5062,
    XDA_E_SOURCE_OPEN = 5063,
    XDA_E_FAULTY_DATA = 5064,
    XDA_E_TEMP_FILE = 5065,
    XDA_E_TARGET_FILE = 5066,
    XDA_E_COPY_FILE = 5067,
    XDA_E_SCHEMA_MISSING = 5068,
    XDA_E_MERGE_UNSUPPORTED = 5069,
    XDA_E_WRITE_ARGS = 5070,
    XDA_E_WRITE_SOURCE = 5071,
    XDA_E_READ_ONLY = 5072,
};
