// Annotation entries of a page: read from Annots, the hit test and the link
// lookup of the text page.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "hul/Document.h"
#include "hul/PdfAnnot.h"
#include "hul/PdfNames.h"

namespace {

// Turns a page's annotation dictionaries into entries and answers which link lies under a point.
// CDLPage::GetAnnotEntries reads the array on first use, letting CPdfAnnotEntry::Read fill one
// entry per dictionary, and holds the list under m_annotLock until ReleaseAnnotEntries drops it.
// FindLinkAt takes the point back to user space, tests it against that list with PdfAnnotHitTest
// and maps the rectangle found forward again. Rectangles are passed around as left, top, right,
// bottom with top the larger y.
constexpr const char* kAnnotSubtypes[] = {
    "",          "Text",      "Popup",     "Link",      "FreeText",       "Highlight", "Underline", "Squiggly",
    "StrikeOut", "Caret",     "Stamp",     "Ink",       "Line",           "FileAttachment", "Sound", "Movie",
    "Screen",    "Watermark", "Polygon",   "PolyLine",  "Square",         "Circle",
};

// Four numbers of an array; false when it is not one.
bool ReadAnnotRect(const CHULObjectHandle& array, double out[4])
{
    if (array.GetType() != PDFOBJ_ARRAY || array.ArrayGetCount() < 4)
        return false;
    // Values gather here first, so a false return leaves out untouched. For example [100 700 50
    // 650] comes out as left 50, top 700, right 100, bottom 650.
    double v[4];
    for (int32_t i = 0; i < 4; ++i) {
        const CHULObjectHandle value = array.ArrayGetAt(i);
        v[i] = value.GetNumber();
        if (!value.IsNumber() || !std::isfinite(v[i]))
            return false;
    }
    // left, top, right, bottom from [x0 y0 x1 y1] in any corner order.
    out[0] = std::min(v[0], v[2]);
    out[1] = std::max(v[1], v[3]);
    out[2] = std::max(v[0], v[2]);
    out[3] = std::min(v[1], v[3]);
    return true;
}

void MapPoint(const double m[6], double x, double y, double* outX, double* outY)
{
    *outX = m[0] * x + m[2] * y + m[4];
    *outY = m[1] * x + m[3] * y + m[5];
}

// The box (left, top, right, bottom, y up) of a rectangle mapped by m.
void MapAnnotRect(const double m[6], const double rect[4], double out[4])
{
    // All four corners are mapped because a rotation moves the extremes to other corners. With m =
    // [0 1 -1 0 0 0], left 10, top 40, right 30, bottom 20 becomes left -40, top 30, right -20,
    // bottom 10.
    double xs[4], ys[4];
    MapPoint(m, rect[0], rect[1], &xs[0], &ys[0]);
    MapPoint(m, rect[2], rect[1], &xs[1], &ys[1]);
    MapPoint(m, rect[0], rect[3], &xs[2], &ys[2]);
    MapPoint(m, rect[2], rect[3], &xs[3], &ys[3]);
    out[0] = *std::min_element(xs, xs + 4);
    out[1] = *std::max_element(ys, ys + 4);
    out[2] = *std::max_element(xs, xs + 4);
    out[3] = *std::min_element(ys, ys + 4);
}

}  // namespace

int32_t PdfAnnotKindOf(const char* subtype)
{
    if (subtype == nullptr || *subtype == '\0')
        return PDFANNOT_UNKNOWN;
    const std::string_view text(subtype);
    // The position in the table is the kind returned, so the table's order has to follow the
    // PDFANNOT_ constants and end at PDFANNOT_CIRCLE. Slot 0 is passed over, and the match is
    // case-sensitive.
    for (int32_t kind = 1; kind <= PDFANNOT_CIRCLE; ++kind)
        if (text == kAnnotSubtypes[kind])
            return kind;
    return PDFANNOT_UNKNOWN;
}

// False means no dictionary or no Subtype name, and the fields are then left alone. Anything else
// missing or malformed still gives an entry: flags fall back to 0, the rectangle to zeros, and the
// appearance is not set.
bool CPdfAnnotEntry::Read(const CHULObjectHandle& annotation, CDLDoc* doc)
{
    if (annotation.GetType() != PDFOBJ_DICTIONARY)
        return false;
    const CHULObjectHandle type = annotation.DictGet(PdfNames::Subtype);
    if (type.GetType() != PDFOBJ_NAME || type.GetName() == nullptr)
        return false;
    dict = annotation;
    subtype = type.GetName();
    kind = PdfAnnotKindOf(type.GetName());
    const CHULObjectHandle f = annotation.DictGet(PdfNames::F);
    flags = f.GetType() == PDFOBJ_INTEGER ? f.GetInteger() : 0;
    if (!ReadAnnotRect(annotation.DictGet(PdfNames::Rect), rect))
        std::fill_n(rect, 4, 0.0);

    const CHULObjectHandle state = annotation.DictGet(PdfNames::AS);
    if (state.GetType() == PDFOBJ_NAME && state.GetName() != nullptr)
        appearanceState = state.GetName();
    const CHULObjectHandle ap = annotation.DictGet(PdfNames::AP);
    if (ap.GetType() == PDFOBJ_DICTIONARY) {
        // N is either the appearance stream itself or a dictionary of streams by state. In the
        // second case an annotation without AS gets no appearance, as nothing tells which state to
        // take.
        CHULObjectHandle normal = ap.DictGet(PdfNames::N);
        // Appearance states: the one AS names.
        if (normal.GetType() == PDFOBJ_DICTIONARY)
            normal = appearanceState.empty() ? CHULObjectHandle::Null()
                                             : normal.DictGetResolvedByName(appearanceState.c_str());
        if (normal.GetType() == PDFOBJ_STREAM)
            appearance = normal;
    }

    if (kind == PDFANNOT_LINK) {
        // The entry owns its target, so one left by an earlier read is freed before the pointer is
        // replaced.
        delete target;
        target = nullptr;
        const CHULObjectHandle dest = annotation.DictGet(PdfNames::Dest);
        // Dest wins over A; the action is looked at when Dest is missing or null. A link with
        // neither keeps a null target and still counts as a link.
        if (dest.IsNull() || dest.IsNone()) {
            const CHULObjectHandle action = annotation.DictGet(PdfNames::A);
            if (action.GetType() == PDFOBJ_DICTIONARY)
                target = PdfParseAction(action, doc, "");
        } else {
            target = PdfParseDestination(dest, doc);
        }
    }
    return true;
}

