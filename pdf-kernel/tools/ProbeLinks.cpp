// pdfprobe links and outline: each page's Link annotations with their
// rectangles and targets, and the outline tree with titles and target pages.
#include <cstdio>
#include <string>

#include "hul/Document.h"
#include "hul/PdfOutline.h"
#include "platform/CodePage.h"

namespace {

std::string Utf8(const std::u16string& text) { return platform::Utf16ToUtf8(text).value_or(""); }

// The target as words: "page N" (1-based, 0 unknown), "uri TEXT",
// "gotor PAGE FILE", "launch FILE", "named NAME", "action TYPE" or "none".
std::string TargetText(const CPdfLinkTarget* target)
{
    if (const CPdfDestination* destination = PdfTargetDestination(target))
        return "page " + std::to_string(destination->pageIndex + 1);
    if (target == nullptr)
        return "none";
    const auto* action = static_cast<const CPdfAction*>(target);
    switch (target->GetKind()) {
    case PDFTARGET_URI:
        return "uri " + static_cast<const CPdfURIAction*>(action)->uri;
    case PDFTARGET_GOTOR: {
        const auto* remote = static_cast<const CPdfGoToRAction*>(action);
        return "gotor " + std::to_string(remote->destination.pageIndex + 1) + " " + Utf8(remote->file);
    }
    case PDFTARGET_LAUNCH:
        return "launch " + Utf8(static_cast<const CPdfLaunchAction*>(action)->file);
    case PDFTARGET_NAMED:
        return "named " + static_cast<const CPdfNamedAction*>(action)->name;
    default:
        return "action " + action->type;
    }
}

void ShowOutlineItems(const CPdfOutlineItem& parent, int32_t depth)
{
    for (const auto& item : parent.children) {
        std::printf("%d %s %d", depth, item->expanded ? "open" : "closed", item->GetPageIndex() + 1);
        if (item->hasColor)
            std::printf(" rgb(%g,%g,%g)", item->color[0], item->color[1], item->color[2]);
        std::printf(" %s\n", Utf8(item->title).c_str());
        ShowOutlineItems(*item, depth + 1);
    }
}

}  // namespace

// "PAGE x0 y0 x1 y1 TARGET" per link (user space, y up), pages 1-based.
int ShowLinks(CDLDoc* doc)
{
    const int32_t count = doc->GetPageCount();
    for (int32_t i = 0; i < count; ++i)
        for (const CPdfAnnotEntry* link : doc->GetPageAt(i)->GetLinks())
            std::printf("%d %.4f %.4f %.4f %.4f %s\n", i + 1, link->rect[0], link->rect[3], link->rect[2],
                        link->rect[1], TargetText(link->target).c_str());
    return 0;
}

// "DEPTH open|closed PAGE [rgb(r,g,b)] TITLE" per item, depth first.
int ShowOutline(CDLDoc* doc)
{
    const std::unique_ptr<CPdfOutlineItem> root = PdfReadOutline(doc);
    if (root != nullptr)
        ShowOutlineItems(*root, 0);
    return 0;
}
