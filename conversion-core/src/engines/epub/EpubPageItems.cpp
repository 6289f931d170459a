// The EPUB engine's page items: text runs as text objects with text codes,
// images as image objects, shapes as path objects, each placed through a
// graphic reference in the page's content.
#include <cmath>
#include <string>

#include "core/DocBuilder.h"
#include "core/FontResolve.h"
#include "core/FreeTypeHolders.h"
#include "core/ImageReduce.h"
#include "core/OptionTests.h"
#include "core/PageBuilder.h"
#include "base/WideText.h"
#include "engines/RasterBitmap.h"
#include "engines/epub/EpubCallbacks.h"
#include "engines/epub/EpubEngine.h"
#include "jov/IJOVBook.h"
#include "jov/IJOVResource.h"
#include "qob/objects/Action.h"
#include "qob/objects/DrawParam.h"
#include "qob/objects/Font.h"
#include "qob/objects/GraphicUnit.h"
#include "qob/objects/Image.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "qob/objects/Text.h"
#include "quircore/ConvertOptions.h"
#include "quircore/ConvertParams.h"
#include "quircore/ResultCodes.h"

namespace {

// Kernel lengths are in millimetres, so dividing by this gives book units: 25.4 mm / 0.1 = 254.
constexpr double kItemUnit = 0.1;    // tenths of a millimetre
// The tolerance is an absolute one, used for positions in book units, for font sizes and for the
// close flag of a path.
constexpr double kItemEpsilon = 0.0001;
// Marks a spacing that has not been measured yet. It is compared exactly, so it must be assigned
// as it is and not computed.
constexpr double kUnknownSpace = -9999;
constexpr int32_t kImageResource = 0, kFontNodeResource = 1, kFontDataResource = 2;

// Two null texts are equal, but a null and an empty text are not: the pointers are compared as
// soon as one of them is null.
bool SameText(const char16_t* a, const char16_t* b)
{
    if (!a || !b)
        return a == b;
    return std::u16string_view(a) == std::u16string_view(b);
}

// The result points at the caller's bytes and does not own them, so they must outlive its use. At
// most 31 units of the name are taken.
QOBNamedBuffer NamedBuffer(std::u16string_view name, const uint8_t* data, size_t size)
{
    // string_view::copy writes no terminator; the zeros set here are what follows the copied name.
    QOBNamedBuffer buffer{};
    name.copy(buffer.name, std::min<size_t>(name.size(), 31));
    buffer.count = static_cast<uint32_t>(size);
    buffer.data = const_cast<uint8_t*>(data);
    return buffer;
}

const char16_t* SavedFormatText(int32_t format)
{
    switch (format) {
    case FIF_TIFF:
        return u"tif";
    case FIF_JPEG:
        return u"jpg";
    case FIF_PNG:
        return u"png";
    case FIF_BMP:
        return u"bmp";
    default:
        return u"";
    }
}

}  // namespace

// Writes the collected characters as one text code of the current text object, then resets the
// run. It must run before currentText is changed or cleared, or the pending characters land in the
// wrong object or are lost. lastX and lastY are kept.
void CEpub2QUIREngine::FlushTextRun()
{
    if (currentText && !runText.empty()) {
        TextCodeRecord code{};
        code.text = runText.c_str();
        code.x = runStartX;
        code.y = runStartY;
        // A run of one character has no measured spacing, so the field keeps its default.
        if (charSpace != kUnknownSpace)
            code.charSpace = charSpace;
        if (wordSpace != kUnknownSpace)
            code.wordSpace = wordSpace;
        currentText->AddTextCode(code);
    }
    runText.clear();
    lastAdvance = 0.0;
    charSpace = wordSpace = kUnknownSpace;
}

