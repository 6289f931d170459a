/*
 * Turns one spine item into a list of pieces on its page document. ParsePage opens the item and
 * runs the stream parser, whose callbacks are sorted by m_state: head tags supply the title,
 * sheets and base href, while body tags grow the element stack and run the vocabulary's tag
 * actions. Those actions call back into FlushRun, AddControlPiece and StartImageRun, which append
 * pieces. Text gathers in m_text until a flush, so a tag that changes style must flush first. The
 * style stack is cut back as elements close, and Reset returns every working field to its start
 * after each parse.
 */
#include "page/PageParser.h"

#include "kernel/KernelCodes.h"
#include "package/ItemAccess.h"
#include "package/PackagePath.h"
#include "style/ComputedStyle.h"
#include "style/CssValues.h"
#include "style/StyleParser.h"
#include "style/StyleRecord.h"
#include "style/Vocabulary.h"
#include "text/TextCompare.h"

#include <new>
#include <string>

namespace {

// The values must equal the tagId numbers that FindTagEntry returns. The heading tags are tested
// as a range from kTagH1 to kTagH6, so 37 to 42 must stay contiguous.
enum PageTag : int32_t {
    kTagBase = 9,
    kTagBody = 14,
    kTagDl = 28,
    kTagFrame = 34,
    kTagFrameset = 35,
    kTagHead = 36,
    kTagH1 = 37,
    kTagH6 = 42,
    kTagHr = 43,
    kTagImg = 47,
    kTagLink = 54,
    kTagMeta = 57,
    kTagOl = 61,
    kTagStyle = 76,
    kTagSub = 77,
    kTagSup = 78,
    kTagTable = 79,
    kTagTitle = 86,
    kTagUl = 90,
};

// The head must close before a body or frameset can open, because both are accepted only from
// kOutside. kInBody has no way out except Reset; after the body's end tag the element stack is
// empty and further end tags do nothing.
enum PageState : int32_t { kOutside = 0, kInHead = 1, kInBody = 2, kInFrameset = 3 };
enum HeadBlock : int32_t { kHeadStyle = 4, kHeadTitle = 5 };

// Codes of the common-attribute word list.
enum CommonAttribute : int32_t {
    // These codes index the 26-slot values array in PushElement, so a code above 25 needs a larger
    // array there.
    kAttrClass = 0, kAttrStyle = 1, kAttrAlign = 2, kAttrId = 3, kAttrWidth = 6, kAttrHeight = 7,
    kAttrValign = 24, kAttrBorder = 25,
};


// Returns the bit an element adds to the flags it inherits. PushElement ORs it with the parent's
// flags, so a bit set by a table reaches each element nested in it, and from there the pieces.
int32_t ElementFlag(int32_t tag)
{
    switch (tag) {
    case kTagDl: return EK_ELEMENT_DL;
    case kTagImg: return EK_ELEMENT_IMG;
    case kTagOl: return EK_ELEMENT_OL;
    case kTagSub: return EK_ELEMENT_SUB;
    case kTagSup: return EK_ELEMENT_SUP;
    case kTagTable: return EK_ELEMENT_TABLE;
    case kTagUl: return EK_ELEMENT_UL;
    default: return tag >= kTagH1 && tag <= kTagH6 ? EK_ELEMENT_HEADING : 0;
    }
}

// The value of the last attribute whose name has `code` in attribute list `list`.
const char16_t* AttributeByCode(const char16_t** attributes, int list, int32_t code)
{
    const char16_t* value = nullptr;
    for (const char16_t** a = attributes; a && a[0]; a += 2) {
        const std::optional<int32_t> found = LookupAttributeWord(list, a[0]);
        if (found && *found == code)
            value = a[1];
    }
    return value;
}

bool NonEmpty(const char16_t* text)
{
    return text && *text;
}

// A frameset's cols or rows: items split at commas outside parentheses; an
// item that does not start with a number ("*") stays unset.
std::vector<EKLength> ReadFrameLengths(const char16_t* value)
{
    // One length is pushed per item, set or not, so that positions still match the frames: "50%,*"
    // gives two entries, the second unset.
    std::vector<EKLength> lengths;
    if (!NonEmpty(value))
        return lengths;
    for (EKCharRange item : SplitValue(TextRange(value), u',', true)) {
        TrimRange(item);
        EKLength length;
        // Looks past an optional minus and an optional point for a digit, so "-.5" reaches
        // ReadLength while "*" does not.
        const char16_t* p = item.begin;
        if (p < item.end && *p == u'-')
            ++p;
        if (p < item.end && *p == u'.')
            ++p;
        if (p < item.end && *p >= u'0' && *p <= u'9')
            ReadLength(item, length);
        lengths.push_back(length);
    }
    return lengths;
}

}  // namespace

