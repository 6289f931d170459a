/*
 * Puts the public setter interfaces of annotations on top of the annotation objects. An annotation
 * creates one interface object on first request and keeps it; that object builds a markup part
 * when the annotation is a markup one, and a kind part chosen by the annotation's kind. A setter
 * call goes through a part straight into the fields or setters of the annotation, after null text,
 * ranges and ties to other annotations have been dealt with, and then marks the annotation
 * modified so that the save picks it up. The parts hold no values of their own, just a pointer
 * back to the annotation. Quadrilaterals and rectangle differences are checked against the
 * rectangle as it stands at the call, so the rectangle has to be set before them.
 */
#include "annotations/AnnotInterfaces.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "annotations/Annot.h"
#include "annotations/AnnotAppearance.h"

namespace {

// Null and the empty string give the same result, so a caller clears a text entry with either. The
// text is copied up to its terminating zero.
std::u16string IfaceText(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

double IfaceClamp(double value, double low, double high)
{
    return value < low ? low : (value > high ? high : value);
}

// The annotation behind an interface the caller got from the same page's
// list; null for another list's (or none).
CPdfAnnot* IfaceTieTarget(const CPdfAnnot* holder, IPdfAnnot* other)
{
    // The downcast has no runtime check, so other must be null or point to a CPdfAnnot. Tying an
    // annotation to itself also gives null, which keeps a popup or a reply from naming its own
    // annotation.
    auto* annot = static_cast<CPdfAnnot*>(other);
    return annot && annot != holder && holder->SharesList(annot) ? annot : nullptr;
}

// count points (two doubles each) into the block; none for count 0 or null.
void IfaceSetPoints(const double* points, uint32_t count, std::unique_ptr<double[]>* block, uint32_t* stored)
{
    if (!points || count == 0) {
        block->reset();
        *stored = 0;
        return;
    }
    // The block is reused when the stored count already covers the new one, so it may be longer
    // than *stored says. Going from 5 points to 3 keeps the block of 10 doubles and stores 3;
    // going on to 4 then allocates 8 new doubles, since the comparison sees 3 and not the real
    // length.
    if (*stored < count || !*block)
        block->reset(new double[2 * static_cast<size_t>(count)]);
    // The count is widened before doubling, because 2 * count in 32 bits would wrap from
    // 2147483648 points on.
    std::copy_n(points, 2 * static_cast<size_t>(count), block->get());
    *stored = count;
}

// Gives a stroke its own block, independent of the caller's array. The one extra double keeps the
// length above zero for an empty stroke: 2 points allocate 5 doubles and fill 4, the last stays
// unset and is not counted in the stroke's size.
std::unique_ptr<double[]> IfaceCopyPoints(const double* points, uint32_t count)
{
    std::unique_ptr<double[]> copy(new double[2 * static_cast<size_t>(count) + 1]);
    if (count)
        std::copy_n(points, 2 * static_cast<size_t>(count), copy.get());
    return copy;
}

// The setters of one kind over the annotation of its class. Kind setters
// mark a read annotation as changed too, so that their edits reach the save.
template <class Annot, class Iface>
class IfaceKindPart : public CPdfAnnotKindPart, public Iface {
public:
    // The annotation is not owned. It holds the interface object that the parts belong to, so a
    // part must not be used once its annotation is gone.
    explicit IfaceKindPart(Annot* annot) : m_annot(annot) {}
    // The cast to Iface must come before the conversion to void*. The class has two bases, and the
    // address of the Iface base can differ from that of the object; the receiver casts the void*
    // straight back to Iface.
    void* Interface() override { return static_cast<Iface*>(this); }
    void* QueryInterface(int32_t id) override { return m_annot->QueryInterface(id); }

protected:
    void Mark() { m_annot->MarkModified(); }
    // Shared by the kinds with rectangle differences. Refused values answer false and leave both
    // out and the modified mark alone; accepted ones are copied into out, which is the
    // annotation's own field.
    bool RectDifferences(double left, double top, double right, double bottom, double out[4])
    {
        const double values[4] = {left, top, right, bottom};
        double rect[4];
        m_annot->GetRect(rect);
        if (!PdfSetRectDifferences(values, out, rect))
            return false;
        Mark();
        return true;
    }
    Annot* m_annot;
};

class IfacePopupPart final : public IfaceKindPart<CPdfPopupAnnot, IHULPopupAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetParent(IPdfAnnot* parent) override
    {
        // Null, or an annotation from another list, removes the present parent instead of leaving
        // it.
        m_annot->parent = IfaceTieTarget(m_annot, parent);
        Mark();
    }
    void SetOpen(int32_t open) override
    {
        m_annot->open = open != 0;
        Mark();
    }
};

class IfaceTextPart final : public IfaceKindPart<CPdfTextAnnot, IHULTextAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetOpen(int32_t open) override
    {
        m_annot->open = open != 0;
        Mark();
    }
    void SetIcon(int32_t icon) override
    {
        m_annot->icon = icon;
        Mark();
    }
    void SetState(int32_t state, bool set) override
    {
        // State and model change together: 6 and 7 belong to model 2, other non-zero states to
        // model 1. State 7 stores 7 and 2, state 3 stores 3 and 1; state 0, or set being false,
        // clears both whatever else was passed.
        if (set && state != 0) {
            m_annot->reviewState = state;
            m_annot->stateModel = state == 6 || state == 7 ? 2 : 1;
        } else {
            m_annot->reviewState = 0;
            m_annot->stateModel = 0;
        }
        Mark();
    }
};