// Groups characters with even spacing into one text code. With advances of 5 and x at 100, 106 and
// 112, the second character fixes charSpace at 106 - 100 - 5 = 1 and the third fits, since 112 -
// 106 - 5 - 1 = 0. A fourth at 120 is off by 2, so the run is flushed and a new one starts at 120.
void CEpub2QUIREngine::AddRunChar(char16_t c, double x, double y, double size, FontRecord& record)
{
    // Compared with the previous character, so it has to be taken before lastY is updated below.
    const bool sameLine = std::fabs(y - lastY) <= kItemEpsilon;
    if (c == u' ') {
        // A space is a text code of its own, at its own position.
        FlushTextRun();
        runStartX = lastX = x;
        runStartY = lastY = y;
        if (currentText) {
            TextCodeRecord code{};
            code.text = u" ";
            code.x = x;
            code.y = y;
            currentText->AddTextCode(code);
        }
    } else if (charSpace == kUnknownSpace) {
        // With no spacing known, the run is either empty, and this character fixes its start, or
        // holds one character, and this one fixes the spacing or, on another line, starts a new
        // run.
        if (runText.empty()) {
            runStartX = x;
            runStartY = y;
        } else if (sameLine) {
            // The gap left after the previous character's advance. It may be negative when the
            // characters are set tighter than their widths.
            charSpace = x - lastX - lastAdvance;
        } else {
            FlushTextRun();
            runStartX = x;
            runStartY = y;
        }
        runText.push_back(c);
    } else {
        // The flush sets charSpace back to unknown, so the character after this one measures the
        // spacing of the new run afresh.
        if (!sameLine || std::fabs(x - lastX - lastAdvance - charSpace) > kItemEpsilon) {
            FlushTextRun();
            runStartX = x;
            runStartY = y;
        }
        runText.push_back(c);
    }
    lastX = x;
    lastY = y;
    // The width comes from the face chosen by SelectFace, which therefore has to match the record
    // before any character is added. With no open face the glyph is 0.
    const uint32_t glyph = face && face->IsOpen() ? face->MapUnicode(c) : 0;
    if (glyph != 0) {
        // Converts points to book units: an advance of 6 points is 6 * 25.4 / 72 = 2.117 mm, or
        // 21.17 units.
        lastAdvance = face->GetAdvance(glyph, size) * 25.4 / 72.0 / kItemUnit;
    } else {
        // Without a width the next character cannot continue the run.
        FlushTextRun();
        lastAdvance = 0.0;
    }
    // The subset needs each code once: a book's worth of repeats only grew the vector.
    if (record.used.empty())
        record.used.resize(0x10000);
    // The table has an entry for every char16_t value, so the index is in range. Spaces and
    // characters without a glyph are recorded too.
    if (!record.used[c]) {
        record.used[c] = true;
        record.codes.push_back(c);
    }
}

// Faces are cached by font id and character set. A slot is kept even if no face could be opened in
// it, so a failing font is not tried again for each run; AddRunChar checks IsOpen for that reason.
// `face` is a borrowed pointer, owned by the map.
void CEpub2QUIREngine::SelectFace(const FontRecord& record, const __EKFONTNODE* node)
{
    // Cleared first, so that without a FreeType library no earlier font's widths are used; each
    // character then becomes a text code of its own.
    face = nullptr;
    if (!fontLibraryA || !fontLibraryA->Get())
        return;
    std::unique_ptr<FreeTypeFace>& slot = faces[std::make_pair(record.fontId, record.charset)];
    if (!slot) {
        slot = std::make_unique<FreeTypeFace>(fontLibraryA->Get());
        // The node is passed on when its data was embedded or it names a file. Otherwise null
        // leads OpenFace straight to the default for the character set.
        OpenFace(*slot, record.embedded || (node && node->path) ? node : nullptr, record.charset);
    }
    face = slot.get();
}