CJOVBookPageParser::CJOVBookPageParser() = default;

CJOVBookPageParser::~CJOVBookPageParser()
{
    Reset();
}

void CJOVBookPageParser::Reset()
{
    m_run.reset();
    m_svg.reset();
    m_text.Clear();
    m_styleStack.clear();
    // Both steps retire the remembered piece styles. Their records were computed for the book just
    // parsed and must not be returned for the next one.
    ++m_styleVersion;
    m_memoStyle[0] = m_memoStyle[1] = nullptr;
    // Open elements are held as raw pointers and remain here when a parse stops early. Deleting
    // through the derived type also frees the closed children each one owns.
    for (EKElementRecord* element : m_elements)
        delete static_cast<EKPageElement*>(element);
    m_elements.clear();
    m_excessDepth = 0;
    m_links.clear();
    m_headStack.clear();
    m_baseHref.Empty();
    m_itemPath = nullptr;
    m_container = nullptr;
    m_book = nullptr;
    m_entry = nullptr;
    m_document = nullptr;
    m_state = kOutside;
    m_spaceBefore = m_headSeen = m_bodySeen = m_noMemory = false;
    m_styleIdCounter = 0;
    m_paragraph = 0;
    m_pageSheets.clear();
}

int32_t CJOVBookPageParser::ParsePage(COCFContainer* container, EKBookModel* book, SpineEntry* entry)
{
    if (!container || !book || !entry || !entry->item || entry->item->href.IsEmpty())
        return EK_E_PAGE_ARGUMENT;
    const CWideString& path = entry->item->href;
    // A repeated parse replaces the earlier document, so pointers into the old one are dead from
    // here on. If the item then fails to open, the entry keeps a new, empty document.
    delete entry->document;
    entry->document = new (std::nothrow) EKPageDocument;
    if (!entry->document)
        return EK_E_NO_MEMORY;
    IEosStream* stream = nullptr;
    if (container->OpenItem(path.GetText(), &stream) != EOS_OK || !stream)
        return EK_E_PAGE_OPEN;
    // This points into the manifest item's href and is no copy, so the item must outlive the
    // parse.
    m_itemPath = &path;
    m_container = container;
    m_book = book;
    m_entry = entry;
    m_document = entry->document;
    int32_t code = EK_OK;
    try {
        // Id 0 marks an entry that has not been numbered yet. Its new id opens the sheet list
        // because inline styles and style blocks are parsed under that id; without it the matcher
        // would not have them in scope. A later parse starts from the saved list.
        if (entry->id == 0) {
            entry->id = book->NextId();
            m_pageSheets.assign(1, entry->id);
        } else {
            m_pageSheets = entry->pageSheets;
        }
        code = ParseStream(stream);
        // Memory failure is checked first, since the callbacks only set a flag and stop the
        // parser. A syntax error after both head and body have started counts as success, and the
        // pieces made before it are kept.
        if (m_noMemory)
            code = EK_E_NO_MEMORY;
        else if (code == EK_E_XML_SYNTAX)
            code = m_headSeen && m_bodySeen ? EK_OK : EK_E_PAGE_SYNTAX;
        entry->pageSheets = m_pageSheets;
    } catch (const std::bad_alloc&) {
        code = EK_E_NO_MEMORY;
    }
    // Reached after success, failure and a caught bad_alloc alike, so the stream and the container
    // item are released in each case.
    stream->Close();
    container->CloseItem(path.GetText());
    Reset();
    return code;
}

// Expat's callbacks: nothing may unwind through its C frames, so running out
// of memory ends the parse where it stands.
int CJOVBookPageParser::StartElement(const char16_t* name, const char16_t** attributes)
{
    try {
        ElementStart(name, attributes);
    } catch (const std::bad_alloc&) {
        m_noMemory = true;
        RequestStop();
    }
    return 0;
}

int CJOVBookPageParser::EndElement(const char16_t* name)
{
    try {
        ElementEnd(name);
    } catch (const std::bad_alloc&) {
        m_noMemory = true;
        RequestStop();
    }
    return 0;
}

