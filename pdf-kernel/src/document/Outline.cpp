// The document outline: First/Next chains under the catalog's Outlines.
#include <cmath>
#include <set>

#include "hul/Document.h"
#include "hul/PdfNames.h"
#include "hul/PdfOutline.h"
#include "hul/PdfPlatform.h"

namespace {

// One walk is shared by all levels, so an indirect item reachable from two parents appears only
// under the first.
struct OutlineWalk {
    CDLDoc* doc = nullptr;
    std::set<int32_t> seen;  // items (and the root) met so far
};

void ReadOutlineItem(const CHULObjectHandle& dict, CDLDoc* doc, CPdfOutlineItem* item)
{
    const CHULObjectHandle title = dict.DictGet(PdfNames::Title);
    if (title.GetType() == PDFOBJ_STRING) {
        int32_t length = 0;
        const uint8_t* bytes = title.GetString(&length);
        if (bytes != nullptr)
            item->title = PdfDecodeText(bytes, length);
    }
    const CHULObjectHandle dest = dict.DictGet(PdfNames::Dest);
    // Dest takes precedence: the A action is read only when Dest is missing or null.
    if (!dest.IsNull() && !dest.IsNone()) {
        item->target.reset(PdfParseDestination(dest, doc));
    } else {
        const CHULObjectHandle action = dict.DictGet(PdfNames::A);
        if (action.GetType() == PDFOBJ_DICTIONARY)
            item->target.reset(PdfParseAction(action, doc, ""));
    }
    const CHULObjectHandle count = dict.DictGet(PdfNames::Count);
    // The sign of Count carries the open state. A Count of 3 marks the item expanded, while -3 is
    // stored as it is and leaves it collapsed.
    if (count.GetType() == PDFOBJ_INTEGER) {
        item->count = count.GetInteger();
        item->expanded = item->count > 0;
    }
    const CHULObjectHandle color = dict.DictGet(PdfNames::C);
    if (color.GetType() == PDFOBJ_ARRAY && color.ArrayGetCount() >= 3) {
        item->hasColor = true;
        for (int32_t i = 0; i < 3; ++i) {
            const double value = color.ArrayGetAt(i).GetNumber();
            // Components are clamped to 0 through 1, so 1.5 becomes 1. The isfinite test comes
            // first because fmax and fmin would turn a NaN into a bound and infinity into 1.
            item->color[i] = std::isfinite(value) ? std::fmin(1.0, std::fmax(0.0, value)) : 0.0;
        }
    }
    const CHULObjectHandle style = dict.DictGet(PdfNames::F);
    if (style.GetType() == PDFOBJ_INTEGER)
        item->style = style.GetInteger() & 3;
}

// Appends the items of the chain from node's First to parent, and theirs below them.
void ReadOutlineChildren(const CHULObjectHandle& node, int32_t depth, OutlineWalk* walk, CPdfOutlineItem* parent)
{
    // Items at the depth limit are not read, which bounds the recursion for deeply nested files.
    if (depth >= CPdfOutlineItem::kMaxOutlineDepth)
        return;
    CHULObjectHandle child = node.DictGet(PdfNames::First);
    // Siblings are followed in a loop and only First recurses, so a long Next chain costs no
    // stack.
    while (child.GetType() == PDFOBJ_DICTIONARY) {
        // A chain that returns to an item met before ends there.
        if (child.IsIndirect() && !walk->seen.insert(child.GetObjNum()).second)
            break;
        auto item = std::make_unique<CPdfOutlineItem>();
        ReadOutlineItem(child, walk->doc, item.get());
        // The item's subtree is complete before the item moves into parent, so children keep the
        // order of the Next chain.
        ReadOutlineChildren(child, depth + 1, walk, item.get());
        parent->children.push_back(std::move(item));
        child = child.DictGet(PdfNames::Next);
    }
}

}  // namespace

// Returns null when the catalog has no Outlines dictionary. An Outlines dictionary without items
// still gives a root, with no children.
std::unique_ptr<CPdfOutlineItem> PdfReadOutline(CDLDoc* doc)
{
    if (doc == nullptr)
        return nullptr;
    const CHULObjectHandle catalog = doc->GetCatalog();
    const CHULObjectHandle outlines =
        catalog.GetType() == PDFOBJ_DICTIONARY ? catalog.DictGet(PdfNames::Outlines) : CHULObjectHandle();
    if (outlines.GetType() != PDFOBJ_DICTIONARY)
        return nullptr;
    auto root = std::make_unique<CPdfOutlineItem>();
    OutlineWalk walk;
    walk.doc = doc;
    // The root counts as met, so an item whose First or Next leads back to it ends that chain.
    if (outlines.IsIndirect())
        walk.seen.insert(outlines.GetObjNum());
    const CHULObjectHandle count = outlines.DictGet(PdfNames::Count);
    if (count.GetType() == PDFOBJ_INTEGER)
        root->count = count.GetInteger();
    // The root is expanded whatever its Count says; only the items below it take the state from
    // their own.
    root->expanded = true;
    ReadOutlineChildren(outlines, 0, &walk, root.get());
    return root;
}

const CPdfDestination* CPdfOutlineItem::GetDestination() const { return PdfTargetDestination(target.get()); }

// Gives -1 when the target has no destination.
int32_t CPdfOutlineItem::GetPageIndex() const
{
    const CPdfDestination* destination = GetDestination();
    return destination != nullptr ? destination->pageIndex : -1;
}