// Tries the sources in turn and stops at the first that opens. If the last one fails as well, the
// target stays closed and the text is still written, without measured spacing.
void CEpub2QUIREngine::OpenFace(FreeTypeFace& target, const __EKFONTNODE* node, uint32_t charset)
{
    if (node && node->fontDataId >= 1 && resources) {
        int32_t kind = kFontDataResource;
        const auto* data = static_cast<__EKFONTDATA*>(resources->Find(node->fontDataId, &kind));
        if (data && data->data && data->data->data && target.OpenMemory(data->data->data, data->data->size))
            return;
    }
    std::string path;
    if (node && node->path && ToUtf8Path(node->path, path) && target.OpenFile(path))
        return;
    // The font name follows from the character set alone: 134 gives 宋体, and a value not listed
    // gives Times New Roman.
    const char16_t* name = charset == 128   ? u"MS Mincho"
                           : charset == 130 ? u"Batang"
                           : charset == 134 ? u"宋体"
                           : charset == 136 ? u"MingLiU"
                                            : u"Times New Roman";
    FontResolution resolved;
    ResolveFontFileByCharset(options, name, static_cast<int32_t>(charset), resolved);
    if (ToUtf8Path(resolved.path.c_str(), path))
        target.OpenFile(path);
}

// Attaches the links of the item to the drawn object as actions on a left button press. An item
// may have both an internal and an external link, and then gets an action for each.
void CEpub2QUIREngine::SetItemLink(IQOBGraphicUnit* object, const EKPageItem* item)
{
    if (!object || !item)
        return;
    // A link whose page is 0 counts as no link; DrawImageItem applies the same test when it
    // decides whether a picture can be shared.
    if (item->internalLink && item->internalLink->page != 0) {
        // Links reach the output page; a target outside the converted pages is dropped.
        const int32_t page = OutputPage(item->internalLink->page);
        IQOBActionList* actions = page ? object->GetActions() : nullptr;
        if (IQOBAction* action = actions ? actions->AddAction() : nullptr) {
            action->SetEvent(QOB_EVENT_LEFT_DOWN);
            if (IQOBActionGoto* go = action->AddGotoAction()) {
                go->SetDestType(QOB_DEST_XYZ);
                go->SetDestLeft(item->internalLink->x / kItemUnit);
                go->SetDestTop(item->internalLink->y / kItemUnit);
                go->SetDestPageNum(page);
            }
        }
    }
    // Subset A output (QUIRFileType 2) gets no URI actions; internal links are still written for
    // it.
    if (item->externalLink && *item->externalLink && !(options && options->QUIRFileType == 2)) {
        IQOBActionList* actions = object->GetActions();
        if (IQOBAction* action = actions ? actions->AddAction() : nullptr) {
            action->SetEvent(QOB_EVENT_LEFT_DOWN);
            if (IQOBActionURI* uri = action->AddURIAction())
                uri->SetURI(item->externalLink);
        }
    }
}

// Puts the reference into the open structure block if there is one, else into the page's content.
// The unit is set before the reference is added.
int32_t CEpub2QUIREngine::Place(IQOBGraphicRef* reference, IQOBGraphicUnit* unit, CZulPageBuilder* page)
{
    if (!reference)
        return QUIR_E_NO_OBJECT;
    reference->SetGraphicUnit(unit);
    if (currentBlock)
        return currentBlock->AddPageObject(reference) ? QUIR_OK : QUIR_E_NO_CONTENT;
    return page->AddContent(reference);
}

