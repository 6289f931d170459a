#pragma once
// Result codes of the conversion core. Every function of the core returns 0
// for success or one of these; the high byte names the area. Codes of the
// builder kernel pass through unchanged from saving.
#include <cstdint>

enum QUIRCoreResult : int32_t {
    QUIR_OK = 0,
    QUIR_E_ARGUMENT = 16385,        // 0x4001 argument not accepted by an engine
    QUIR_E_SOURCE = 16386,          // 0x4002 null record, unknown extension, no engine, source unreadable
    // PDF engine: kernel objects, opening, pages.
    QUIR_E_PDF_KERNEL = 16641,      // 0x4101 the PDF kernel did not start
    QUIR_E_PDF_DOCUMENT = 16642,    // 0x4102 no document object of the kernel
    QUIR_E_PDF_FILE = 16643,        // 0x4103 the source could not be opened for reading
    QUIR_E_PDF_DAMAGED = 16644,     // 0x4104 not a PDF file, or its cross-reference table is unusable
    QUIR_E_PDF_PASSWORD = 16645,    // 0x4105 a user password is needed (message 237)
    QUIR_E_PDF_NO_PAGES = 16646,    // 0x4106 a document without pages
    QUIR_E_PDF_RANGE = 16647,       // 0x4107 the page range lies outside the document
    QUIR_E_PDF_PAGE = 16648,        // 0x4108 no page of the range could be read
    QUIR_E_ZID_SOURCE = 16649,      // 0x4109 a ZID source: its pages cannot be read, or not a ZID file
    QUIR_E_KERNEL_INIT = 16897,     // 0x4201 the builder kernel could not be started
    QUIR_E_NO_FILE = 16898,         // 0x4202 no output file object or no document object
    QUIR_E_NO_OUTLINE = 16899,      // 0x4203
    QUIR_E_NO_PAGE = 16900,         // 0x4204 an output page could not be created
    QUIR_E_NO_LAYER = 16901,        // 0x4205 the content layer of a page could not be created
    QUIR_E_NO_CONTENT = 16902,      // 0x4206 the page's resources or content could not be created
    QUIR_E_NO_OBJECT = 16903,       // 0x4207 a QUIR object could not be created
    QUIR_E_NOTHING_BUILT = 16904,   // 0x4208 the conversion built no page: nothing was saved
    QUIR_E_SOURCE_TOO_LARGE = 16906,// 0x420A
    QUIR_E_RASTER = 16913,          // 0x4211
    QUIR_E_NO_MEMORY = 17153,       // 0x4301
    QUIR_E_PDF_FONT = 17155,        // 0x4303 a font object of a PDF font could not be made
    QUIR_E_PDF_IMAGE = 17157,       // 0x4305 an image object could not be made
    QUIR_E_PDF_RESOURCE = 17158,    // 0x4306 a path, colour or other page object could not be made
    QUIR_E_CALLBACKS = 17409,       // 0x4401 the callback holder could not be created
    QUIR_E_BOOK_INFO = 17410,       // 0x4402 the book information could not be written
    QUIR_E_NO_STYLE = 18945,        // 0x4A01 no style table or piece style
    QUIR_E_NO_STRUCTURE = 18946,    // 0x4A02 no structure root, story or section
    QUIR_E_NO_PARAGRAPH = 18947,    // 0x4A03 no paragraph, fragment or block
    QUIR_E_EPUB_KERNEL = 20482,         // 0x5002 the EPUB kernel did not start
    QUIR_E_EPUB_BOOK = 20483,           // 0x5003 the book could not be made, loaded or opened
    QUIR_E_EPUB_NO_PAGE = 20484,        // 0x5004 no page, or a book without pages
    QUIR_E_EPUB_NO_RESOURCES = 20485,   // 0x5005
    QUIR_E_EPUB_TEXT_ITEM = 20487,      // 0x5007 no text item or text data
    QUIR_E_EPUB_PATH_ITEM = 20488,      // 0x5008 path or colour object could not be made
    QUIR_E_EPUB_IMAGE_ITEM = 20489,     // 0x5009 no image item, image data or image bytes
    QUIR_E_EPUB_NO_OUTLINE = 20497,     // 0x5011
    QUIR_E_ARCHIVE_UNREADABLE = 20737,  // 0x5101
    QUIR_E_ARCHIVE_ENCIPHERED = 20738,  // 0x5102
};