class IfaceLinkPart final : public IfaceKindPart<CPdfLinkAnnot, IHULLinkAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetHighlightMode(int32_t mode) override
    {
        m_annot->highlightMode = mode;
        Mark();
    }
    bool SetQuadPoints(uint32_t count, const double* quads) override
    {
        double rect[4];
        m_annot->GetRect(rect);
        const bool ok = PdfSetQuadList(quads, count, &m_annot->quads, &m_annot->quadCount, rect);
        // Marked on failure too, because a quadrilateral outside the rectangle has by then freed
        // the old array and set the count to 0, which is a change as well.
        Mark();
        return ok;
    }
};

class IfaceFreeTextPart final : public IfaceKindPart<CPdfFreeTextAnnot, IHULFreeTextAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetDefaultAppearance(const char16_t* text) override
    {
        m_annot->defaultAppearance = IfaceText(text);
        Mark();
    }
    void SetQuadding(int32_t quadding) override
    {
        m_annot->quadding = quadding;
        Mark();
    }
    void SetCalloutLine(const double* points, uint32_t count) override
    {
        // Null or a count of 0 removes the callout line. The count is in points, so 3 means six
        // doubles.
        IfaceSetPoints(points, count, &m_annot->callout, &m_annot->calloutCount);
        Mark();
    }
    bool SetRectDifferences(double left, double top, double right, double bottom) override
    {
        return RectDifferences(left, top, right, bottom, m_annot->rectDifferences);
    }
    void SetBorderEffect(bool cloudy, double intensity) override
    {
        m_annot->cloudy = cloudy;
        // Intensity is held to 0..2, the range the reader of the border effect also applies; 3.5
        // is stored as 2. It is stored even when cloudy is false.
        m_annot->cloudIntensity = IfaceClamp(intensity, 0, 2);
        Mark();
    }
    void SetLineEnding(int32_t style, bool start) override
    {
        (start ? m_annot->startLineEnding : m_annot->endLineEnding) = style;
        Mark();
    }
};

class IfaceTextMarkupPart final : public IfaceKindPart<CPdfTextMarkupAnnot, IHULTextMarkupAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetQuadPoints(uint32_t count, const double* quads) override
    {
        // Unlike the link setter, null or a count of 0 is ignored here and the present
        // quadrilaterals stay.
        if (!quads || count == 0)
            return;
        double rect[4];
        m_annot->GetRect(rect);
        // The answer is dropped since this interface returns nothing. If one quadrilateral leaves
        // the rectangle, the annotation ends up with none, not with those that fitted.
        PdfSetQuadList(quads, count, &m_annot->quads, &m_annot->quadCount, rect);
        Mark();
    }
};