int CJOVBookPageParser::CharacterData(const char16_t* text, int length)
{
    try {
        Text(text, length);
    } catch (const std::bad_alloc&) {
        m_noMemory = true;
        RequestStop();
    }
    return 0;
}

void CJOVBookPageParser::ElementStart(const char16_t* name, const char16_t** attributes)
{
    // Tags missing from the vocabulary are neither pushed nor counted. ElementEnd does the same
    // lookup, which keeps starts and ends balanced; the text inside such a tag joins the
    // surrounding run.
    const EKTagEntry* tag = FindTagEntry(name);
    if (!tag)
        return;
    switch (m_state) {
    case kOutside:
        // Only the first head counts, and a body or frameset is accepted once, after a head.
        // CharsetSwitch clears m_headSeen so that the head can be read again.
        if (tag->tagId == kTagHead && !m_headSeen) {
            m_state = kInHead;
            m_headSeen = true;
        } else if ((tag->tagId == kTagBody || tag->tagId == kTagFrameset) && m_headSeen && !m_bodySeen) {
            m_bodySeen = true;
            if (tag->tagId == kTagBody) {
                BodyStart(tag->tagId, attributes);
                m_state = kInBody;
            } else {
                FramesetStart(tag->tagId, attributes);
                m_state = kInFrameset;
            }
        }
        break;
    case kInHead:
        HeadStart(tag->tagId, attributes);
        break;
    case kInBody:
        // With 256 elements open, the next start only raises m_excessDepth to 1, and a child of it
        // raises it to 2. Their end tags bring it back to 0 before the 256th element can be
        // popped. No tag action runs for these elements.
        if (m_excessDepth > 0 || m_elements.size() >= kMaxElementDepth) {
            ++m_excessDepth;
            break;
        }
        // The element goes on the stack before its action runs, because actions match styles for
        // TopElement and FlushRun looks one place below the top for the owner of earlier text.
        PushElement(attributes, tag->tagId, ElementFlag(tag->tagId));
        if (tag->action)
            tag->action->OnStart(this, attributes);
        break;
    case kInFrameset:
        if (tag->tagId == kTagFrame)
            Frame(tag->tagId, attributes);
        break;
    default:
        break;
    }
}

void CJOVBookPageParser::HeadStart(int32_t tag, const char16_t** attributes)
{
    switch (tag) {
    case kTagBase:
        if (const char16_t* href = FindAttribute(attributes, u"href"))
            m_baseHref = href;
        break;
    case kTagLink:
        LinkedSheet(attributes);
        break;
    case kTagMeta:
        // Once a code page is set, charset declarations are ignored. Otherwise the same meta tag
        // would stop the parse again on the second pass.
        if (m_codePage == 0)
            CharsetSwitch(attributes);
        break;
    case kTagStyle:
    case kTagTitle:
        m_text.Clear();
        m_headStack.push_back(tag == kTagStyle ? kHeadStyle : kHeadTitle);
        break;
    default:
        break;
    }
}

void CJOVBookPageParser::LinkedSheet(const char16_t** attributes)
{
    const char16_t* href = AttributeByCode(attributes, EK_ATTR_LINK_ELEMENT, 5);
    const char16_t* rel = AttributeByCode(attributes, EK_ATTR_LINK_ELEMENT, 8);
    const char16_t* type = AttributeByCode(attributes, EK_ATTR_LINK_ELEMENT, 9);
    // All three attributes are required and compared whole, ignoring case, so a rel of "alternate
    // stylesheet" is skipped.
    if (!href || !rel || !type || !SameTextNoCase(rel, u"stylesheet") || !SameTextNoCase(type, u"text/css"))
        return;
    const CWideString path = ResolveHref(CWideString(href));
    EKStyleSheet* sheet = RegisterStyleSheet(m_book, path, nullptr);
    if (!sheet)
        return;
    if (!sheet->loaded && m_book->styleParser) {
        std::vector<EKStyleSheet*> queue;
        m_book->styleParser->ParseStyleSheet(m_container, sheet, m_book, &queue);
        // ParseStyleSheet is handed the queue and may append to it during the walk, so the loop
        // goes by index and reads size() again each time; an iterator could be left dangling.
        // Sheets already loaded are passed over.
        for (std::size_t i = 0; i < queue.size(); ++i)
            if (!queue[i]->loaded)
                m_book->styleParser->ParseStyleSheet(m_container, queue[i], m_book, &queue);
    }
    // Runs even when another page has already loaded the sheet, because the scope list belongs to
    // this page.
    CollectSheetScope(sheet, m_pageSheets, 0);
}