// Consecutive runs that look alike share one text object. The first creates and places it; later
// ones append text codes to it and add no new reference. The last run stays pending in runText
// until FlushTextRun is called, so that call is needed after the last text item as well.
int32_t CEpub2QUIREngine::DrawTextItem(EKPageItem* item, CZulPageBuilder* page)
{
    const auto* run = item ? static_cast<const EKTextRun*>(item->payload) : nullptr;
    if (!run)
        return kEpubBadText;
    if (!book)
        return kEpubNoBook;
    // An empty run leaves the current text object as it is, so the run after it can still join.
    // Past this point characters[0] exists.
    if (run->glyphCount <= 0 || !run->characters || !run->origins)
        return QUIR_OK;
    // A size of about zero means none was given: the option's size is used, or 12 without options.
    const double size =
        std::fabs(run->fontSize) <= kItemEpsilon ? (options ? options->FONTSIZE : 12.0) : run->fontSize;
    const auto key = std::make_pair(run->fontId, run->charset);
    auto found = fontIndex.find(key);

    auto addCharacters = [&](FontRecord& record) {
        for (int32_t k = 0; k < run->glyphCount; ++k)
            AddRunChar(run->characters[k], run->origins[k][0] / kItemUnit, run->origins[k][1] / kItemUnit, size,
                       record);
    };
    // An object has one font, size, colour, link and block, so all of these must match. Internal
    // links are compared by pointer, external ones by text. The previous item and run are read
    // here, so the kernel's records must still be alive when the next item is drawn.
    if (currentText && currentTextItem && currentItem && found != fontIndex.end() &&
        currentTextItem->fontId == run->fontId && currentTextItem->charset == run->charset &&
        std::fabs(currentTextItem->fontSize - run->fontSize) <= kItemEpsilon &&
        currentTextItem->colorKind == run->colorKind &&
        std::equal(run->color, run->color + 4, currentTextItem->color) &&
        currentItem->internalLink == item->internalLink && SameText(currentItem->externalLink, item->externalLink) &&
        currentItem->structureId == item->structureId) {
        // The selected face needs no change here, because the font and character set are those of
        // the run before.
        currentTextItem = run;
        currentItem = item;
        addCharacters(*found->second);
        return QUIR_OK;
    }
    if (!resources)
        return kEpubNoResources;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    if (!factory)
        return QUIR_E_NO_OBJECT;
    // Find takes the kind by address, so each lookup needs a variable of its own set to the kind
    // wanted.
    int32_t kind = kFontNodeResource;
    const auto* node = static_cast<const __EKFONTNODE*>(resources->Find(static_cast<int32_t>(run->fontId), &kind));
    if (found == fontIndex.end()) {
        auto* font = static_cast<IQOBFont*>(factory->CreateObject(QOB_KIND_FONT));
        if (!font)
            return QUIR_E_NO_OBJECT;
        builder->AddPublicResource(font);
        auto record = std::make_unique<FontRecord>();
        record->fontId = run->fontId;
        record->charset = run->charset;
        record->font = font;
        // The family is resolved when the book has no node for the font, or when the node's font
        // data cannot be embedded. A node without font data keeps its own name.
        bool resolveByFamily = node == nullptr;
        if (node) {
            record->name = node->faceName ? node->faceName : node->familyName ? node->familyName : u"";
            if (node->fontDataId >= 1) {
                int32_t dataKind = kFontDataResource;
                const auto* data = static_cast<const __EKFONTDATA*>(resources->Find(node->fontDataId, &dataKind));
                // Only a font that FreeType opens goes into the book; the
                // others (an obfuscated font) resolve by family.
                bool opens = false;
                if (data && data->data && data->data->data && fontLibraryA && fontLibraryA->Get()) {
                    FreeTypeFace probe(fontLibraryA->Get());
                    opens = probe.OpenMemory(data->data->data, data->data->size);
                }
                IQOBFontFile* file = opens ? font->AddFontFile() : nullptr;
                if (file) {
                    // `data` is not null here: a file is added just when the probe has opened that
                    // data.
                    const QOBNamedBuffer buffer = NamedBuffer(u"ttf", data->data->data, data->data->size);
                    file->SetFontData(&buffer);
                    record->embedded = true;
                } else {
                    resolveByFamily = true;
                }
            }
            if (node->weight == 700)
                font->SetWeight(kQobWeightBold);
            else if (node->weight == 900)
                font->SetWeight(kQobWeightHeavy);
            if (node->style == 2)
                font->SetItalic(-1);
        }
        if (resolveByFamily) {
            std::u16string name = record->name;
            // Without a name the first character decides: U+4E2D is 20013, above 4095, and gives
            // 宋体; 'A' is 65 and gives Times New Roman.
            if (name.empty())
                name = run->characters[0] > 4095 ? u"宋体" : u"Times New Roman";
            FontResolution resolved;
            ResolveFontFileByCharset(options, name.c_str(), static_cast<int32_t>(run->charset), resolved);
            // The requested name is kept unless the resolver fell back to its default and reports
            // which face that is.
            record->name = resolved.usedDefault && !resolved.resolvedFace.empty() ? resolved.resolvedFace : name;
        }
        font->SetFontName(record->name.c_str());
        // The index takes the raw pointer before the record is moved into fontRecords, since the
        // unique_ptr is null afterwards. The record itself stays at its address when the vector
        // grows.
        found = fontIndex.emplace(key, record.get()).first;
        fontRecords.push_back(std::move(record));
        SelectFace(*found->second, node);
        selectedFontId = run->fontId;
        selectedCharset = run->charset;
    } else if (selectedFontId != run->fontId || selectedCharset != run->charset) {
        SelectFace(*found->second, node);
        selectedFontId = run->fontId;
        selectedCharset = run->charset;
    }

    // The pending characters belong to the previous object, so they are written before currentText
    // is replaced.
    FlushTextRun();
    auto* text = static_cast<IQOBText*>(factory->CreateObject(QOB_KIND_TEXT));
    if (!text)
        return QUIR_E_NO_OBJECT;
    currentText = text;
    currentTextItem = run;
    currentItem = item;
    page->AddPageResource(text);
    SetItemLink(text, item);
    text->SetFontSize(size);
    // Needs currentText and the selected face, both set above.
    addCharacters(*found->second);
    text->SetFont(found->second->font);

    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference)
        return QUIR_E_NO_OBJECT;
    // Other colour kinds leave the reference without a draw parameter.
    if (run->colorKind == 2)
        if (IQOBDrawParam* colour = page->GetColor(run->color[0], run->color[1], run->color[2], run->color[3]))
            reference->SetDrawParam(colour);
    if (GetQUIRVersion(options) == 0)
        reference->SetBoundary(QOBRect{0.0, 0.0, 0.0, 0.0});
    return Place(reference, text, page);
}

