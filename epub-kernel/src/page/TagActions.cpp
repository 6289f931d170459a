// The tag actions of the page parser and their binding to the tag table.
#include "page/TagActions.h"

#include "package/ItemAccess.h"
#include "page/PageParser.h"
#include "page/SvgContent.h"
#include "style/CssValues.h"
#include "style/StyleRecord.h"
#include "style/Vocabulary.h"
#include "text/TextCompare.h"

#include <cmath>
#include <memory>
#include <new>

namespace {

enum ActionTag : int32_t { kActionBr = 15, kActionCaption = 17, kActionTfoot = 83, kActionTable = 79 };

// The first attribute named `name` (ignoring case), or null.
const char16_t* FirstAttribute(const char16_t** attributes, const char16_t* name)
{
    // Names and values alternate and a null name ends the array; a null array counts as empty.
    for (const char16_t** a = attributes; a && a[0]; a += 2)
        if (SameTextNoCase(a[0], name))
            return a[1];
    return nullptr;
}

bool HasAttributes(const char16_t** attributes)
{
    return attributes && attributes[0];
}

}  // namespace

// A percent sign anywhere selects the percent unit, and the number is whatever leads the text:
// "50%" gives 50 with unit 6, "12px" gives 12 with unit 4. Infinite or undefined numbers become 0,
// so callers get a finite value.
EKLength ReadAttributeLength(const char16_t* value)
{
    EKLength length;
    if (!value)
        return length;
    bool percent = false;
    for (const char16_t* p = value; *p; ++p)
        percent = percent || *p == u'%';
    length.unit = percent ? 6 : 4;
    length.value = ReadSvgNumber(value);
    if (!std::isfinite(length.value))
        length.value = 0;
    return length;
}

namespace {

// Gives the 1-based position of the word in the list, ignoring case, and 0 for null or an unlisted
// word. The order of a caller's list therefore defines the stored codes: for `clear`, left is 1,
// right 2 and all 3.
int32_t WordCode(const char16_t* value, std::initializer_list<const char16_t*> words)
{
    if (!value)
        return 0;
    int32_t code = 1;
    for (const char16_t* word : words) {
        if (SameTextNoCase(value, word))
            return code;
        ++code;
    }
    return 0;
}

// A span attribute: leading decimal digits above 0, clamped to `limit`; else `fallback`.
int32_t SpanValue(const char16_t* value, int32_t limit)
{
    // Missing text, or text that starts with anything but a digit, counts as a span of 1, and so
    // does a span of 0 below.
    if (!value || *value < u'0' || *value > u'9')
        return 1;
    int64_t number = 0;
    // Capping at limit + 1 on every digit keeps a very long number from overflowing. With a limit
    // of 100, "5000" runs 5, 50, 101, 101 and is returned as 100.
    for (const char16_t* p = value; *p >= u'0' && *p <= u'9'; ++p)
        number = std::min<int64_t>(number * 10 + (*p - u'0'), int64_t{limit} + 1);
    if (number <= 0)
        return 1;
    return static_cast<int32_t>(std::min<int64_t>(number, limit));
}

// Builds the record that travels with an opening marker piece. Null is a normal result, meaning
// that the piece has no extra data; the callers pass it on as it is.
std::unique_ptr<EKPiecePayload> ControlPayload(int32_t kind, int32_t tag, const char16_t** attributes)
{
    if (kind == EK_PIECE_BREAK && tag == kActionBr) {
        const char16_t* clear = FirstAttribute(attributes, u"clear");
        if (!clear || !*clear)
            return nullptr;
        auto record = std::make_unique<EKClearRecord>();
        record->clear = WordCode(clear, {u"left", u"right", u"all"});
        return record;
    }
    // A table or cell without attributes gets no record at all, while one with some attributes
    // gets a full record in which the absent ones take their defaults.
    if (!HasAttributes(attributes))
        return nullptr;
    if (kind == EK_PIECE_TABLE) {
        auto record = std::make_unique<EKTableRecord>();
        record->border = ReadAttributeLength(FirstAttribute(attributes, u"border"));
        record->cellpadding = ReadAttributeLength(FirstAttribute(attributes, u"cellpadding"));
        record->cellspacing = ReadAttributeLength(FirstAttribute(attributes, u"cellspacing"));
        if (const char16_t* dir = FirstAttribute(attributes, u"dir"))
            record->dir = dir;
        record->frame = WordCode(FirstAttribute(attributes, u"frame"),
                                 {u"void", u"above", u"below", u"hsides", u"lhs", u"rhs", u"vsides", u"box", u"border"});
        record->rules = WordCode(FirstAttribute(attributes, u"rules"), {u"none", u"groups", u"rows", u"cols", u"all"});
        return record;
    }
    // The remaining table parts share one record type, so a row with attributes but no spans
    // carries 1 and 1.
    if (kind == EK_PIECE_TABLE_PART && tag != kActionCaption && tag != kActionTfoot) {
        auto record = std::make_unique<EKCellRecord>();
        record->colspan = SpanValue(FirstAttribute(attributes, u"colspan"), kMaxColspan);
        record->rowspan = SpanValue(FirstAttribute(attributes, u"rowspan"), kMaxRowspan);
        return record;
    }
    return nullptr;
}

// The closing kind of an inline element's matched style: a float, a block or none.
int32_t InlineClosingKind(const EKStyleRecord* style)
{
    // Returns the closing kind, which is the opening kind plus 1, so that 0 can mean no marker. A
    // floating value in the tested range wins over the display value.
    if (!style || !style->box)
        return 0;
    if (style->box->floating >= 5 && style->box->floating <= 8)
        return EK_PIECE_FLOAT + 1;
    if (style->box->display == 3)
        return EK_PIECE_BLOCK + 1;
    return 0;
}

}  // namespace