void CJOVBookPageParser::CharsetSwitch(const char16_t** attributes)
{
    const char16_t* content = FindAttribute(attributes, u"content");
    if (!content)
        return;
    const char16_t* end = content;
    while (*end)
        ++end;
    // Walks back from the end to the last space, semicolon or equals sign: "text/html;
    // charset=gb2312" yields "gb2312". A name missing from the charset list leaves the parse
    // running undisturbed.
    const char16_t* word = end;
    while (word > content && word[-1] != u' ' && word[-1] != u';' && word[-1] != u'=')
        --word;
    const std::u16string name(word, end);
    const std::optional<int32_t> codePage = LookupAttributeWord(EK_ATTR_CHARSET, name.c_str());
    if (!codePage)
        return;
    m_codePage = *codePage;
    // The stopped pass will deliver no more end tags, so they are issued by hand. Ending the head
    // returns the state to kOutside, and clearing m_headSeen lets the next pass enter the head
    // again.
    RequestStop();
    EndElement(u"meta");
    EndElement(u"head");
    m_headSeen = false;
}

void CJOVBookPageParser::BodyStart(int32_t tag, const char16_t** attributes)
{
    // Text is dropped in the body while there is no run, so the run is made first. The style is
    // pushed before the piece is added because AddControlPiece computes the piece's style from the
    // stack.
    m_run = std::make_unique<Run>();
    PushElement(attributes, tag, 0);
    ApplyElementStyle();
    AddControlPiece(nullptr, EK_PIECE_BODY, tag);
}

void CJOVBookPageParser::FramesetStart(int32_t tag, const char16_t** attributes)
{
    m_run.reset();
    auto record = std::make_unique<EKFramesetRecord>();
    record->columns = ReadFrameLengths(FindAttribute(attributes, u"cols"));
    record->rows = ReadFrameLengths(FindAttribute(attributes, u"rows"));
    // The payload stays null when neither cols nor rows gives a length, but the piece is added all
    // the same.
    std::unique_ptr<EKPiecePayload> payload;
    if (!record->columns.empty() || !record->rows.empty())
        payload = std::move(record);
    AddControlPiece(std::move(payload), EK_PIECE_FRAMESET, tag);
}

void CJOVBookPageParser::Frame(int32_t tag, const char16_t** attributes)
{
    const char16_t* src = AttributeByCode(attributes, EK_ATTR_FRAME, 16);
    if (NonEmpty(src)) {
        const CWideString path = ResolveHref(CWideString(src));
        // A source found in the manifest has its spine entry queued for parsing. A missing or
        // unknown source still gets its frame piece, so there is one piece per frame tag.
        if (ManifestItem* item = m_book->manifest.Find(path.GetText())) {
            if (item->kind == EK_MANIFEST_OTHER || item->kind == EK_MANIFEST_XHTML)
                item->kind = 5;
            m_book->parseQueue.push_back(m_book->manifest.SpineEntryOf(item));
        }
    }
    AddControlPiece(nullptr, EK_PIECE_FRAME, tag);
}

CWideString CJOVBookPageParser::NextStyleId()
{
    // Formatted without varargs: both numbers are 32-bit.
    const std::string ascii = "@CSSIN" + std::to_string(m_entry->id) + "_" + std::to_string(m_styleIdCounter++);
    CWideString out;
    out.AssignAnsi(ascii.c_str());
    return out;
}

void CJOVBookPageParser::ParseInlineStyle(const CWideString& id, const CWideString& declarations)
{
    if (!m_book->styleParser)
        return;
    // Wraps the declarations as a class rule: "color:red" becomes ".@CSSIN12_0{color:red}".
    // PushElement gives the element the matching key, so inline styles go through the ordinary
    // matcher.
    CWideString text(u".");
    text += id;
    text += u"{";
    text += declarations;
    text += u"}";
    m_book->styleParser->ParseStyleText(m_book, text.GetText(), *m_itemPath, m_entry->id);
}