// Most formats go into the book with their bytes unchanged. GIF images, and every image for subset
// A, are decoded and encoded again.
int32_t CEpub2QUIREngine::CodeBookImage(const EKItemData& data, double width, double height, IQOBImage* object)
{
    // The fraction is cut off: 508.6 becomes 508. The exact size is kept in the matrix that
    // DrawImageItem sets on the reference.
    object->SetWidth(static_cast<int32_t>(width));
    object->SetHeight(static_cast<int32_t>(height));

    // The type may fill its field without a terminator, so its length is bounded to 31 units.
    const std::u16string_view type(data.type, BoundedLength(data.type, 31));
    const bool subsetA = options && options->QUIRFileType == 2;
    if (type != u"gif" && !subsetA) {
        const QOBNamedBuffer buffer = NamedBuffer(type, data.data, data.size);
        object->SetImageData(&buffer);
    } else {
        // Decoded and encoded in memory through the capped helpers: an image
        // that claims a huge size is refused from its header.
        const int32_t format = ImageFormatOfText(data.type);
        BitmapPtr bitmap = LoadBitmapFromMemory(data.data, data.size, format);
        if (!bitmap) {
            // The warning is given once per engine, however many images are refused.
            if (!imageRefusedReported)
                ReportMessage("An image of the book could not be read or is too large; it is left out.",
                              QUIR_MESSAGE_WARNING);
            imageRefusedReported = true;
            return kEpubBadImage;
        }
        // PNG is the starting choice. It stays so for GIF, and for any image when there are no
        // options; otherwise ChooseImageEncoding may replace it.
        ImageEncoding encoding{2, FIF_PNG, 0};
        if (format != FIF_GIF && options)
            ChooseImageEncoding(bitmap.get(), static_cast<int32_t>(platform::fi::GetBPP(bitmap.get())), options,
                                encoding);
        std::vector<uint8_t> bytes;
        int32_t saved = encoding.format;
        // The order of attempts is: the bitmap in the chosen format, the 24-bit copy in that
        // format, the bitmap as BMP, the copy as BMP. `saved` follows the format that succeeded,
        // because the buffer is named after it.
        if (!EncodeBitmap(bitmap.get(), saved, encoding.flags, bytes)) {
            // Deep images (16 bits a channel) that the encoder refuses are
            // flattened to 24 bits first; BMP is the last resort.
            BitmapPtr flat(platform::fi::ConvertTo24Bits(bitmap.get()));
            if (!flat || !EncodeBitmap(flat.get(), saved, encoding.flags, bytes)) {
                saved = FIF_BMP;
                // The flags were chosen for the other format, so BMP is written with 0.
                if (!EncodeBitmap(bitmap.get(), saved, 0, bytes) && !(flat && EncodeBitmap(flat.get(), saved, 0, bytes)))
                    return kEpubBadImage;
            }
        }
        const QOBNamedBuffer buffer = NamedBuffer(SavedFormatText(saved), bytes.data(), bytes.size());
        object->SetImageData(&buffer);
    }
    return QUIR_OK;
}

