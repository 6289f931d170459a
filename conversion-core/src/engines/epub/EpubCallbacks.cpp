/*
 * Answers the EPUB kernel's questions during layout: which font file serves a family or a
 * candidate list, and how large an image is. Both font callbacks look in a map first and resolve
 * through the engine's options only on a miss. The kernel receives bare pointers into the strings
 * of those maps, so entries must not be erased or changed while the manager is in use.
 */
#include "engines/epub/EpubCallbacks.h"

#include "core/FontResolve.h"
#include "engines/RasterBitmap.h"
#include "engines/epub/EpubEngine.h"
#include "platform/CodePage.h"
#include "quircore/ConvertParams.h"
#include "style/FontFaces.h"

// The comparison is exact and in lower case; a null or unlisted text gives JPEG.
int32_t ImageFormatOfText(const char16_t* text)
{
    const std::u16string format = text ? text : u"";
    if (format == u"png")
        return FIF_PNG;
    if (format == u"tif" || format == u"tiff")
        return FIF_TIFF;
    if (format == u"bmp")
        return FIF_BMP;
    if (format == u"gif")
        return FIF_GIF;
    return FIF_JPEG;
}

void CZulCallBackManager::ReportMessage(const char16_t* text)
{
    if (!engine || !text)
        return;
    // The qualified name calls the base class version directly, without virtual dispatch. Text
    // that cannot be converted is reported as an empty message.
    engine->CQUIREngine::ReportMessage(platform::Utf16ToAnsi(text).value_or("").c_str(), QUIR_MESSAGE_STATUS);
}

void CZulCallBackManager::NotifyPage(int32_t) {}

const char16_t* CZulCallBackManager::MapFamily(const char16_t* family, int32_t charset)
{
    if (!engine || !engine->options)
        return nullptr;
    auto key = std::make_pair(std::u16string(family ? family : u""), charset);
    // A family that resolves to no file is kept too, as whatever path the resolver left, so it is
    // not looked up again.
    auto found = families.find(key);
    if (found == families.end()) {
        FontResolution resolved;
        ResolveFontFileByCharset(engine->options, key.first.c_str(), charset, resolved);
        found = families.emplace(std::move(key), std::move(resolved.path)).first;
    }
    return found->second.c_str();
}

const CZulCallBackManager::FontAnswer& CZulCallBackManager::AnswerFontList(EKFontFace** candidates, uint32_t count,
                                                                          int32_t charset)
{
    // The request as text: the character set, then each candidate's id,
    // generic family and family name.
    std::u16string key;
    // The separators keep neighbouring fields apart. Character set 134 with one candidate of id 5,
    // generic 1 and name A gives 134, 5 and 1, each followed by 0x1F, then A and 0x1E.
    auto addNumber = [&key](int64_t value) {
        for (char c : std::to_string(value))
            key.push_back(static_cast<char16_t>(c));
        key.push_back(u'\x1f');
    };
    addNumber(charset);
    for (uint32_t k = 0; candidates && k < count; ++k)
        if (const EKFontFace* face = candidates[k]) {
            addNumber(face->id);
            addNumber(face->generic);
            key += face->familyName ? face->familyName : u"";
            key.push_back(u'\x1e');
        }
    if (const auto found = fontLists.find(key); found != fontLists.end())
        return found->second;

    FontAnswer answer;
    bool resolvedOne = false;
    // Candidates are tried in the kernel's order and the first that yields a path wins.
    for (uint32_t k = 0; candidates && k < count && !resolvedOne; ++k) {
        const EKFontFace* face = candidates[k];
        if (!face)
            continue;
        // Serif, script and fixed-pitch families choose their own defaults.
        const int32_t style = face->generic == 1 ? 1 : face->generic == 3 ? 2 : face->generic == 5 ? 5 : 0;
        // An id of 0 is passed to the resolver as -1.
        const FontStyleRequest request{face->id == 0 ? -1 : face->id, face->familyName ? face->familyName : u"",
                                       style, 0};
        FontResolution resolved;
        if (ResolveFontFileByStyle(engine->options, &request, charset, resolved) == 0 || resolved.path.empty())
            continue;
        // Id 0 tells the kernel that a default font was used instead of the candidate itself.
        answer = FontAnswer{std::move(resolved.path), std::move(resolved.resolvedFace),
                            resolved.usedDefault ? 0 : face->id};
        resolvedOne = true;
    }
    // With no usable candidate, the first one's family, or an empty name, is resolved by character
    // set alone.
    if (!resolvedOne) {
        const char16_t* family = count > 0 && candidates && candidates[0] && candidates[0]->familyName
                                     ? candidates[0]->familyName
                                     : u"";
        FontResolution resolved;
        ResolveFontFileByCharset(engine->options, family, charset, resolved);
        answer = FontAnswer{std::move(resolved.path), std::move(resolved.resolvedFace), 0};
    }
    // Map nodes stay put when others are added, so the returned reference and the pointers taken
    // from it remain valid.
    return fontLists.emplace(std::move(key), std::move(answer)).first->second;
}

FontChoice* CZulCallBackManager::MapFontList(FontChoice* choice, EKFontFace** candidates, uint32_t count,
                                             int32_t charset)
{
    if (!choice)
        return nullptr;
    if (!engine || !engine->options) {
        *choice = FontChoice{nullptr, 0, nullptr};
        return choice;
    }
    const FontAnswer& answer = AnswerFontList(candidates, count, charset);
    *choice = FontChoice{answer.path.c_str(), answer.id, answer.name.c_str()};
    return choice;
}

void CZulCallBackManager::GetImageInfo(EKItemData* image, int32_t* width, int32_t* height)
{
    // On this and on a failed load, width and height keep the values the caller gave them.
    if (!image || !image->data || !width || !height)
        return;
    // The header alone: an image that declares a huge size allocates nothing.
    BitmapPtr bitmap = LoadBitmapFromMemory(image->data, image->size, ImageFormatOfText(image->type), true);
    if (!bitmap)
        return;
    *width = static_cast<int32_t>(platform::fi::GetWidth(bitmap.get()));
    *height = static_cast<int32_t>(platform::fi::GetHeight(bitmap.get()));
}