class IfaceCaretPart final : public IfaceKindPart<CPdfCaretAnnot, IHULCaretAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetSymbol(int32_t symbol) override
    {
        m_annot->symbol = symbol;
        Mark();
    }
    bool SetRectDifferences(double left, double top, double right, double bottom) override
    {
        return RectDifferences(left, top, right, bottom, m_annot->rectDifferences);
    }
};

class IfaceStampPart final : public IfaceKindPart<CPdfStampAnnot, IHULStampAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetIcon(int32_t icon) override
    {
        m_annot->icon = icon;
        Mark();
    }
};

// Edits the list of strokes. The vectors strokes and sizes run in parallel, so every insertion,
// removal and move must be made at the same index in both, or a stroke would be read with
// another's point count.
class IfaceInkPart final : public IfaceKindPart<CPdfInkAnnot, IHULInkAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void AddStroke(const double* points, uint32_t count) override
    {
        // Null with a count above 0 is refused before anything changes; null with 0 passes and
        // adds an empty stroke.
        if (!points && count)
            return;
        m_annot->ink.strokes.push_back(IfaceCopyPoints(points, count));
        m_annot->ink.sizes.push_back(count);
        Mark();
    }
    void InsertStroke(uint32_t index, const double* points, uint32_t count) override
    {
        if (!points && count)
            return;
        PdfInkStrokes& ink = m_annot->ink;
        // The index is limited to the last stroke, not to the end of the list: with 3 strokes,
        // index 9 becomes 2 and the new stroke goes before the last one. AddStroke is the way to
        // append. The empty case is split off because size() - 1 would wrap around.
        const size_t at = ink.strokes.empty() ? 0 : std::min<size_t>(index, ink.strokes.size() - 1);
        ink.strokes.insert(ink.strokes.begin() + static_cast<std::ptrdiff_t>(at), IfaceCopyPoints(points, count));
        ink.sizes.insert(ink.sizes.begin() + static_cast<std::ptrdiff_t>(at), count);
        Mark();
    }
    void RemoveStroke(uint32_t index) override
    {
        PdfInkStrokes& ink = m_annot->ink;
        if (ink.strokes.empty())
            return;
        // An index past the end removes the last stroke: with 3 strokes, index 9 erases number 2.
        const size_t at = std::min<size_t>(index, ink.strokes.size() - 1);
        ink.strokes.erase(ink.strokes.begin() + static_cast<std::ptrdiff_t>(at));
        ink.sizes.erase(ink.sizes.begin() + static_cast<std::ptrdiff_t>(at));
        Mark();
    }
    void MoveStroke(uint32_t from, uint32_t to) override
    {
        PdfInkStrokes& ink = m_annot->ink;
        const size_t count = ink.strokes.size();
        // Both indexes must exist, there is no limiting as in the insertion. Equal ones return
        // without marking the annotation.
        if (from >= count || to >= count || from == to)
            return;
        std::unique_ptr<double[]> stroke = std::move(ink.strokes[from]);
        const uint32_t size = ink.sizes[from];
        ink.strokes.erase(ink.strokes.begin() + from);
        ink.sizes.erase(ink.sizes.begin() + from);
        // Here to counts in the list without the moved stroke, so the stroke ends at exactly that
        // index. With A B C D, from 0 to 2 leaves B C D after the erase and gives B C A D. The
        // largest to equals the shortened size, which makes the insertion an append.
        ink.strokes.insert(ink.strokes.begin() + to, std::move(stroke));
        ink.sizes.insert(ink.sizes.begin() + to, size);
        Mark();
    }
};

