#pragma once
// CZulCallBackManager: the conversion core's answers to the EPUB kernel's
// host callbacks during pagination: font files through the engine's font
// maps and image sizes read from headers only. Made by the EPUB engine for
// one conversion and deleted after the book; the engine outlives it. The
// texts it hands out stay valid while it lives. Font answers are kept per
// request: the kernel asks again for every text item, and each fresh answer
// costs a fontconfig match.
#include <cstdint>
#include <map>
#include <string>
#include <utility>

#include "jov/IJOVCallBackManager.h"

class CEpub2QUIREngine;

class CZulCallBackManager : public IJOVCallBackManager
{
public:
    explicit CZulCallBackManager(CEpub2QUIREngine* owner) : engine(owner) {}

    void ReportMessage(const char16_t* text) override;
    void NotifyPage(int32_t page) override;
    const char16_t* MapFamily(const char16_t* family, int32_t charset) override;
    FontChoice* MapFontList(FontChoice* choice, EKFontFace** candidates, uint32_t count, int32_t charset) override;
    void GetImageInfo(EKItemData* image, int32_t* width, int32_t* height) override;

private:
    struct FontAnswer {
        std::u16string path;
        std::u16string name;
        int32_t id = 0;
    };
    // The answer to a candidate list, resolved once per request text.
    const FontAnswer& AnswerFontList(EKFontFace** candidates, uint32_t count, int32_t charset);

    CEpub2QUIREngine* engine;
    std::map<std::u16string, FontAnswer> fontLists;
    std::map<std::pair<std::u16string, int32_t>, std::u16string> families;
};

// The image library's format number for a format text ("png", "jpg", ...).
int32_t ImageFormatOfText(const char16_t* text);