// Draws the image through a matrix on its reference, which lets several places share one picture
// object. An image without a positive size is skipped as success, while missing or empty data is
// an error.
int32_t CEpub2QUIREngine::DrawImageItem(EKPageItem* item, CZulPageBuilder* page)
{
    const auto* box = item ? static_cast<const EKImageBox*>(item->payload) : nullptr;
    if (!box)
        return kEpubBadImage;
    if (!book)
        return kEpubNoBook;
    // Writes the pending text first, then drops the object, so that text after the image starts a
    // new object and keeps its place in the drawing order.
    FlushTextRun();
    currentText = nullptr;
    const double x = box->x / kItemUnit, y = box->y / kItemUnit;
    const double width = box->width / kItemUnit, height = box->height / kItemUnit;
    // Written as a negated test so that a size that is not a number is skipped too.
    if (!(width > 0.0) || !(height > 0.0))
        return QUIR_OK;
    if (!resources)
        return kEpubNoResources;
    int32_t kind = kImageResource;
    const auto* image = static_cast<const __EKIMAGEDATA*>(resources->Find(static_cast<int32_t>(box->imageId), &kind));
    if (!image || !image->data || !image->data->data || image->data->size == 0)
        return kEpubBadImage;
    const EKItemData& data = *image->data;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    if (!factory)
        return QUIR_E_NO_OBJECT;
    // A book image drawn again at the same size is the picture already
    // coded (one with a link keeps its own, since the link lives on it).
    const bool linked = (item->internalLink && item->internalLink->page != 0) ||
                        (item->externalLink && *item->externalLink);
    // Image 12 at 50.86 by 30.02 mm is 508.6 by 300.2 units and gets the key "epub 12 508 300".
    // Sizes that differ only in the fraction share a picture. An empty key means the picture is
    // not shared.
    const std::string key = linked || box->imageId == 0
                                ? std::string()
                                : "epub " + std::to_string(box->imageId) + " " +
                                      std::to_string(static_cast<int32_t>(width)) + " " +
                                      std::to_string(static_cast<int32_t>(height));
    auto* object = key.empty() ? nullptr : static_cast<IQOBImage*>(builder->FindPicture(key, page));
    const bool found = object != nullptr;
    if (!found) {
        object = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
        if (!object)
            return QUIR_E_NO_OBJECT;
        if (int32_t code = CodeBookImage(data, width, height, object))
            return code;
        // A picture that was found needs no link, since linked images have an empty key and are
        // not looked up.
        SetItemLink(object, item);
    }
    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference)
        return QUIR_E_NO_OBJECT;
    // Maps the unit square to the image's box: (0, 0) goes to (x, y) and (1, 1) to (x + width, y +
    // height).
    const float matrix[6] = {float(width), 0.0f, 0.0f, float(height), float(x), float(y)};
    reference->SetCTM(matrix);
    if (GetQUIRVersion(options) == 0)
        reference->SetBoundary(QOBRect{x, y, x + width, y + height});
    // A picture that was found is not added to the page's resources again.
    if (!found && (key.empty() || builder->KeepPicture(key, object, page)))
        page->AddPageResource(object);
    return Place(reference, object, page);
}