class IfaceWatermarkPart final : public IfaceKindPart<CPdfWatermarkAnnot, IHULWatermarkAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetMatrix(double a, double b, double c, double d, double e, double f) override
    {
        // The six values are allocated on first use, and later calls overwrite them in place.
        if (!m_annot->matrix)
            m_annot->matrix.reset(new double[6]);
        const double values[6] = {a, b, c, d, e, f};
        std::copy_n(values, 6, m_annot->matrix.get());
        Mark();
    }
    void SetH(double h) override
    {
        // Held to 0..1, so 1.5 is stored as 1 and -0.2 as 0.
        m_annot->h = IfaceClamp(h, 0, 1);
        Mark();
    }
    void SetV(double v) override
    {
        m_annot->v = IfaceClamp(v, 0, 1);
        Mark();
    }
};

class IfacePolygonPart final : public IfaceKindPart<CPdfPolygonAnnot, IHULPolygonAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetVertices(const double* points, uint32_t count) override
    {
        // Polygon and polyline share this setter. The count is in vertices, and null or 0 removes
        // them.
        IfaceSetPoints(points, count, &m_annot->vertices, &m_annot->vertexCount);
        Mark();
    }
    void SetInteriorColor(const double* color, uint32_t count) override
    {
        // Null or a count of 0 removes the colour, while 5 or more components leave the old one.
        // The mark is set in either case.
        PdfSetColorArray(color, count, &m_annot->interiorColor, &m_annot->interiorColorCount);
        Mark();
    }
    void SetBorderEffect(bool cloudy, double intensity) override
    {
        m_annot->cloudy = cloudy;
        m_annot->cloudIntensity = IfaceClamp(intensity, 0, 2);
        Mark();
    }
    void SetLineEnding(int32_t style, bool start) override
    {
        (start ? m_annot->startLineEnding : m_annot->endLineEnding) = style;
        Mark();
    }
};

class IfaceSquareCirclePart final : public IfaceKindPart<CPdfSquareCircleAnnot, IHULSquareCircleAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetInteriorColor(const double* color, uint32_t count) override
    {
        PdfSetColorArray(color, count, &m_annot->interiorColor, &m_annot->interiorColorCount);
        Mark();
    }
    void SetBorderEffect(bool cloudy, double intensity) override
    {
        m_annot->cloudy = cloudy;
        m_annot->cloudIntensity = IfaceClamp(intensity, 0, 2);
        Mark();
    }
    bool SetRectDifferences(double left, double top, double right, double bottom) override
    {
        return RectDifferences(left, top, right, bottom, m_annot->rectDifferences);
    }
};

class IfaceLinePart final : public IfaceKindPart<CPdfLineAnnot, IHULLineAnnot> {
public:
    using IfaceKindPart::IfaceKindPart;
    void SetPoints(double x1, double y1, double x2, double y2) override
    {
        // The block holds exactly four doubles, the two end points as x, y pairs, and is reused
        // once it exists.
        if (!m_annot->points)
            m_annot->points.reset(new double[4]);
        const double values[4] = {x1, y1, x2, y2};
        std::copy_n(values, 4, m_annot->points.get());
        Mark();
    }
    void SetInteriorColor(const double* color, uint32_t count) override
    {
        PdfSetColorArray(color, count, &m_annot->interiorColor, &m_annot->interiorColorCount);
        Mark();
    }
    void SetLineEnding(int32_t style, bool start) override
    {
        (start ? m_annot->startLineEnding : m_annot->endLineEnding) = style;
        Mark();
    }
};

