#pragma once
// The value converters of the schema: each turns a SaxValue into the storage
// its descriptor's accessor gives. Results: 0 done, 1 malformed text, 5 a
// value form the converter does not take (storage untouched) or no storage,
// 8 out of memory. Converters without fields; one per descriptor.
#include "schema/SchemaBinding.h"

enum QuirConverterKind : int32_t {
    QUIR_CONVERT_INTEGER,        // int32: text or integer
    QUIR_CONVERT_COUNT,          // int32 >= 0: text in C base 0 or integer, negatives 0
    QUIR_CONVERT_REAL,           // double: text, integer or real
    QUIR_CONVERT_SINGLE_REAL,    // float
    QUIR_CONVERT_BOOLEAN,        // uint8_t 0/1: text, boolean or integer
    QUIR_CONVERT_VERSION,        // int32 (major << 8 | minor) from "1.2"
    QUIR_CONVERT_TEXT,           // CWideString
    QUIR_CONVERT_NARROW_TEXT,    // char* (array new), low bytes of the text
    QUIR_CONVERT_POINT,          // CGeoPoint
    QUIR_CONVERT_BOX,            // CGeoRect from "x y w h"
    QUIR_CONVERT_MATRIX,         // CFloatMatrix
    QUIR_CONVERT_NUMBER_ARRAY,   // CBracketList
    QUIR_CONVERT_DASH,           // DashPattern
    QUIR_CONVERT_COLOR,          // CQuirValueArray
    QUIR_CONVERT_TIME,           // TimeValue in milliseconds
    QUIR_CONVERT_REPEAT_COUNT,   // TimeValue, a number or "indefinite"
    QUIR_CONVERT_ID_LIST,        // std::vector<int32_t>: text replaces, integer appends
    QUIR_CONVERT_ID_LIST_MADE,   // std::vector<int32_t>*: made on first use
    QUIR_CONVERT_INTEGER_CODE,   // int32 as is
};

// A new converter of the kind; throws std::bad_alloc without memory.
IQuirSchemaConverter* MakeConverter(QuirConverterKind kind);
