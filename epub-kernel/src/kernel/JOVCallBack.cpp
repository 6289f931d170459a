/*
 * Carries what the layout produces into the book that m_book points to, and answers the layout's
 * questions about fonts and images. Page items go through AddPageItem, which has EnsurePage grow
 * the page list and then asks the book for a page it can change; AddSvgBlock turns a drawing into
 * such items and sends them the same way. Font requests go from MapFont to ResolveFontNode and end
 * at a fontconfig match when no file was found. Structure records, font nodes and image sizes
 * depend on objects the book makes in Open, so without them these calls return null, 0 or false.
 */
#include "kernel/JOVCallBack.h"

#include "jov/IJOVCallBackManager.h"
#include "kernel/BookCollections.h"
#include "kernel/JOVBook.h"
#include "package/BookModel.h"
#include "package/PackagePath.h"
#include "package/PageDocument.h"
#include "page/JOVPage.h"
#include "page/SvgContent.h"
#include "style/FontFaces.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include "platform/CodePage.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>

namespace {

// These kinds are passed to the resource's Find and must agree with the type its result is cast
// to: 0 with __EKIMAGEDATA, 1 with __EKFONTNODE.
constexpr int32_t kImageKind = 0;
constexpr int32_t kFontNodeKind = 1;

// Returns the file of the installed font closest to a fontconfig pattern, or an empty string when
// parsing, matching or text conversion fails. Fontconfig picks the nearest font, so the file may
// belong to another family than the one named.
std::u16string MatchFontFile(const char* pattern)
{
    std::u16string file;
    FcPattern* p = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
    if (!p)
        return file;
    // Both substitutions must come before FcFontMatch, which expects a pattern completed by the
    // configuration's rules and the defaults.
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult result = FcResultNoMatch;
    if (FcPattern* match = FcFontMatch(nullptr, p, &result)) {
        FcChar8* name = nullptr;
        // The string belongs to the matched pattern, so it is converted to a copy before that
        // pattern is destroyed.
        if (FcPatternGetString(match, FC_FILE, 0, &name) == FcResultMatch && name)
            file = platform::Utf8ToUtf16(reinterpret_cast<const char*>(name)).value_or(std::u16string());
        FcPatternDestroy(match);
    }
    FcPatternDestroy(p);
    return file;
}

// A copy of `shape` with new[] points mapped by (scale, tx, ty), in millimetres.
EKPathShape* MapSvgShape(const EKPathShape& shape, double scale, double tx, double ty)
{
    auto* copy = new (std::nothrow) EKPathShape(shape);
    if (!copy)
        return nullptr;
    // The struct copy still points at the source's array; a new one replaces it, so mapping leaves
    // the drawing unchanged and each shape frees its own points.
    copy->points = new (std::nothrow) EKPathPoint[static_cast<std::size_t>(shape.pointCount)];
    if (!copy->points) {
        delete copy;
        return nullptr;
    }
    std::copy(shape.points, shape.points + shape.pointCount, copy->points);
    copy->lineWidth = shape.lineWidth * scale;
    const auto map = [&](EKPathPoint& p) {
        p.x = tx + p.x * scale;
        p.y = ty + p.y * scale;
    };
    // One command may span several array entries, with its op read from the first, so the step
    // depends on the op. The checks against the entries left keep a truncated last command from
    // reaching past the array.
    for (int32_t i = 0; i < copy->pointCount;) {
        EKPathPoint& p = copy->points[i];
        const int32_t left = copy->pointCount - i - 1;
        switch (p.op) {
        case EK_PATH_MOVE:
        case EK_PATH_LINE:
            map(p);
            i += 1;
            break;
        case EK_PATH_QUADRATIC:
            map(p);
            if (left >= 1)
                map(copy->points[i + 1]);
            i += 2;
            break;
        case EK_PATH_CUBIC:
            for (int32_t k = 0; k <= std::min(2, left); ++k)
                map(copy->points[i + k]);
            i += 3;
            break;
        // The second entry of a rectangle is a size, not a position, so it is scaled but not
        // shifted. With scale 2 and tx 10, x 5 becomes 20 while a width of 5 becomes 10.
        case EK_PATH_RECT:
            map(p);
            if (left >= 1) {
                copy->points[i + 1].x *= scale;
                copy->points[i + 1].y *= scale;
            }
            i += 2;
            break;
        case EK_PATH_ELLIPSE:
            map(p);
            if (left >= 1)
                copy->points[i + 1].x *= scale;
            i += 3;
            break;
        default:
            i += 1;
            break;
        }
    }
    return copy;
}

}  // namespace