void CJOVBookPageParser::PushElement(const char16_t** attributes, int32_t tag, int32_t tagFlag)
{
    auto element = std::make_unique<EKPageElement>();
    element->tagId = tag;
    // Records the style stack's height before this element pushes anything; ElementEnd cuts the
    // stack back to it.
    element->styleDepth = static_cast<int32_t>(m_styleStack.size());
    const EKPageElement* parent = TopElement();
    element->flags = (parent ? parent->flags : 0) | tagFlag;

    const char16_t* values[26] = {};
    for (const char16_t** a = attributes; a && a[0]; a += 2) {
        const std::optional<int32_t> code = LookupAttributeWord(EK_ATTR_COMMON, a[0]);
        if (code && *code >= 0 && *code < 26)
            values[*code] = a[1];
    }
    if (NonEmpty(values[kAttrId])) {
        element->selectorKeys.push_back({MakeFragmentRef(CWideString(values[kAttrId])), 0});
        // The anchor stores the index that the next appended piece will take, as the element has
        // produced no piece yet.
        m_document->anchors.emplace(std::u16string(values[kAttrId]),
                                    static_cast<int32_t>(m_document->pieces.size()));
    }
    const bool styled = NonEmpty(values[kAttrClass]) || NonEmpty(values[kAttrStyle]) || NonEmpty(values[kAttrAlign]) ||
                        NonEmpty(values[kAttrValign]) || NonEmpty(values[kAttrWidth]) ||
                        NonEmpty(values[kAttrHeight]) || NonEmpty(values[kAttrBorder]);
    if (styled) {
        CWideString presentational;
        const auto declare = [&presentational](const char16_t* property, const char16_t* value, bool pixels) {
            if (!NonEmpty(value))
                return;
            presentational += property;
            presentational += value;
            CWideString text(value);
            // Bare numbers are taken as pixels: width "200" gives "width:200px;", while "50%" is
            // left as it is. The value is known to be non-empty here, so reading its last
            // character is in range.
            if (pixels && text.GetAt(text.GetLength() - 1) != u'%')
                presentational += u"px";
            presentational += u";";
        };
        declare(u"text-align:", values[kAttrAlign], false);
        declare(u"vertical-align:", values[kAttrValign], false);
        declare(u"width:", values[kAttrWidth], true);
        declare(u"height:", values[kAttrHeight], true);
        declare(u"border:", values[kAttrBorder], false);

        // The position in this list plus one becomes the number on each key; the id key has 0.
        // With style, class "a b" and width all present, the inline name gets 1, ".a" and ".b" get
        // 2, and the name made for the width gets 3.
        std::vector<CWideString> sources;
        if (NonEmpty(values[kAttrStyle])) {
            sources.push_back(NextStyleId());
            ParseInlineStyle(sources.back(), CWideString(values[kAttrStyle]));
        }
        // The class entry is added even when empty; it then yields no keys but still takes its
        // number.
        sources.emplace_back(values[kAttrClass] ? values[kAttrClass] : u"");
        if (!presentational.IsEmpty()) {
            sources.push_back(NextStyleId());
            ParseInlineStyle(sources.back(), presentational);
        }
        for (std::size_t s = 0; s < sources.size(); ++s) {
            const char16_t* p = sources[s].GetText();
            // Only spaces separate names. Literal tabs and line breaks in an attribute value have
            // already been turned into spaces by the XML parser.
            while (*p) {
                const char16_t* start = p;
                while (*p && *p != u' ')
                    ++p;
                if (p > start) {
                    CWideString key(u".");
                    key += std::u16string(start, p).c_str();
                    element->selectorKeys.push_back({key, static_cast<int32_t>(s + 1)});
                }
                while (*p == u' ')
                    ++p;
            }
        }
    }
    // The pointer is stored before the unique_ptr lets go, so a failed push_back still frees the
    // element.
    m_elements.push_back(element.get());
    const EKPageElement& pushed = *element.release();
    if (onElement)
        onElement(pushed);
}

EKPageElement* CJOVBookPageParser::TopElement() const
{
    return m_elements.empty() ? nullptr : static_cast<EKPageElement*>(m_elements.back());
}

EKStyleRecord* CJOVBookPageParser::MatchTopElement()
{
    EKPageElement* top = TopElement();
    if (!top)
        return nullptr;
    // Passes the whole stack of open elements, so selectors can look at ancestors, and limits the
    // match to this page's sheets. The result is only stored here; PushStyle makes it affect
    // pieces.
    top->style = MatchElementStyle(m_book, m_elements, m_pageSheets);
    return top->style;
}

