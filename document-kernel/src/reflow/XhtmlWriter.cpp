// The XHTML of reflow items: text escaping, spans and their shared runs,
// item lists, paragraphs with anchors, and each kind's own text.
#include "reflow/XhtmlWriter.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "model/QuirStructure.h"
#include "reflow/PageContext.h"
#include "zem/ZemEPub.h"

// Zero stands both for a null item and for an item without a style, so a caller that must tell "no
// style" from an ID also has to test the style pointer, as AppendSpanOpening does.
int32_t StyleIdOf(const CQuirReflowItem* item) { return item && item->style ? item->style->ID : 0; }

void AppendXhtmlText(CWideString& out, const CWideString& text)
{
    const char16_t* at = text.GetText();
    for (int32_t i = 0, n = text.GetLength(); i < n && at[i] != 0; ++i) {
        const char16_t c = at[i];
        switch (c) {
        case 10: out += u"<br/>"; break;
        case 13:
            // A carriage return directly before a line feed writes nothing, because the line feed
            // then writes the break. CR LF therefore gives one break, while CR CR gives two.
            if (i + 1 >= n || at[i + 1] != 10)
                out += u"<br/>";
            break;
        case 32: out += u"&#160;"; break;
        case 38: out += u"&amp;"; break;
        case 60: out += u"&lt;"; break;
        case 62: out += u"&gt;"; break;
        default:
            // Tab is the one control character that passes through unchanged; the others dropped
            // here are not legal in XML 1.0 text.
            if (c == 9 || c >= 32)
                out += c;
        }
    }
}

void AppendXhtmlAttribute(CWideString& out, const char16_t* value)
{
    for (const char16_t* at = value; at && *at; ++at) {
        switch (*at) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        // Tab, line feed and carriage return go out as references because an XML parser turns the
        // literal characters into spaces when it normalizes an attribute value.
        case 9: out += u"&#9;"; break;
        case 10: out += u"&#10;"; break;
        case 13: out += u"&#13;"; break;
        default:
            // U+FFFE and U+FFFF are not XML characters, even as references, so they are dropped
            // along with the remaining control characters.
            if (*at >= 32 && *at != 0xFFFE && *at != 0xFFFF)
                out += *at;
        }
    }
}

namespace {

// Both items must be text with the same style pointer. After that, only the properties whose flag
// is set are compared: 1 for the font, 2 for the size, 16 for the scale and draw parameters. With
// none of these flags set, a shared style is enough.
bool MayShareSpan(const CQuirReflowItem* a, const CQuirReflowItem* b, int32_t flags)
{
    if (!a || !b || a->style != b->style || a->GetKind() != QUIR_REFLOW_TEXT || b->GetKind() != QUIR_REFLOW_TEXT)
        return false;
    // WriteParagraphs closes and reopens the paragraph at a piece of type 1. If such a piece
    // joined a run, the paragraph's end tag would land inside an open span.
    if (a->GetPieceType() == 1 || b->GetPieceType() == 1)
        return false;
    const auto* x = static_cast<const CQuirTextPiece*>(a);
    const auto* y = static_cast<const CQuirTextPiece*>(b);
    if ((flags & 1) && x->fontReference != y->fontReference)
        return false;
    if ((flags & 2) && std::fabs(x->fontSize - y->fontSize) > 0.0001)
        return false;
    if ((flags & 16) && (std::fabs(double(x->scale) - double(y->scale)) > 0.0001 ||
                         x->drawParamReference != y->drawParamReference))
        return false;
    return true;
}

// A class attribute's value: the sink's name, then the style's when it
// differs from the run's.
void AppendSpanOpening(CWideString& out, const char16_t* name, const CQuirReflowItem* item, int32_t runStyle)
{
    const int32_t own = StyleIdOf(item);
    // A style equal to the run's is left out, since the enclosing paragraph already carries that
    // class when WriteParagraphs is the caller.
    const bool ownStyle = item->style && own != runStyle;
    if (!(name && *name) && !ownStyle) {
        out += u"<span>";
        return;
    }
    out += u"<span class=\"";
    if (name && *name)
        AppendXhtmlAttribute(out, name);
    if (ownStyle) {
        CWideString style;
        // The leading space separates two classes in one attribute: the name "c1" with ID 7 gives
        // "c1 style7", and no name gives "style7".
        style.Format(name && *name ? u" style%d" : u"style%d", own);
        out += style;
    }
    out += u"\">";
}

}  // namespace

