#pragma once
// IJOVCallBackManager: the host's services to a book, handed to IJOVBook::Load
// and kept the host's. The book calls them only from inside Paginate, on the
// caller's thread: font choice, image sizes and page notifications.
#include "jov/JOVRecords.h"

#include <cstdint>

struct EKFontFace;

// The host's answer to MapFontList. Its texts are the host's and stay valid
// until the next call.
struct FontChoice {
    const char16_t* path;      // font file of a usable face, or null
    int32_t id;                // id of the chosen candidate, 0 for a system font
    const char16_t* faceName;  // or null
};

class IJOVCallBackManager {
public:
    virtual ~IJOVCallBackManager() = default;
    // Not called by the book.
    virtual void ReportMessage(const char16_t* text) = 0;
    // Called once for every new page, with its number.
    virtual void NotifyPage(int32_t page) = 0;
    // Not called by the book.
    virtual const char16_t* MapFamily(const char16_t* family, int32_t flag) = 0;
    // Fills `choice` for the candidates (the faces of a style's font list, in
    // order; possibly none) and a charset (0, or 134 for Chinese text);
    // returns `choice`.
    virtual FontChoice* MapFontList(FontChoice* choice, EKFontFace** candidates, uint32_t count,
                                    int32_t charset) = 0;
    // Writes the image's size in pixels; leaves both untouched when the image
    // cannot be decoded.
    virtual void GetImageInfo(EKItemData* image, int32_t* width, int32_t* height) = 0;
};