void CJOVBookPageParser::PushStyle(EKStyleRecord* style)
{
    // A style already on top adds nothing to the chain. A real push raises the version, which is
    // what makes PieceStyle compute again.
    if (style && (m_styleStack.empty() || m_styleStack.back() != style)) {
        m_styleStack.push_back(style);
        ++m_styleVersion;
    }
}

void CJOVBookPageParser::ApplyElementStyle()
{
    PushStyle(MatchTopElement());
}

void CJOVBookPageParser::ElementEnd(const char16_t* name)
{
    switch (m_state) {
    case kInHead: {
        const EKTagEntry* tag = FindTagEntry(name);
        if (!tag)
            break;
        if (tag->tagId == kTagHead) {
            m_state = kOutside;
        } else if (tag->tagId == kTagStyle && !m_headStack.empty() && m_headStack.back() == kHeadStyle) {
            // Rules from a style block are filed under the entry's own id, the same one as inline
            // styles.
            if (m_text.TotalLength() > 0 && m_book->styleParser) {
                CWideString css;
                m_text.Join(css);
                m_book->styleParser->ParseStyleText(m_book, css.GetText(), *m_itemPath, m_entry->id);
            }
            m_text.Clear();
            m_headStack.pop_back();
        } else if (tag->tagId == kTagTitle && !m_headStack.empty() && m_headStack.back() == kHeadTitle) {
            m_text.Join(m_document->title);
            m_text.Clear();
            m_headStack.pop_back();
        }
        break;
    }
    case kInBody: {
        const EKTagEntry* tag = FindTagEntry(name);
        if (!tag || m_elements.empty())
            break;
        if (m_excessDepth > 0) {
            --m_excessDepth;
            break;
        }
        // The action runs while the element is still on top, since a closing flush reads its flags
        // and the style stack still holds its styles.
        if (tag->action)
            tag->action->OnEnd(this);
        std::unique_ptr<EKPageElement> element(TopElement());
        m_elements.pop_back();
        // Restores the recorded height however many styles the element pushed: recorded at 2 and
        // now 4, the stack drops to 2. The version changes only if something was removed.
        if (m_styleStack.size() > static_cast<std::size_t>(element->styleDepth)) {
            m_styleStack.resize(static_cast<std::size_t>(element->styleDepth));
            ++m_styleVersion;
        }
        // A closed element is kept by its parent for later sibling matching, but its own children
        // are freed. The raw and owning lists must be cleared together, or closedChildren would
        // point at freed elements. The body has no parent and is freed here.
        if (EKPageElement* parent = TopElement()) {
            element->ownedChildren.clear();
            element->closedChildren.clear();
            parent->closedChildren.push_back(element.get());
            parent->ownedChildren.push_back(std::move(element));
        }
        break;
    }
    case kInFrameset:
        if (const EKTagEntry* tag = FindTagEntry(name); tag && tag->tagId == kTagFrameset)
            m_state = kOutside;
        break;
    default:
        break;
    }
}

void CJOVBookPageParser::Text(const char16_t* text, int length)
{
    if (!text || length <= 0)
        return;
    if (m_state == kInHead) {
        if (!m_headStack.empty() && (m_headStack.back() == kHeadStyle || m_headStack.back() == kHeadTitle))
            m_text.Append(length, text);
    } else if (m_state == kInBody && m_run) {
        // The parser may deliver one stretch of text in several calls. The first marks an idle run
        // as text, and the rest only append; whitespace is handled once, in FlushRun.
        if (m_run->kind == EK_RUN_NONE) {
            m_run->kind = EK_RUN_KIND_TEXT;
            m_run->content = std::make_unique<EKRunContent>();
        }
        m_text.Append(length, text);
    }
}

EKStyleRecord* CJOVBookPageParser::PieceStyle(uint16_t mode, bool inheritOnly)
{
    const int memo = inheritOnly ? 1 : 0;
    if (m_memoVersion[memo] == m_styleVersion && m_memoStyle[memo]) {
        // On a hit the mode bit is added to the shared record, so a record used first for text (1)
        // and then for a control piece (4) carries both, 5.
        m_memoStyle[memo]->flags = static_cast<uint16_t>(m_memoStyle[memo]->flags | mode);
        return m_memoStyle[memo];
    }
    m_chain.clear();
    for (const EKStyleRecord* style : m_styleStack)
        m_chain.push_back(style ? style->id : 0);
    m_memoStyle[memo] = ComputeStyle(m_book, m_chain, mode, inheritOnly);
    m_memoVersion[memo] = m_styleVersion;
    return m_memoStyle[memo];
}