void CEKCtrlPieceTagAction::OnStart(CJOVBookPageParser* parser, const char16_t** attributes)
{
    // Text collected so far is flushed before the marker is added, which keeps it ahead of the
    // element. The style is matched before the second flush and pushed after it, and the marker
    // comes last, once the style is in place.
    parser->FlushRun(false, false, false);
    std::unique_ptr<EKPiecePayload> payload = ControlPayload(m_kind, m_tagId, attributes);
    parser->ClearSpaceBefore();
    EKStyleRecord* style = parser->MatchTopElement();
    parser->FlushRun(false, false, false);
    parser->PushStyle(style);
    parser->AddControlPiece(std::move(payload), m_kind, m_tagId);
}

void CEKCtrlPieceTagAction::OnEnd(CJOVBookPageParser* parser)
{
    // The element's remaining text must go out before the closing marker, or it would land behind
    // it.
    parser->FlushRun(true, false, false);
    if (m_kind != EK_PIECE_BREAK)
        parser->AddControlPiece(nullptr, m_kind + 1, m_tagId);
    parser->ClearSpaceBefore();
}

void CEKControlTagAction::OnStart(CJOVBookPageParser* parser, const char16_t**)
{
    EKStyleRecord* style = parser->MatchTopElement();
    // Without a matched style the element leaves the current run alone: nothing is flushed or
    // pushed, and text flows on across the start tag.
    if (!style)
        return;
    parser->FlushRun(false, false, false);
    parser->PushStyle(style);
    const int32_t closing = InlineClosingKind(style);
    // InlineClosingKind gives the closing kind, so the opening marker is one less.
    if (closing)
        parser->AddControlPiece(nullptr, closing - 1, m_tagId);
}

void CEKControlTagAction::OnEnd(CJOVBookPageParser* parser)
{
    // The closing marker is derived from the style held by the top element, so this relies on the
    // element still being on top when its end is handled. Using the same function as OnStart keeps
    // the opening and closing markers paired.
    const EKPageElement* element = parser->TopElement();
    const int32_t closing = InlineClosingKind(element ? element->style : nullptr);
    parser->FlushRun(true, closing == 0, false);
    if (closing)
        parser->AddControlPiece(nullptr, closing, m_tagId);
}

void CEKImageTagAction::OnStart(CJOVBookPageParser* parser, const char16_t** attributes)
{
    // m_source names the attribute to read, which lets one class serve both img and object.
    // Without a usable source no image run is started.
    const char16_t* source = FirstAttribute(attributes, m_source);
    if (!source || !*source)
        return;
    parser->StartImageRun(parser->ResolveHref(CWideString(source)));
}

void CEKImageTagAction::OnEnd(CJOVBookPageParser* parser)
{
    parser->FlushRun(true, true, false);
}

