#pragma once
// A host for the book's callbacks, used by epubdump and the tests: fonts are
// mapped with fontconfig (a book's own face is chosen when it has files),
// image sizes are read from PNG, GIF, JPEG and BMP headers, and every call is
// recorded.
#include "jov/IJOVCallBackManager.h"

#include <map>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

class CPageHost final : public IJOVCallBackManager {
public:
    void ReportMessage(const char16_t*) override {}
    void NotifyPage(int32_t page) override { notifiedPages.push_back(page); }
    const char16_t* MapFamily(const char16_t*, int32_t) override { return nullptr; }
    FontChoice* MapFontList(FontChoice* choice, EKFontFace** candidates, uint32_t count, int32_t charset) override;
    void GetImageInfo(EKItemData* image, int32_t* width, int32_t* height) override;

    std::vector<int32_t> notifiedPages;
    int32_t fontCalls = 0;
    int32_t imageCalls = 0;

private:
    // (family, charset, bold, italic) -> (file, face name) of fontconfig's match.
    std::map<std::tuple<std::string, int32_t, bool, bool>, std::pair<std::u16string, std::u16string>> m_matches;
};

// The pixel size in an image file's header; false when the header is not one
// of PNG, GIF, JPEG or BMP or is cut short.
bool ImageHeaderSize(const uint8_t* data, std::size_t size, int32_t* width, int32_t* height);