void CJOVBookPageParser::AppendPiece(std::unique_ptr<EKPiece> piece)
{
    // The index equals the piece's place in the vector, which anchors rely on. The paragraph
    // number is taken now, so a piece that opens a paragraph must raise the counter before it is
    // appended.
    piece->index = static_cast<int32_t>(m_document->pieces.size());
    piece->paragraph = m_paragraph;
    m_document->pieces.push_back(std::move(piece));
}

// Ends the current run, then any collected drawing. The caller sets `closing` when the top element
// is the one ending, `keep` to give text the full style rather than the inherit-only one, and
// `noDiscard` to leave a text run that made no piece in place.
void CJOVBookPageParser::FlushRun(bool closing, bool keep, bool noDiscard)
{
    if (!m_document)
        return;
    const bool textRun = m_run && m_run->kind == EK_RUN_KIND_TEXT && m_run->content && m_text.TotalLength() > 0;
    const bool imageRun = m_run && m_run->kind == EK_RUN_KIND_IMAGE;
    bool appended = false;
    if (textRun || imageRun) {
        const bool inheritOnly = textRun && !keep && !m_styleStack.empty() && m_styleStack.back();
        auto piece = std::make_unique<EKPiece>();
        piece->style = PieceStyle(textRun ? 1 : 2, inheritOnly);
        bool content = true;
        if (textRun) {
            int whiteSpace = 1;
            if (piece->style && piece->style->text && piece->style->text->whiteSpace != 0)
                whiteSpace = piece->style->text->whiteSpace;
            CWideString& text = m_run->content->text;
            m_text.Join(text);
            m_text.Clear();
            // Values 2 and 4 keep the text as written. Otherwise it is collapsed in a copy and cut
            // to the returned length. m_spaceBefore is passed by pointer so that its state carries
            // from one run to the next.
            if (whiteSpace != 2 && whiteSpace != 4 && !text.IsEmpty()) {
                std::u16string units(text.GetText());
                units.resize(static_cast<std::size_t>(CollapseWhitespace(&m_spaceBefore, units.data(), whiteSpace)));
                text = units.c_str();
            }
            content = !text.IsEmpty();
        }
        if (content) {
            // Each run gets its own copy of the record, because one hyperlink can cover several
            // runs. Only the innermost slot is looked at, so an empty one hides an outer link.
            if (!m_links.empty() && m_links.back() && !m_run->content->link)
                m_run->content->link = std::make_unique<EKLinkRecord>(*m_links.back());
            // When a start tag triggers the flush, its element is already on the stack. In
            // "<p>ab<b>" the stack is body, p, b, and "ab" must take its flags from p, at size
            // minus 2.
            const EKPageElement* owner = nullptr;
            if (closing)
                owner = TopElement();
            else if (m_elements.size() >= 2)
                owner = static_cast<EKPageElement*>(m_elements[m_elements.size() - 2]);
            piece->flags = owner ? owner->flags : 0;
            piece->flags |= textRun ? EK_RUN_TEXT : EK_RUN_IMAGE;
            if (m_run->content->link)
                piece->flags |= EK_RUN_LINK;
            piece->kind = textRun ? EK_PIECE_TEXT : EK_PIECE_IMAGE;
            // Moves the content out, so the link test above has to come first.
            piece->payload = std::move(m_run->content);
            AppendPiece(std::move(piece));
            m_run.reset();
            appended = true;
        }
    }
    if (!appended && !noDiscard && m_run && m_run->kind == EK_RUN_KIND_TEXT) {
        m_run->content.reset();
        m_run->kind = EK_RUN_NONE;
    }
    // Guarantees a run on return, which StartImageRun depends on when it writes m_run->kind.
    if (!m_run)
        m_run = std::make_unique<Run>();
    if (m_svg) {
        // Taking the drawing out first clears m_svg even when it is empty and gives no piece. A
        // drawing follows the run flushed with it.
        std::unique_ptr<EKSvgContext> svg = std::move(m_svg);
        if (!svg->shapes.empty() || !svg->images.empty()) {
            auto piece = std::make_unique<EKPiece>();
            piece->kind = EK_PIECE_SVG;
            piece->payload = std::move(svg);
            AppendPiece(std::move(piece));
        }
    }
}

