// The PDF engine's links and outline: Link annotations become page actions,
// outline items outline entries. Targets are data: a URI is copied as text,
// other documents and programs are never named in the book.
#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "core/ConvertCallbacks.h"
#include "core/DocBuilder.h"
#include "core/PageBuilder.h"
#include "engines/pdf/PdfEngine.h"
#include "engines/pdf/PdfPageReader.h"
#include "hul/HULKernel.h"
#include "hul/PdfAnnot.h"
#include "hul/PdfOutline.h"
#include "platform/CodePage.h"
#include "qob/objects/Action.h"
#include "qob/objects/Outline.h"
#include "qob/objects/Path.h"
#include "quircore/ConvertOptions.h"

namespace {

constexpr int32_t kFeatureActions = 2;
// Book coordinates beyond this are damage, not a place on a page.
constexpr double kPdfLinkCoordinateLimit = 1e9;

// Text for the book: control characters dropped (XML cannot carry them).
std::u16string PdfPrintableText(std::u16string text)
{
    // Tabs and line breaks are below 0x20 and go too. The text can end up empty, which is why the
    // callers put a single space in its place.
    const auto unfit = [](char16_t c) { return c < 0x20 || c == 0xFFFE || c == 0xFFFF; };
    text.erase(std::remove_if(text.begin(), text.end(), unfit), text.end());
    return text;
}

// A URI's bytes as text: UTF-8 when they are, else one character a byte.
std::u16string PdfUriText(const std::string& bytes)
{
    if (auto utf16 = platform::Utf8ToUtf16(bytes, platform::OnInvalid::Fail))
        return PdfPrintableText(*utf16);
    std::u16string latin;
    // The loop variable is unsigned so that bytes from 0x80 up keep their value: 0xE9 becomes
    // U+00E9 instead of a sign-extended 0xFFE9.
    for (unsigned char c : bytes)
        latin.push_back(static_cast<char16_t>(c));
    return PdfPrintableText(latin);
}

}  // namespace

bool PdfPageMap::Load(CDLPage* page)
{
    // The flag stays with the map, so a page that couldn't be read is still recognised later, when
    // SetGotoTarget finds it among the cached targets.
    loaded = page && HUL_GetPageBaseMatrix(page, m);
    if (!loaded)
        return false;
    // A unit that is zero, negative or not finite would collapse, mirror or spoil the coordinates,
    // so 1 is used.
    unit = page->GetUserUnit() > 0.0 && std::isfinite(page->GetUserUnit()) ? page->GetUserUnit() : 1.0;
    std::copy_n(page->HasCropBox() ? page->GetCropBox() : page->GetMediaBox(), 4, box);
    return true;
}

// Applies the page matrix, then the unit and the scale to book coordinates. The sign of y is
// turned because PDF counts upwards and the book downwards. Both outputs are written even when the
// result is false, so callers must test it before using them.
bool PdfPageMap::Map(double x, double y, double* bx, double* by) const
{
    *bx = (m[0] * x + m[2] * y + m[4]) * unit * kPdfPointToBook;
    *by = -(m[1] * x + m[3] * y + m[5]) * unit * kPdfPointToBook;
    return std::isfinite(*bx) && std::isfinite(*by) && std::fabs(*bx) < kPdfLinkCoordinateLimit &&
           std::fabs(*by) < kPdfLinkCoordinateLimit;
}

// Turns a zero-based page index into the one-based page number of the output, with 0 for pages
// outside the converted range. With firstPage 5 and lastPage 10, index 6 is page 7 and becomes
// output page 3.
int32_t CGLADocManager::OutputPageOf(int32_t pageIndex) const
{
    // Widened first so that adding 1 to the largest index can't overflow.
    const int64_t number = int64_t(pageIndex) + 1;
    if (pageIndex < 0 || number < firstPage || number > lastPage)
        return 0;
    return static_cast<int32_t>(number - firstPage + 1);
}