// Both files are looked up once, on the first call, whichever charset it asks for. The pointer
// stays valid until the program exits and is never null, though the text is empty when nothing
// matched.
const char16_t* FallbackFontFile(int32_t charset)
{
    static const std::u16string cjk = MatchFontFile("WenQuanYi Zen Hei:lang=zh-cn");
    static const std::u16string latin = MatchFontFile("Liberation Sans");
    return charset != 0 ? cjk.c_str() : latin.c_str();
}

__EKPIECE* CJOVCallBack::AddStructureRecord(const __EKPIECE& record)
{
    return m_book->m_structure ? m_book->m_structure->AddRecord(record) : nullptr;
}

void CJOVCallBack::SetStructureItems(__EKPIECE* record, const std::vector<int32_t>& ids)
{
    if (m_book->m_structure)
        m_book->m_structure->SetItemIds(record, ids.data(), ids.size());
}

// Takes ownership of the target and returns the same pointer, which stays valid as m_links grows
// because only the owning pointers move. A throw on the way frees the target.
EKLinkTarget* CJOVCallBack::AddLinkRecord(EKLinkRecord* link, EKLinkTarget* target)
{
    if (!target)
        return nullptr;
    std::unique_ptr<EKLinkTarget> owned(target);
    if (target->fragment) {
        // The fragment is the document's; the book may let the document go.
        std::unique_ptr<char16_t[]> copy(DuplicateText(target->fragment));
        if (!copy)
            throw std::bad_alloc();
        target->fragment = copy.get();
        m_book->m_fragments.push_back(std::move(copy));
    }
    // The number is the index the link is about to get: with two links stored it is 2. The map
    // entry goes in first and is taken out again if the append throws, so no number points at a
    // missing link.
    const auto number = static_cast<int32_t>(m_book->m_links.size());
    m_book->m_linkNumbers.emplace(target, number);
    try {
        m_book->m_links.emplace_back(link, std::move(owned));
    } catch (...) {
        m_book->m_linkNumbers.erase(target);
        throw;
    }
    return target;
}

// Pages count from 1. All pages up to the requested one are made, so asking for 5 when 3 exist
// adds 4 and 5; asking for an existing page changes nothing.
bool CJOVCallBack::EnsurePage(int32_t page, int32_t)
{
    if (page < 1)
        return false;
    while (static_cast<int32_t>(m_book->m_pages.size()) < page) {
        auto* made = new (std::nothrow) CJOVPage();
        if (!made)
            return false;
        m_book->m_pages.emplace_back(made);
        if (m_book->m_callbacks)
            m_book->m_callbacks->NotifyPage(page);
    }
    return true;
}

// Owns the item from the call on: it ends up on the page when true is returned and is freed when
// false is, so the caller must not free it again.
bool CJOVCallBack::AddPageItem(int32_t page, int32_t spinePosition, EKPageItem* item)
{
    if (!item)
        return false;
    if (!EnsurePage(page, spinePosition)) {
        FreePageItem(item);
        return false;
    }
    // The page may exist but have been written to the spill; the book then reads it back and keeps
    // it in memory so that the new item is not lost.
    CJOVPage* target = m_book->PageToChange(page);
    if (!target) {
        FreePageItem(item);
        return false;
    }
    try {
        target->AddItem(item);
    } catch (const std::bad_alloc&) {
        FreePageItem(item);
        return false;
    }
    return true;
}

// Only the size of the area is passed on, moved to the origin, and the corners may come in either
// order: (10, 20) to (110, 70) gives {0, 0, 100, 50}. The leading :: picks the free function,
// which the member of the same name would otherwise hide.
ostral::IHTMLBlockProcessor* CJOVCallBack::CreateHTMLBlockProcessor(double x0, double y0, double x1, double y1,
                                                                    void* user, ostral::ContentItemCallback pull)
{
    const double rect[4] = {0, 0, std::fabs(x1 - x0), std::fabs(y1 - y0)};
    return ::CreateHTMLBlockProcessor(rect, 0, 0, user, pull, nullptr);
}