// Links each item to its predecessor in a single pass. For three matching texts followed by a
// different one, the modes go 0 0 0 0, then 1 3 0 0, then 1 2 3 0: the last item of a run is
// provisionally its closer until another one joins.
std::vector<RunMode> ComputeRunModes(const CQuirReflowItemList& items, IZemEPubSink* sink)
{
    std::vector<RunMode> runs;
    if (items.empty())
        return runs;
    const int32_t flags = sink ? sink->GetMergeFlags() : 0;
    // The first item's style is the starting baseline for the whole list; WriteParagraphs replaces
    // it item by item.
    runs.assign(items.size(), RunMode{0, StyleIdOf(items.front()), flags});
    for (size_t i = 1; i < items.size(); ++i) {
        // The mask keeps just the bits MayShareSpan tests (1, 2 and 16); the full flags stay in
        // the run record for the class name request.
        if (!MayShareSpan(items[i - 1], items[i], flags & 0x13))
            continue;
        int32_t& previous = runs[i - 1].mode;
        // A lone item becomes an opener and a closer becomes a middle item, as the run now goes on
        // past it.
        previous = previous == 0 ? 1 : previous == 3 ? 2 : previous;
        runs[i].mode = 3;
    }
    return runs;
}

// Replaces the contents of out, unlike the list and paragraph writers, which append. A null run
// record means a span of its own with style baseline 0. On false, out is empty.
bool WriteItemSpan(IZemEPubSink* sink, CWideString& out, CQuirReflowItem* item, CQuirPageContext* page,
                   const RunMode* run)
{
    out.Empty();
    if (!item)
        return false;
    const int32_t mode = run ? run->mode : 0;
    if (mode == 0 || mode == 1) {
        char16_t* name = nullptr;
        // The sink is asked only where a span opens, so the first piece's font, size and scale
        // name the class for the whole shared run. The pieces agree only on what the flags made
        // MayShareSpan compare.
        if (sink && run && run->flags != 0 && item->GetKind() == QUIR_REFLOW_TEXT) {
            const auto* piece = static_cast<const CQuirTextPiece*>(item);
            ClassNameRequest request{run->flags, piece->pageId, piece->fontReference, piece->drawParamReference,
                                     piece->fontSize, piece->scale};
            name = sink->GetClassName(&request);
        }
        AppendSpanOpening(out, name, item, run ? run->styleId : 0);
        // The name belongs to the sink and goes back only after AppendSpanOpening has copied it
        // into out.
        if (name)
            sink->ReleaseString(name);
    }
    CWideString content;
    if (!item->WriteXHTML(page, content, sink)) {
        out.Empty();
        return false;
    }
    out += content;
    // Modes 1 and 2 leave the span open for the next item of the run, so the items must be written
    // in list order.
    if (mode == 0 || mode == 3)
        out += u"</span>";
    return true;
}

void WriteItemList(CQuirPageContext* page, const CQuirReflowItemList& items, CWideString& out, IZemEPubSink* sink)
{
    const std::vector<RunMode> runs = ComputeRunModes(items, sink);
    CWideString span;
    for (size_t i = 0; i < items.size(); ++i)
        if (WriteItemSpan(sink, span, items[i], page, runs.empty() ? nullptr : &runs[i]))
            out += span;
}

namespace {

// The anchors of a paragraph from the sink, released when replaced or gone.
class ParagraphAnchors {
public:
    explicit ParagraphAnchors(IZemEPubSink* sink) : m_sink(sink) {}
    ~ParagraphAnchors() { Release(); }
    // A copy would hold the same array and release it to the sink a second time.
    ParagraphAnchors(const ParagraphAnchors&) = delete;
    ParagraphAnchors& operator=(const ParagraphAnchors&) = delete;