bool CGLADocManager::SetGotoTarget(const CPdfDestination& destination, IQOBActionGoto* go)
{
    // Callers hand over the result of AddGotoAction untested, so a null action is turned away here
    // along with pages outside the range.
    const int32_t output = OutputPageOf(destination.pageIndex);
    if (output == 0 || !go)
        return false;
    go->SetDestPageNum(output);
    // A page's links had their target pages read with it.
    PdfPageMap read;
    const PdfPageMap* map = nullptr;
    if (drawnPage) {
        const auto cached = drawnPage->targets.find(destination.pageIndex);
        if (cached != drawnPage->targets.end())
            map = &cached->second;
    }
    // An outline target, or a page missing from the cache, is read now under the kernel lock,
    // which is released at the end of this block. GetPage counts from 1, hence the added 1.
    if (!map) {
        IHULDoc* source = document;
        const auto kernel = LockKernel();
        read.Load(source->GetPage(destination.pageIndex + 1));
        map = &read;
    }
    // The page number alone is still a useful target, so the link is kept and shows the whole
    // page.
    if (!map->loaded) {
        go->SetDestType(QOB_DEST_FIT);
        return true;
    }
    const double* box = map->box;
    const double* v = destination.values;
    // Bit i of given says whether value i was present. With given = 5, values 0 and 2 count, and
    // value 1 is replaced by the page box's edge.
    auto given = [&](int32_t i) { return (destination.given & (1u << i)) != 0 && std::isfinite(v[i]); };
    double x = 0.0, y = 0.0;
    switch (destination.fit) {
    case PDFDEST_XYZ:
        go->SetDestType(QOB_DEST_XYZ);
        // Missing values fall back to box[0] and box[3], the left and top edges. If the point
        // can't be mapped, the type stays XYZ without a position.
        if (map->Map(given(0) ? v[0] : box[0], given(1) ? v[1] : box[3], &x, &y)) {
            go->SetDestLeft(x);
            go->SetDestTop(y);
        }
        if (given(2) && v[2] > 0.0)
            go->SetDestZoom(v[2]);
        break;
    case PDFDEST_FITH:
    case PDFDEST_FITBH:
        go->SetDestType(QOB_DEST_FIT_H);
        if (map->Map(box[0], given(0) ? v[0] : box[3], &x, &y))
            go->SetDestTop(y);
        break;
    case PDFDEST_FITV:
    case PDFDEST_FITBV:
        go->SetDestType(QOB_DEST_FIT_V);
        if (map->Map(given(0) ? v[0] : box[0], box[3], &x, &y))
            go->SetDestLeft(x);
        break;
    case PDFDEST_FITR: {
        double x1 = 0.0, y1 = 0.0;
        // Two opposite corners are mapped and then sorted, because the turned y axis and a rotated
        // page can swap which one is left or top.
        if (map->Map(v[0], v[1], &x, &y) && map->Map(v[2], v[3], &x1, &y1)) {
            go->SetDestType(QOB_DEST_FIT_R);
            go->SetDestLeft(std::min(x, x1));
            go->SetDestRight(std::max(x, x1));
            go->SetDestTop(std::min(y, y1));
            go->SetDestBottom(std::max(y, y1));
        } else {
            go->SetDestType(QOB_DEST_FIT);
        }
        break;
    }
    default:
        go->SetDestType(QOB_DEST_FIT);
        break;
    }
    return true;
}