namespace {

// An ellipse of four cubic curves around (cx, cy) with radii rx, ry, turned
// by `degrees`.
void AddEllipse(IQOBPath* path, bool first, double cx, double cy, double rx, double ry, double degrees)
{
    // The control point distance, as a share of the radius, at which a cubic curve closely follows
    // a quarter circle.
    constexpr double kKappa = 0.5522847498307936;
    const double turn = degrees * 3.14159265358979323846 / 180.0;
    const double c = std::cos(turn), s = std::sin(turn);
    // Turns a point given relative to the centre, then shifts it: with 90 degrees, (10, 0) ends at
    // (cx, cy + 10).
    auto at = [&](double u, double v, double& px, double& py) {
        px = cx + u * c - v * s;
        py = cy + u * s + v * c;
    };
    // Quarter arcs of the unit circle, scaled by the radii.
    const double cosines[5] = {1.0, 0.0, -1.0, 0.0, 1.0}, sines[5] = {0.0, 1.0, 0.0, -1.0, 0.0};
    double x = 0, y = 0;
    at(rx, 0.0, x, y);
    if (first)
        path->AddStart(x, y);
    else
        path->AddMove(x, y);
    // With radii 10 and 5, no turn and the centre at 0, the first quarter runs from (10, 0)
    // through the control points (10, 2.76) and (5.52, 5) to (0, 5).
    for (int k = 0; k < 4; ++k) {
        const double c0 = cosines[k], s0 = sines[k], c1 = cosines[k + 1], s1 = sines[k + 1];
        double x1, y1, x2, y2, x3, y3;
        at(rx * (c0 - kKappa * s0), ry * (s0 + kKappa * c0), x1, y1);
        at(rx * (c1 + kKappa * s1), ry * (s1 - kKappa * c1), x2, y2);
        at(rx * c1, ry * s1, x3, y3);
        path->AddCubicBezier(x1, y1, x2, y2, x3, y3);
    }
    path->AddClose(true);
}

}  // namespace