int32_t CJOVCallBack::DestroyHTMLBlockProcessor(ostral::IHTMLBlockProcessor* processor)
{
    return ::DestroyHTMLBlockProcessor(processor) ? 1 : 0;
}

IJOVCallBackManager* CJOVCallBack::GetCallBackManager()
{
    return m_book->m_callbacks;
}

// Offers the style's faces to the callback manager and returns the id of the font node settled on,
// or 0. Faces that have files are offered only with includeAll. The path is filled from the
// fallback whenever none was found, even if an id is returned.
int32_t CJOVCallBack::MapFont(int32_t* mode, const char16_t** path, const EKStyleRecord* style, int32_t charset,
                              uint8_t includeAll)
{
    *mode = 1;
    *path = nullptr;
    int32_t result = 0;
    if (IJOVCallBackManager* manager = m_book->m_callbacks) {
        std::vector<EKFontFace*> candidates;
        if (style && style->font)
            for (EKFontFace* face : style->font->faces)
                if (face && (includeAll || !face->hasFiles))
                    candidates.push_back(face);
        FontChoice choice{nullptr, 0, nullptr};
        manager->MapFontList(&choice, candidates.data(), static_cast<uint32_t>(candidates.size()), charset);
        const EKFontFace* chosen = nullptr;
        for (const EKFontFace* face : candidates)
            if (choice.id != 0 && face->id == choice.id)
                chosen = face;
        result = ResolveFontNode(path, choice, chosen, style);
    }
    if (!*path)
        *path = FallbackFontFile(charset);
    return result;
}

// Uses the node the manager named only if its face has exactly the style's weight and style;
// otherwise the resource finds or makes a node for that combination. Without a font the weight
// counts as 400 and the style as 1. The returned path is the node's own text, so it lasts as long
// as the node keeps it.
int32_t CJOVCallBack::ResolveFontNode(const char16_t** path, const FontChoice& choice, const EKFontFace* chosen,
                                      const EKStyleRecord* style)
{
    CJOVResource* resource = m_book->m_resource.get();
    if (!resource)
        return 0;
    const EKFontGroup* font = style ? style->font : nullptr;
    const int32_t weight = font ? font->weight : 400;
    const int32_t fontStyle = font ? font->style : 1;
    int32_t kind = kFontNodeKind;
    auto* named = choice.id != 0 ? static_cast<__EKFONTNODE*>(resource->Find(choice.id, &kind)) : nullptr;
    if (named && chosen && chosen->weight == weight && chosen->style == fontStyle) {
        const char16_t* file = named->fontDataId != 0 ? resource->FontDataFile(named) : choice.path;
        // Filled in only while empty, so paths handed out earlier stay valid; the text is
        // duplicated because the node keeps its own copy.
        if (!named->path && file)
            named->path = DuplicateText(file);
        if (!named->faceName && choice.faceName)
            named->faceName = DuplicateText(choice.faceName);
        *path = named->path;
        return choice.id;
    }
    try {
        const __EKFONTNODE* node =
            resource->FindOrMakeFontNode(m_book->m_model.get(), choice.id, choice.path, choice.faceName, weight, fontStyle);
        if (!node)
            return 0;
        *path = node->path;
        return node->id;
    } catch (const std::bad_alloc&) {
        return 0;
    }
}

// On false the width and height are left as the caller set them.
bool CJOVCallBack::GetImageSize(int32_t imageId, int32_t* width, int32_t* height)
{
    IJOVCallBackManager* manager = m_book->m_callbacks;
    CJOVResource* resource = m_book->m_resource.get();
    if (!manager || !resource)
        return false;
    int32_t kind = kImageKind;
    const auto* image = static_cast<__EKIMAGEDATA*>(resource->Find(imageId, &kind));
    if (!image || !image->data)
        return false;
    manager->GetImageInfo(image->data, width, height);
    return true;
}

