#pragma once
// Result codes of the EPUB kernel (streams pass 6000-6009 through, the OCF
// container has 7000-7008 in package/OCFContainer.h).
#include <cstdint>

enum : int32_t {
    EK_OK = 0,
    EK_E_BROKEN = 1,             // an empty or broken item
    EK_E_ARGUMENT = 5,
    EK_E_NO_MEMORY = 8,
    EK_E_NO_VOCABULARY = 7200,   // JOV_Initialize failed or was not called
    EK_E_NO_CONTAINER = 7201,
    EK_E_LOAD_FAILED_BEFORE = 7202,
    EK_E_NO_ROOT_FILE = 7203,
    EK_E_NO_SPINE_ITEM = 7205,   // a spine entry without a manifest item
    EK_E_READER_ARGUMENT = 7206,
    EK_E_PAGE_ARGUMENT = 7207,   // the page parser lacks its container, path, book or entry
    EK_E_STYLE_ARGUMENT = 7208,  // the CSS text parser lacks its book, sheet or container
    EK_E_ITEM_OPEN = 7209,
    EK_E_PAGE_OPEN = 7210,       // a spine item's stream does not open
    EK_E_STYLE_READ = 7211,
    EK_E_STYLE_DECODE = 7212,
    EK_E_XML_READER = 7213,
    EK_E_STYLE_EMPTY = 7215,
    EK_E_NO_SPINE = 7219,
    EK_E_PAGE_SYNTAX = 7225,     // malformed XHTML before both head and body were entered
    EK_E_XML_OPEN = 7222,
    EK_E_XML_READ = 7223,
    EK_E_XML_SYNTAX = 7224,
    EK_E_NO_PATH = 7601,
    EK_E_WRONG_STATE = 7602,
    EK_E_AFTER_FAILED_LOAD = 7603,
    EK_E_AFTER_FAILED_OPEN = 7604,
    EK_E_PAGINATE_REFUSED = 7605,
};

// Items whose declared size lies above this are not read into memory.
inline constexpr int64_t kMaxItemBytes = int64_t{256} << 20;