// Translates the kernel's list of points into path commands. Colours, line width and dashes go
// into a draw parameter set on the reference, not on the path.
int32_t CEpub2QUIREngine::DrawPathItem(EKPageItem* item, CZulPageBuilder* page)
{
    FlushTextRun();
    currentText = nullptr;
    const auto* shape = item ? static_cast<const EKPathShape*>(item->payload) : nullptr;
    if (!shape)
        return kEpubBadImage;
    if (!book)
        return kEpubNoBook;
    IQOBObjectFactory* factory = builder->GetObjectFactory();
    auto* path = factory ? static_cast<IQOBPath*>(factory->CreateObject(QOB_KIND_PATH)) : nullptr;
    auto* colour = factory ? static_cast<IQOBDrawParam*>(factory->CreateObject(QOB_KIND_DRAW_PARAM)) : nullptr;
    if (!path || !colour)
        return kEpubBadPath;
    path->SetFill(shape->fill != 0);
    path->SetStroke(shape->stroke != 0);
    if (shape->fill)
        path->SetRule(shape->fillRule);
    // The first entry is the colour kind and the four after it are the values; a kind other than 2
    // sets no colour. The stroke works the same way.
    if (shape->fillColor[0] == 2)
        colour->SetFillColor(shape->fillColor[1], shape->fillColor[2], shape->fillColor[3], shape->fillColor[4]);
    if (shape->strokeColor[0] == 2)
        colour->SetStrokeColor(shape->strokeColor[1], shape->strokeColor[2], shape->strokeColor[3],
                               shape->strokeColor[4]);
    const double lineWidth = shape->lineWidth / kItemUnit;
    colour->SetLineWidth(lineWidth);
    // Dashes and gaps are equally long and grow with the line: a width of 5 units gives 5 and 5
    // for style 2, and 15 and 15 for style 3.
    if (shape->dashStyle == 2 || shape->dashStyle == 3) {
        const double step = shape->dashStyle == 2 ? lineWidth : 3.0 * lineWidth;
        const double dash[2] = {step, step};
        colour->SetDash(dash, 2);
    }
    page->AddPageResource(colour);

    const EKPathPoint* points = shape->points;
    const int32_t count = points ? shape->pointCount : 0;
    bool first = true;
    // The first subpath has to begin with AddStart and later ones with AddMove; `first` carries
    // that across the moves, rectangles and ellipses.
    auto move = [&](double x, double y) {
        if (first)
            path->AddStart(x, y);
        else
            path->AddMove(x, y);
        first = false;
    };
    // An operation may take its further operands from the points after it. Each case then moves k
    // past them, so they are not read as operations; one whose operands would run past the end is
    // skipped.
    for (int32_t k = 0; k < count; ++k) {
        const EKPathPoint& p = points[k];
        const double x = p.x / kItemUnit, y = p.y / kItemUnit;
        switch (p.op) {
        case EK_PATH_MOVE:
            move(x, y);
            break;
        case EK_PATH_LINE:
            path->AddLine(x, y);
            break;
        case EK_PATH_QUADRATIC:
            // This point is the control point and the next one the end: at k = 4 it uses points 4
            // and 5, and the loop goes on at 6.
            if (k + 1 < count) {
                path->AddQuadraticBezier(x, y, points[k + 1].x / kItemUnit, points[k + 1].y / kItemUnit);
                k += 1;
            }
            break;
        case EK_PATH_CUBIC:
            if (k + 2 < count) {
                path->AddCubicBezier(x, y, points[k + 1].x / kItemUnit, points[k + 1].y / kItemUnit,
                                     points[k + 2].x / kItemUnit, points[k + 2].y / kItemUnit);
                k += 2;
            }
            break;
        case EK_PATH_CLOSE:
            // Here x is a flag and not a position, so it is compared without scaling.
            path->AddClose(std::fabs(p.x) > kItemEpsilon);
            break;
        case EK_PATH_RECT:
            // The next point holds the width and height. A corner at (10, 20) with size 30 by 40
            // gives (10, 20), (40, 20), (40, 60) and (10, 60), then closes.
            if (k + 1 < count) {
                const double w = points[k + 1].x / kItemUnit, h = points[k + 1].y / kItemUnit;
                move(x, y);
                path->AddLine(x + w, y);
                path->AddLine(x + w, y + h);
                path->AddLine(x, y + h);
                path->AddClose(true);
                k += 1;
            }
            break;
        case EK_PATH_ELLIPSE:
            if (k + 1 < count) {
                const double major = points[k + 1].x / kItemUnit;
                // The y of the second point is the eccentricity, a plain ratio that is not scaled.
                // The clamp keeps the square root below real: e = 0.6 with a major radius of 100
                // gives a minor one of 100 * sqrt(0.64) = 80.
                const double e = std::min(1.0, std::max(0.0, points[k + 1].y));
                const double minor = major * std::sqrt(1.0 - e * e);
                // The turn is in the x of an optional third point. Without that point the ellipse
                // is not turned, and k skips one point instead of two.
                const double degrees = k + 2 < count ? points[k + 2].x : 0.0;
                AddEllipse(path, first, x, y, major, minor, degrees);
                // AddEllipse takes `first` by value, so it has to be cleared here.
                first = false;
                k += k + 2 < count ? 2 : 1;
            }
            break;
        default:
            break;
        }
    }
    // The factory is not null here: without one, path and colour would be null and the method
    // would have returned.
    auto* reference = static_cast<IQOBGraphicRef*>(factory->CreateObject(QOB_KIND_GRAPHIC_REF));
    if (!reference)
        return QUIR_E_NO_OBJECT;
    reference->SetDrawParam(colour);
    if (GetQUIRVersion(options) == 0)
        reference->SetBoundary(QOBRect{0.0, 0.0, 0.0, 0.0});
    page->AddPageResource(path);
    return Place(reference, path, page);
}