// Fits a drawing's view box into a box on the page and adds its images, then its shapes, as page
// items in millimetres. An image or shape that cannot be allocated or added is skipped, and the
// result is still true.
bool CJOVCallBack::AddSvgBlock(int32_t page, int32_t spinePosition, const EKSvgContext* drawing, const double box[4],
                               std::vector<int32_t>* ids)
{
    if (!drawing || !EnsurePage(page, spinePosition))
        return false;
    const EKLayoutContext& context = m_book->m_context;
    // Without a view box the view is as large as the box, so the scale is 1 and centring gives an
    // offset of exactly box[0], box[1].
    const EKSvgViewBox fallback{0, 0, box[2] - box[0], box[3] - box[1], 2, 2, 0};
    const EKSvgViewBox& view = drawing->viewBox ? *drawing->viewBox : fallback;
    const double vw = view.right - view.left, vh = view.bottom - view.top;
    const double bw = box[2] - box[0], bh = box[3] - box[1];
    // Too small an extent draws nothing but counts as success; it also keeps the divisions below
    // away from zero. The ids are left as they came.
    if (vw < 1 || vh < 1 || bw < 1 || bh < 1)
        return true;
    const double sx = bw / vw, sy = bh / vh;
    // A view of 100 by 50 in a box of 200 by 200 gives ratios 2 and 4: slice 0 takes 2 so the
    // whole view fits, other values take 4 so the box is covered.
    const double scale = view.slice == 0 ? std::min(sx, sy) : std::max(sx, sy);
    // Alignment 1 joins the low edges, 3 the high edges, anything else the centres. For a view 0
    // to 50 at scale 2 in a box 0 to 200, the offsets are 0, 100 and 50.
    const auto offset = [scale](int32_t align, double b0, double b1, double v0, double v1) {
        if (align == 1)
            return b0 - scale * v0;
        if (align == 3)
            return b1 - scale * v1;
        return (b0 + b1 - scale * v0 - scale * v1) / 2;
    };
    const double mm = 25.4 / context.dpi;
    const double tx = offset(view.alignX, box[0], box[2], view.left, view.right) * mm;
    const double ty = offset(view.alignY, box[1], box[3], view.top, view.bottom) * mm;
    const double s = scale * mm;
    uint32_t structureId = 0;
    // The list is both input and output: its first id tags every item made here, then it is
    // emptied to collect the ids of the items that reached the page.
    if (ids && !ids->empty()) {
        structureId = static_cast<uint32_t>(ids->front());
        ids->clear();
    }
    // Takes over the payload. If the item cannot be made, the payload is deleted by its real type,
    // since a void pointer does not carry it; otherwise AddPageItem takes charge of the item.
    const auto add = [&](int32_t kind, void* payload, int32_t id) {
        auto* item = new (std::nothrow) EKPageItem{kind, payload, nullptr, nullptr, structureId};
        if (!item) {
            if (kind == EK_ITEM_IMAGE) {
                delete static_cast<EKImageBox*>(payload);
            } else {
                delete[] static_cast<EKPathShape*>(payload)->points;
                delete static_cast<EKPathShape*>(payload);
            }
            return;
        }
        if (AddPageItem(page, spinePosition, item) && ids)
            ids->push_back(id);
    };
    EKBookModel* model = m_book->m_model.get();
    for (const auto& image : drawing->images) {
        auto* placed = new (std::nothrow) EKImageBox{};
        if (!placed)
            continue;
        placed->id = model->NextId();
        placed->x = tx;
        placed->y = ty;
        placed->width = s * ResolveLength(context, nullptr, 0, image->width);
        placed->height = s * ResolveLength(context, nullptr, 0, image->height);
        placed->imageId = static_cast<uint32_t>(image->imageId);
        add(EK_ITEM_IMAGE, placed, placed->id);
    }
    for (const EKPathShape* shape : drawing->shapes) {
        if (!shape || !shape->points || shape->pointCount < 1)
            continue;
        EKPathShape* mapped = MapSvgShape(*shape, s, tx, ty);
        if (!mapped)
            continue;
        // The copy still carries the source shape's id, so it gets a fresh one from the model.
        mapped->id = model->NextId();
        add(EK_ITEM_PATH, mapped, mapped->id);
    }
    return true;
}