void CEKHyperlinkTagAction::OnStart(CJOVBookPageParser* parser, const char16_t** attributes)
{
    // The slot is opened before any early return because OnEnd calls CloseLink without a
    // condition; an anchor without href must stay balanced too.
    parser->OpenLinkSlot();
    EKStyleRecord* style = parser->MatchTopElement();
    parser->FlushRun(false, false, false);
    parser->PushStyle(style);
    int32_t target = 0;
    const char16_t* href = nullptr;
    for (const char16_t** a = attributes; a && a[0]; a += 2) {
        const std::optional<int32_t> code = LookupAttributeWord(EK_ATTR_HYPERLINK, a[0]);
        // Code 4 is the link target and code 5 the address. An unknown target word gives 0, and a
        // repeated attribute overrides the earlier one.
        if (code == 4)
            target = LookupAttributeWord(EK_ATTR_LINK_TARGET, a[1]).value_or(0);
        else if (code == 5)
            href = a[1];
    }
    if (!parser->HasCurrentRun() || !href || !*href)
        return;
    auto link = std::make_unique<EKLinkRecord>();
    link->target = target;
    // The address is first resolved by the parser, then ResolveHrefLink works on the record with
    // the book. The fields are copied only after that call, so the link holds what it left in
    // them.
    HrefLink resolved;
    resolved.href = parser->ResolveHref(CWideString(href));
    ResolveHrefLink(&resolved, parser->Book());
    link->href = resolved.href;
    link->targetItem = resolved.target;
    link->fragment = resolved.fragment;
    parser->SetTopLink(std::move(link));
}

void CEKHyperlinkTagAction::OnEnd(CJOVBookPageParser* parser)
{
    parser->FlushRun(true, false, false);
    parser->CloseLink();
}

void CEKBodyTagAction::OnEnd(CJOVBookPageParser* parser)
{
    // The flush must come before the stop request, so that the last text of the body is not left
    // pending.
    parser->FlushRun(true, false, false);
    parser->RequestStop();
}

// Fills in the actions of tags that the table already contains; it adds no names. Each factory
// receives the entry's own tagId, which the action later uses to tell its tags apart.
void BindTagActions(CEKVocabulary* registry)
{
    const auto bind = [registry](std::initializer_list<const char16_t*> names, auto make) {
        for (const char16_t* name : names) {
            const auto entry = registry->tags.find(name);
            // Names absent from the table are skipped, and an entry that has an action keeps it,
            // so a second call neither replaces nor leaks one.
            if (entry == registry->tags.end() || entry->second.action)
                continue;
            entry->second.action = make(entry->second.tagId);
        }
    };
    const auto ctrl = [](int32_t kind) {
        // The kind is captured by value because the returned factory outlives this lambda's
        // parameter.
        return [kind](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKCtrlPieceTagAction(tag, kind); };
    };
    bind({u"h1", u"h2", u"h3", u"h4", u"h5", u"h6", u"p", u"div", u"blockquote", u"pre"}, ctrl(EK_PIECE_BLOCK));
    bind({u"dl", u"ol", u"ul"}, ctrl(EK_PIECE_LIST));
    bind({u"dt", u"dd", u"li"}, ctrl(EK_PIECE_LIST_ITEM));
    bind({u"table"}, ctrl(EK_PIECE_TABLE));
    bind({u"caption", u"tr", u"th", u"td", u"thead", u"tfoot", u"tbody"}, ctrl(EK_PIECE_TABLE_PART));
    bind({u"br", u"hr"}, ctrl(EK_PIECE_BREAK));
    bind({u"ruby"}, ctrl(EK_PIECE_RUBY));
    bind({u"rt", u"rb", u"rtc", u"rbc", u"rp"}, ctrl(EK_PIECE_RUBY_PART));
    bind({u"strong", u"b", u"em", u"i", u"cite", u"sub", u"sup", u"dfn", u"strike", u"span", u"big", u"small",
          u"del", u"ins", u"code", u"tt", u"kbd", u"var", u"samp"},
         [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKControlTagAction(tag); });
    // The action keeps the attribute name as a bare pointer, so it must be a string that outlives
    // the action, as a literal does.
    bind({u"img"}, [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKImageTagAction(tag, u"src"); });
    bind({u"object"},
         [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKImageTagAction(tag, u"data"); });
    bind({u"body"}, [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKBodyTagAction(tag); });
    bind({u"a"}, [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKHyperlinkTagAction(tag); });
    bind({u"svg", u"svg:svg"},
         [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKSVGBlockTagAction(tag); });
    bind({u"image", u"svg:image"},
         [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKSVGImageTagAction(tag); });
    // One class serves all shapes; SvgShapePoints tells them apart by the tag number.
    bind({u"rect", u"circle", u"ellipse", u"line", u"polyline", u"polygon", u"path", u"svg:rect", u"svg:circle",
          u"svg:ellipse", u"svg:line", u"svg:polyline", u"svg:polygon", u"svg:path"},
         [](int32_t tag) -> CEKXMLTagActionBase* { return new (std::nothrow) CEKSVGTagAction(tag); });
}
