#pragma once
// Result codes of the builder. Every operation returns a signed 32-bit code:
// 0 success, else a code of one shared table whose text
// QOB_ReturnCode2Message gives. Codes 4001-4427 name the builder operation
// whose rule a save found broken; only the ones the file, document and page
// objects raise are named here, the object families use the table's numbers.
#include <cstdint>

enum QOBResult : int32_t {
    QOB_OK = 0,
    QOB_E_FAIL = 1,                // generic failure or value out of range
    QOB_E_UNEXPECTED = 2,
    QOB_E_NOT_IMPLEMENTED = 3,
    QOB_E_UNINITIALIZED = 4,
    QOB_E_INVALID_INPUT = 5,
    QOB_E_INVALID_OUTPUT = 6,
    QOB_E_UNSUPPORTED = 7,
    QOB_E_NO_MEMORY = 8,

    QOB_E_SAVE_FAILED = 4995,
    QOB_E_CONTAINER = 4996,
    QOB_E_XML_DOCUMENT = 4997,     // a temporary stream or XML writer could not be made
    QOB_E_DOM_NODE = 4998,

    QOB_E_RESOURCE_VERSION = 4022, // a resource the version lacks (scripts below 1.2)
    QOB_E_SUBSET = 4300,
    QOB_E_VERSION = 4301,
    QOB_E_NO_DOCUMENT = 4305,
    QOB_E_NULL_DOCUMENT = 4306,
    QOB_E_DEFAULT_UNIT = 4311,
    QOB_E_READING_MODE = 4312,
    QOB_E_DOC_TYPE = 4313,
    QOB_E_PAGE_SECTIONS = 4314,
    QOB_E_PAGE_BOX = 4315,
    QOB_E_PAGE_TEMPLATE = 4316,
    QOB_E_TIME_LINE = 4317,
    QOB_E_MODIFIER = 4318,
    QOB_E_CUSTOM_INFO = 4319,
    QOB_E_NO_PAGE_SECTION = 4325,
    QOB_E_PAGE_SECTION_VALUE = 4326,
    QOB_E_PAGE_SECTION_STYLE = 4327,
    QOB_E_TEMPLATE_NO_PAGE = 4341,
    QOB_E_TEMPLATE_Z_ORDER = 4342,
    QOB_E_CUSTOM_APP = 4405,
    QOB_E_CUSTOM_PROPERTY = 4406,
    QOB_E_SECURITY_IN_A = 4420,
};