// The kind decides the static_cast, so each case must name the class that really stands behind
// that kind; a new kind needs its case here to get setters. Kinds sharing a class share a part,
// such as the four text markups. Other kinds get null.
std::unique_ptr<CPdfAnnotKindPart> IfaceMakeKindPart(CPdfAnnot* annot)
{
    switch (annot->GetKind()) {
    case PDFANNOT_TEXT: return std::make_unique<IfaceTextPart>(static_cast<CPdfTextAnnot*>(annot));
    case PDFANNOT_POPUP: return std::make_unique<IfacePopupPart>(static_cast<CPdfPopupAnnot*>(annot));
    case PDFANNOT_LINK: return std::make_unique<IfaceLinkPart>(static_cast<CPdfLinkAnnot*>(annot));
    case PDFANNOT_FREETEXT: return std::make_unique<IfaceFreeTextPart>(static_cast<CPdfFreeTextAnnot*>(annot));
    case PDFANNOT_HIGHLIGHT:
    case PDFANNOT_UNDERLINE:
    case PDFANNOT_SQUIGGLY:
    case PDFANNOT_STRIKEOUT:
        return std::make_unique<IfaceTextMarkupPart>(static_cast<CPdfTextMarkupAnnot*>(annot));
    case PDFANNOT_CARET: return std::make_unique<IfaceCaretPart>(static_cast<CPdfCaretAnnot*>(annot));
    case PDFANNOT_STAMP: return std::make_unique<IfaceStampPart>(static_cast<CPdfStampAnnot*>(annot));
    case PDFANNOT_INK: return std::make_unique<IfaceInkPart>(static_cast<CPdfInkAnnot*>(annot));
    case PDFANNOT_LINE: return std::make_unique<IfaceLinePart>(static_cast<CPdfLineAnnot*>(annot));
    case PDFANNOT_WATERMARK: return std::make_unique<IfaceWatermarkPart>(static_cast<CPdfWatermarkAnnot*>(annot));
    case PDFANNOT_POLYGON:
    case PDFANNOT_POLYLINE: return std::make_unique<IfacePolygonPart>(static_cast<CPdfPolygonAnnot*>(annot));
    case PDFANNOT_SQUARE:
    case PDFANNOT_CIRCLE:
        return std::make_unique<IfaceSquareCirclePart>(static_cast<CPdfSquareCircleAnnot*>(annot));
    default: return nullptr;
    }
}

}  // namespace

// The markup setters of the interface object.
class CPdfMarkupPart final : public IHULMarkupAnnot {
public:
    explicit CPdfMarkupPart(CPdfMarkupAnnot* annot) : m_annot(annot) {}
    ~CPdfMarkupPart() override = default;
    void* QueryInterface(int32_t id) override { return m_annot->QueryInterface(id); }
    void SetPopup(IPdfAnnot* popup) override
    {
        // As with the popup's parent, null or an annotation of another list removes the tie.
        m_annot->SetPopup(IfaceTieTarget(m_annot, popup));
        m_annot->MarkModified();
    }
    void SetTitle(const char16_t* text) override
    {
        m_annot->SetTitle(IfaceText(text));
        m_annot->MarkModified();
    }
    void SetOpacity(double opacity) override
    {
        // Written as a negated range test so that a NaN, which fails both comparisons, is refused
        // along with values outside 0..1. Nothing is clamped: 1.2 leaves the old opacity and no
        // mark.
        if (!(opacity >= 0 && opacity <= 1))
            return;
        m_annot->SetOpacity(opacity);
        m_annot->MarkModified();
    }
    void SetCreationDate(const char16_t* text) override
    {
        m_annot->SetCreationDate(IfaceText(text));
        m_annot->MarkModified();
    }
    void SetInReplyTo(bool group, IPdfAnnot* annot) override
    {
        // The reply type is stored even when the target turns out to be null, so a call with no
        // annotation clears the tie and still sets the type, 1 for a group and 0 for a plain
        // reply.
        m_annot->SetReplyType(group ? 1 : 0);
        m_annot->SetInReplyTo(IfaceTieTarget(m_annot, annot));
        m_annot->MarkModified();
    }
    void SetIntent(const char16_t* text) override
    {
        m_annot->SetIntent(IfaceText(text));
        m_annot->MarkModified();
    }

private:
    CPdfMarkupAnnot* m_annot;
};