EKSvgContext* CJOVBookPageParser::Svg(bool create)
{
    if (!m_svg && create)
        m_svg.reset(new (std::nothrow) EKSvgContext);
    return m_svg.get();
}

void CJOVBookPageParser::AddControlPiece(std::unique_ptr<EKPiecePayload> payload, int32_t kind, int32_t tag)
{
    if (!m_document)
        return;
    const EKPageElement* top = TopElement();
    const int32_t flags = top ? top->flags : 0;
    const bool inListOrTable = (flags & EK_ELEMENT_IN_LIST_OR_TABLE) != 0;
    // Decides whether the piece starts a new paragraph. Rules and blocks do so only outside lists
    // and tables, so a block in a table cell keeps the current number; lists, tables, framesets
    // and frames do so wherever they stand.
    if ((kind == EK_PIECE_BREAK && tag == kTagHr && !inListOrTable) ||
        (kind == EK_PIECE_BLOCK && top && !inListOrTable) || kind == EK_PIECE_LIST || kind == EK_PIECE_FRAMESET ||
        kind == EK_PIECE_FRAME || kind == EK_PIECE_TABLE)
        ++m_paragraph;
    auto piece = std::make_unique<EKPiece>();
    piece->kind = kind;
    piece->tag = tag;
    piece->flags = flags;
    // Only these four kinds keep a payload. For other kinds it is freed when the function returns.
    if (kind == EK_PIECE_BREAK || kind == EK_PIECE_FRAMESET || kind == EK_PIECE_TABLE || kind == EK_PIECE_TABLE_PART)
        piece->payload = std::move(payload);
    piece->style = PieceStyle(4, false);
    AppendPiece(std::move(piece));
}

CWideString CJOVBookPageParser::ResolveHref(const CWideString& text) const
{
    CWideString href;
    // An absolute reference keeps its own scheme and host: the base never goes before it.
    const bool external = text.Find(1, u"://") > 0 || text.Find(0, u"mailto:") == 0;
    // The base is joined as plain text before the path is resolved against the item: base "img/"
    // and "a.png" give "img/a.png".
    if (!m_baseHref.IsEmpty() && !external) {
        href = m_baseHref;
        href += text;
    } else {
        href = text;
    }
    CWideString out;
    ResolvePackagePath(m_itemPath ? *m_itemPath : CWideString(), href, out);
    return out;
}

std::pair<ManifestItem*, int32_t> CJOVBookPageParser::RegisterImage(const CWideString& path)
{
    const std::u16string key(path.GetText());
    ManifestItem* item = m_book->manifest.Add(path);
    if (item->kind == EK_MANIFEST_OTHER)
        item->kind = EK_MANIFEST_IMAGE;
    EKImageEntry& image = m_book->images[key];
    // A zero id means the map has just created the entry. Later references to the same path reuse
    // the id given here.
    if (image.imageId == 0) {
        image.imageId = m_book->NextId();
        image.item = item;
    }
    return {item, image.imageId};
}

void CJOVBookPageParser::StartImageRun(const CWideString& path)
{
    const auto [item, imageId] = RegisterImage(path);
    // Text before the image is flushed before the image's style is pushed; in the other order that
    // text would take the image's style.
    FlushRun(false, false, true);
    PushStyle(MatchTopElement());
    m_run->kind = EK_RUN_KIND_IMAGE;
    if (!m_run->content)
        m_run->content = std::make_unique<EKRunContent>();
    if (!m_run->content->image) {
        auto image = std::make_unique<EKImageRef>();
        image->path = path;
        image->item = item;
        image->imageId = imageId;
        m_run->content->image = std::move(image);
    }
}

void CJOVBookPageParser::OpenLinkSlot()
{
    // The slot is added even if no record follows, so that CloseLink has exactly one to remove.
    m_links.emplace_back();
}

void CJOVBookPageParser::SetTopLink(std::unique_ptr<EKLinkRecord> link)
{
    if (!m_links.empty())
        m_links.back() = std::move(link);
}

void CJOVBookPageParser::CloseLink()
{
    if (!m_links.empty())
        m_links.pop_back();
}

std::unique_ptr<IEKPageParser> MakePageParser()
{
    return std::make_unique<CJOVBookPageParser>();
}