    void Load(int32_t paragraph)
    {
        Release();
        if (m_sink)
            m_sink->GetAnchors(paragraph, &m_anchors, &m_count);
        // MapToItems sizes a vector by this count, so a missing array or a negative count has to
        // become zero here.
        if (!m_anchors || m_count < 0)
            m_count = 0;
    }
    // The item each anchor falls in: the first whose cumulative length
    // exceeds the offset, item 0 past the end.
    std::vector<size_t> MapToItems(const CQuirReflowItemList& items) const
    {
        std::vector<size_t> at(size_t(m_count), 0);
        for (int32_t a = 0; a < m_count; ++a) {
            int64_t total = 0;
            for (size_t i = 0; i < items.size(); ++i) {
                total += items[i] ? items[i]->GetLength() : 0;
                // With item lengths 5 and 3, offset 4 falls in item 0 and offset 5 in item 1,
                // because the comparison is strict. Offset 8 is past the end and keeps the initial
                // 0. Null and zero-length items add nothing, so a positive offset never stops at
                // them.
                if (total > m_anchors[a].offset) {
                    at[size_t(a)] = i;
                    break;
                }
            }
        }
        return at;
    }
    const AnchorRecord& operator[](size_t i) const { return m_anchors[i]; }

private:
    void Release()
    {
        if (m_sink && m_anchors)
            m_sink->ReleaseAnchors(m_anchors, m_count);
        m_anchors = nullptr;
        m_count = 0;
    }

    IZemEPubSink* m_sink;
    AnchorRecord* m_anchors = nullptr;
    int32_t m_count = 0;
};

void AppendParagraphStart(CWideString& out, const CQuirReflowItem* paragraphStyle)
{
    if (!paragraphStyle) {
        out += u"<p>";
        return;
    }
    CWideString start;
    start.Format(u"<p class=\"style%d\">", StyleIdOf(paragraphStyle));
    out += start;
}

}  // namespace

// Builds each paragraph's body before its start tag, because the paragraph's class comes from the
// first styled item that was actually written, which is known only after the walk.
int32_t WriteParagraphs(int32_t first, IQuirParagraphSource* story, CQuirPageContext* page, int32_t end,
                        CWideString& out, IZemEPubSink* sink)
{
    if (!story)
        return 1;
    ParagraphAnchors anchors(sink);
    bool hadItems = false;
    bool wrote = false;
    CWideString span;
    for (int32_t index = first; index < end; ++index) {
        if (sink)
            anchors.Load(index);
        CQuirReflowItemList* items = story->GetParagraphItems(index);
        // A paragraph without items is skipped whole, including any anchors loaded for it.
        if (!items || items->empty())
            continue;
        hadItems = true;
        const std::vector<size_t> anchorItems = anchors.MapToItems(*items);
        std::vector<RunMode> runs = ComputeRunModes(*items, sink);
        CWideString body;
        const CQuirReflowItem* paragraphStyle = nullptr;  // the item whose style the paragraph takes
        for (size_t i = 0; i < items->size(); ++i) {
            CQuirReflowItem* item = (*items)[i];
            for (size_t a = 0; a < anchorItems.size(); ++a) {
                // Anchors go in ahead of their item and outside its span. They are kept even if
                // the item then writes nothing, and they alone make the body non-empty.
                if (anchorItems[a] != i || !anchors[a].name)
                    continue;
                body += u"<a id=\"";
                AppendXhtmlAttribute(body, anchors[a].name);
                body += u"\"/>";
            }
            if (item && item->GetKind() == QUIR_REFLOW_TEXT && item->GetPieceType() == 1) {
                body += u"</p>";
                // Takes the style found so far, so a break ahead of the first styled item opens a
                // paragraph without a class.
                AppendParagraphStart(body, paragraphStyle);
                continue;
            }
            // A picture in a paragraph of its own ends the open paragraph
            // and starts the next one: paragraphs do not nest, nor sit in spans.
            if (item && item->GetKind() == QUIR_REFLOW_PICTURE && item->placement == 1) {
                CWideString picture;
                if (item->WriteXHTML(page, picture, sink)) {
                    body += u"</p>";
                    body += picture;
                    AppendParagraphStart(body, paragraphStyle);
                }
                continue;
            }
            RunMode* run = runs.empty() ? nullptr : &runs[i];
            // Until an item has set the paragraph's style the baseline is 0, so the first styled
            // item names its style on its own span as well. Later items name theirs only if it
            // differs.
            if (run)
                run->styleId = StyleIdOf(paragraphStyle);
            if (WriteItemSpan(sink, span, item, page, run)) {
                body += span;
                if (!paragraphStyle && item->style)
                    paragraphStyle = item;
            }
        }
        if (body.IsEmpty())
            continue;
        AppendParagraphStart(out, paragraphStyle);
        out += body;
        out += u"</p>\n";
        wrote = true;
    }
    // Paragraphs that had no items at all count as success; the result is 1 only if there were
    // items and none of their paragraphs gave any text.
    return hadItems && !wrote ? 1 : 0;
}