// Needs a non-null annotation, which is asked for its class and kind right here. The choice of
// parts is made once and holds for the life of the object.
CPdfAnnotInterfaceObject::CPdfAnnotInterfaceObject(CPdfAnnot* annot)
    : m_annot(annot),
      m_markup(annot->IsMarkup() ? std::make_unique<CPdfMarkupPart>(static_cast<CPdfMarkupAnnot*>(annot)) : nullptr),
      m_kind(IfaceMakeKindPart(annot))
{
}

CPdfAnnotInterfaceObject::~CPdfAnnotInterfaceObject() = default;

// Null when the annotation is not a markup one.
IHULMarkupAnnot* CPdfAnnotInterfaceObject::GetMarkup() const { return m_markup.get(); }

void* CPdfAnnotInterfaceObject::QueryInterface(int32_t id) { return m_annot->QueryInterface(id); }

void CPdfAnnotInterfaceObject::SetFlags(int32_t flags)
{
    m_annot->SetFlags(flags);
    m_annot->MarkModified();
}

void CPdfAnnotInterfaceObject::SetName(const char16_t* text)
{
    m_annot->SetName(IfaceText(text));
    m_annot->MarkModified();
}

void CPdfAnnotInterfaceObject::SetContents(const char16_t* text)
{
    m_annot->SetContents(IfaceText(text));
    m_annot->MarkModified();
}

void CPdfAnnotInterfaceObject::SetRect(const double rect[4])
{
    if (!rect)
        return;
    m_annot->SetRect(rect);
    m_annot->MarkModified();
}

void CPdfAnnotInterfaceObject::SetBorderWidth(double width)
{
    // Negative widths become 0, and so does a NaN, since it fails the comparison.
    m_annot->SetBorderWidth(width > 0 ? width : 0);
    m_annot->MarkModified();
}

void CPdfAnnotInterfaceObject::SetDashArray(const double* dash, uint32_t count)
{
    m_annot->SetDashArray(dash, count);
    m_annot->MarkModified();
}

void CPdfAnnotInterfaceObject::SetColor(uint32_t count, const double* color)
{
    m_annot->SetColor(color, count);
    m_annot->MarkModified();
}

void CPdfAnnotInterfaceObject::SetModDate(const char16_t* text)
{
    m_annot->SetModDate(IfaceText(text));
    m_annot->MarkModified();
}

IHULAnnotAppearance* CPdfAnnotInterfaceObject::GetAppearance() { return m_annot->GetAppearance(); }

IHULAnnotAppearance* CPdfAnnotInterfaceObject::BeginAppearance()
{
    // A new appearance is an edit the save writes.
    const bool had = m_annot->GetAppearance() != nullptr;
    // Whether an appearance exists has to be read before this call, as the call may create one.
    // Without a builder, or with an appearance already there, no mark is made here.
    CPdfAnnotAppearance* builder = m_annot->BeginAppearance();
    if (builder && !had)
        m_annot->MarkModified();
    return builder;
}

void CPdfAnnotInterfaceObject::DiscardAppearance() { m_annot->DiscardAppearance(); }

CPdfAnnotInterfaceObject* CPdfAnnot::GetInterfaceObject()
{
    // Relies on the order of the kind constants: every kind numbered from file attachment to
    // screen is left without an interface object, so a constant added between the two would be
    // left out too.
    if (m_kind >= PDFANNOT_FILEATTACHMENT && m_kind <= PDFANNOT_SCREEN)
        return nullptr;
    // Created on first request, so annotations that are merely read carry no parts. Later calls
    // return the same pointer, which the annotation owns.
    if (!m_interfaceObject)
        m_interfaceObject = std::make_unique<CPdfAnnotInterfaceObject>(this);
    return m_interfaceObject.get();
}

// The second argument is unnamed and plays no role; the annotation itself determines the
// interface. The result must be cast to the interface of that kind, and null comes back for kinds
// without an interface object.
void* PdfAnnotPublicKindInterface(CPdfAnnot* annot, int32_t)
{
    CPdfAnnotInterfaceObject* object = annot->GetInterfaceObject();
    return object ? object->GetKindInterface() : nullptr;
}