bool PdfAnnotHitTest(const CPdfAnnotEntry* annotation, const double point[2], double outRect[4], int32_t kind)
{
    if (annotation == nullptr || point == nullptr || annotation->kind != kind)
        return false;
    const double* r = annotation->rect;
    if (!PdfAnnotRectContains(r, point))
        return false;
    if (outRect != nullptr)
        std::copy_n(r, 4, outRect);
    return true;
}

const std::vector<std::unique_ptr<CPdfAnnotEntry>>& CDLPage::GetAnnotEntries()
{
    std::lock_guard lock(m_annotLock);
    if (!m_annotsRead) {
        // Set before the reading, so a page without usable annotations is not read again on the
        // next call.
        m_annotsRead = true;
        // Read once a page, they are held by their entries alone.
        CILXRefTable::TransientScope transient(m_doc->GetXRef());
        const CHULObjectHandle annots = m_dict.DictGet(PdfNames::Annots);
        const int32_t count = annots.GetType() == PDFOBJ_ARRAY ? annots.ArrayGetCount() : 0;
        for (int32_t i = 0; i < count; ++i) {
            auto entry = std::make_unique<CPdfAnnotEntry>();
            // Hidden annotations never enter the list, so neither GetLinks nor FindLinkAt can
            // return one read from the page.
            if (entry->Read(annots.ArrayGetAt(i), m_doc) && (entry->flags & kPdfAnnotHidden) == 0)
                m_annots.push_back(std::move(entry));
        }
    }
    return m_annots;
}

void CDLPage::AddAnnotEntry(CPdfAnnotEntry* entry)
{
    if (entry == nullptr)
        return;
    // Reads the page's own annotations first, so that the added entry comes after them. It runs
    // before the lock below because it takes the same lock itself. The page owns the entry from
    // here on.
    GetAnnotEntries();
    std::lock_guard lock(m_annotLock);
    m_annots.emplace_back(entry);
    m_annotsAdded = true;
}

void CDLPage::ReleaseAnnotEntries()
{
    std::lock_guard lock(m_annotLock);
    // An added entry could not be read back from the page's dictionary, so once there is one the
    // whole list stays.
    if (m_annotsAdded)
        return;
    // The swap frees the storage as well as the entries. Pointers handed out by GetLinks end here.
    std::vector<std::unique_ptr<CPdfAnnotEntry>>().swap(m_annots);
    m_annotsRead = false;
}

std::vector<const CPdfAnnotEntry*> CDLPage::GetLinks()
{
    std::vector<const CPdfAnnotEntry*> links;
    for (const auto& entry : GetAnnotEntries())
        if (entry->kind == PDFANNOT_LINK)
            links.push_back(entry.get());
    return links;
}

bool CDLPage::FindLinkAt(int32_t x, int32_t y, CDLPageLinkHit* out)
{
    // The point is in the device space of the page's runs; rectangles are in
    // user space.
    double m[6];
    GetBaseMatrix(m);
    const double det = m[0] * m[3] - m[1] * m[2];
    // A matrix without an inverse cannot take the point back to user space, so nothing is hit.
    if (det == 0 || !std::isfinite(det))
        return false;
    const double dx = x - m[4], dy = y - m[5];
    // The inverse of MapPoint. With m = [2 0 0 -2 10 800] the point (30, 700) gives dx 20, dy -100
    // and det -4, hence (10, 50) in user space.
    const double point[2] = {(m[3] * dx - m[2] * dy) / det, (m[0] * dy - m[1] * dx) / det};
    for (const auto& entry : GetAnnotEntries()) {
        double rect[4];
        if (!PdfAnnotHitTest(entry.get(), point, rect, PDFANNOT_LINK))
            continue;
        if (out != nullptr) {
            MapAnnotRect(m, rect, out->rect);
            out->destination = entry->target;
        }
        // The first link in list order that holds the point wins, even when its target is null.
        return true;
    }
    return false;
}