void CGLADocManager::AddPageLinks(const PdfPageData& data, CZulPageBuilder* page)
{
    if (!page || !page->page || !data.linksLoaded)
        return;
    const std::vector<const CPdfAnnotEntry*>& links = data.links;
    const PdfPageMap& map = data.linkMap;
    // Without options URIs are allowed; a QUIRFileType of 2 leaves them out.
    const bool uriAllowed = !(options && options->QUIRFileType == 2);
    for (const CPdfAnnotEntry* link : links) {
        const CPdfLinkTarget* target = link ? link->target : nullptr;
        if (!target)
            continue;
        const CPdfDestination* destination = PdfTargetDestination(target);
        const auto* uri =
            target->GetKind() == PDFTARGET_URI ? static_cast<const CPdfURIAction*>(target) : nullptr;
        if (!destination && !uri) {
            // Other documents, programs, viewer commands and scripts stay out of the book.
            NoteUnsupportedFeature(kFeatureActions);
            continue;
        }
        // Decided before AddAction, so a link that is dropped leaves no empty action on the page.
        if ((destination && OutputPageOf(destination->pageIndex) == 0) || (uri && (!uriAllowed || uri->uri.empty())))
            continue;
        // All four corners are mapped in order around the rectangle, so the area stays right when
        // the page matrix turns it.
        double corners[8];
        const double* r = link->rect;
        if (!map.Map(r[0], r[1], &corners[0], &corners[1]) || !map.Map(r[2], r[1], &corners[2], &corners[3]) ||
            !map.Map(r[2], r[3], &corners[4], &corners[5]) || !map.Map(r[0], r[3], &corners[6], &corners[7]))
            continue;
        IQOBActionList* actions = page->page->GetActions();
        IQOBAction* action = actions ? actions->AddAction() : nullptr;
        if (!action)
            return;
        action->SetEvent(QOB_EVENT_LEFT_DOWN);
        if (IQOBAreaPath* area = action->AddArea()) {
            area->SetStart(corners[0], corners[1]);
            // The index wraps: k = 1 to 3 draw to the other corners, and k = 4 gives corner 0
            // again and closes the outline.
            for (int32_t k = 1; k <= 4; ++k)
                area->AddLine(corners[(k % 4) * 2], corners[(k % 4) * 2 + 1]);
        }
        if (destination) {
            SetGotoTarget(*destination, action->AddGotoAction());
        } else if (IQOBActionURI* kind = action->AddURIAction()) {
            const std::u16string text = PdfUriText(uri->uri);
            kind->SetURI(text.empty() ? u" " : text.c_str());
        }
    }
}

void CGLADocManager::AddOutline()
{
    std::unique_ptr<CPdfOutlineItem> outline;
    if (!HUL_ReadOutline(document, &outline) || !outline || outline->children.empty())
        return;
    // The item read from the document is only a container. Its children become the top level,
    // which is why no parent entry is passed.
    if (IQOBOutlineRoot* root = builder->GetOutline())
        AddOutlineItems(*outline, nullptr, root, 0);
}

void CGLADocManager::AddOutlineItems(const CPdfOutlineItem& parent, IQOBOutline* item, IQOBOutlineRoot* root,
                                     int32_t depth)
{
    // Bounds the recursion, so a deeply nested outline is cut off at this depth rather than
    // exhausting the stack.
    if (depth >= CPdfOutlineItem::kMaxOutlineDepth)
        return;
    for (const auto& child : parent.children) {
        if (!child)
            continue;
        IQOBOutline* entry = item ? item->AddOutlineItem() : root->AddOutlineItem();
        if (!entry)
            return;
        const std::u16string title = PdfPrintableText(child->title);
        entry->SetTitle(title.empty() ? u" " : title.c_str());
        entry->SetExpanded(child->expanded ? 1 : 0);
        if (child->hasColor) {
            int32_t rgb[3];
            // Components are clamped to 0 to 1 before scaling, so 0.5 gives 127.5 and rounds to
            // 128. One that isn't finite becomes 0, as converting it would give no defined number.
            for (int32_t k = 0; k < 3; ++k)
                rgb[k] = std::isfinite(child->color[k])
                             ? static_cast<int32_t>(std::lround(std::clamp(child->color[k], 0.0, 1.0) * 255.0))
                             : 0;
            entry->SetTextColorRGB(rgb);
        }
        const CPdfDestination* destination = PdfTargetDestination(child->target.get());
        // Only targets that aren't destinations are noted as unsupported; the entry itself stays,
        // with its title.
        if (child->target && !destination)
            NoteUnsupportedFeature(kFeatureActions);
        // A target outside the range leaves the title alone.
        if (destination && OutputPageOf(destination->pageIndex) != 0) {
            IQOBActionList* actions = entry->GetActions();
            if (IQOBAction* action = actions ? actions->AddAction() : nullptr) {
                action->SetEvent(QOB_EVENT_LEFT_DOWN);
                SetGotoTarget(*destination, action->AddGotoAction());
            }
        }
        // Runs whether or not this entry got an action, so children keep their place under a
        // parent whose target was left out.
        AddOutlineItems(*child, entry, root, depth + 1);
    }
}
