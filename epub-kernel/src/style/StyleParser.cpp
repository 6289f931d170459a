/*
 * Scans CSS text once, character by character, and turns it into style rules, font faces and
 * import requests for a book. Both entry points set the context members, run Parse and clear the
 * context again. Parse collects a selector and its name and value slots as ranges into the text,
 * then passes them on at the closing brace to EndRule or EndFontFace. Those ranges point into the
 * buffer, so it must stay alive and unchanged after comments are blanked. Imported sheets are only
 * registered and queued here; the caller has to parse them.
 */
#include "style/StyleParser.h"

#include "base/TextFormat.h"
#include "kernel/KernelCodes.h"
#include "package/BookModel.h"
#include "package/PackagePath.h"
#include "style/CssValues.h"
#include "style/FontFaces.h"
#include "style/StyleRecord.h"
#include "style/Vocabulary.h"

#include <new>

namespace {

// What the text before the next delimiter means. Text read in kImportance or kSkipping is never
// stored; kSkipping lasts until the next closing brace.
enum ParseState { kSelector = 1, kName = 2, kValue = 3, kImportance = 4, kSkipping = 5 };

// Comments become blanks of the same length (they never cut a token); an
// unterminated comment ends the text.
void BlankComments(std::u16string& text)
{
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        if (text[i] != u'/' || text[i + 1] != u'*')
            continue;
        const std::size_t close = text.size() < i + 3 ? std::u16string::npos : text.find(u"*/", i + 2);
        if (close == std::u16string::npos) {
            text.resize(i);
            return;
        }
        for (std::size_t j = i; j < close + 2; ++j)
            text[j] = u' ';
        i = close + 1;
    }
}

// A null begin means that nothing but blanks was there; callers test for that.
EKCharRange Trimmed(const char16_t* begin, const char16_t* end)
{
    EKCharRange range{begin, end};
    if (!TrimRange(range))
        return {};
    return range;
}

bool IsCombinator(char16_t c)
{
    return c == u'+' || c == u'>' || c == u'~';
}

// The key keeps its punctuation: "p.note" gives the tag of p and the key ".note". Tag 0 stands for
// any element, as in ".note" or "*.note", and tag 1 for a name missing from the vocabulary.
void SplitCompound(const EKCharRange& compound, int32_t& tag, CWideString& key)
{
    const char16_t* cut = compound.begin;
    while (cut < compound.end && *cut != u'.' && *cut != u'#')
        ++cut;
    const EKCharRange tagPart{compound.begin, cut};
    if (cut == compound.begin || (cut - compound.begin == 1 && *compound.begin == u'*'))
        tag = 0;
    else if (!LookupCssWord(tagPart, EK_CSS_TAGS, &tag))
        tag = 1;
    key.Empty();
    CopyRange(EKCharRange{cut, compound.end}, key);
}

// Each compound stores the combinator that follows it. The last compound becomes the selector
// itself and the others its ancestors, nearest first: "div > p.x" gives p with key ".x" and one
// ancestor, div, with '>'.
EKSelector MakeSelector(const EKCharRange& text, std::vector<EKSelectorCompound>& compounds)
{
    const char16_t* start = nullptr;
    auto finish = [&](const char16_t* end, int32_t combinator) {
        compounds.push_back(EKSelectorCompound{{start, end}, combinator});
        start = nullptr;
    };
    for (const char16_t* p = text.begin; p < text.end; ++p) {
        if (IsCssSpace(*p)) {
            if (start)
                finish(p, u' ');
        } else if (IsCombinator(*p)) {
            // In "div > p" the blank has already closed div with a blank combinator, which '>'
            // then overwrites. In "div>p" the sign closes div itself.
            if (start)
                finish(p, *p);
            else if (!compounds.empty() && compounds.back().combinator == u' ')
                compounds.back().combinator = *p;
        } else if (!start) {
            start = p;
        }
    }
    if (start)
        finish(text.end, 0);
    EKSelector selector;
    if (compounds.empty())
        return selector;
    SplitCompound(compounds.back().text, selector.tag, selector.key);
    // Starts below the last compound; the test before the decrement ends the unsigned count
    // cleanly at 0.
    for (std::size_t i = compounds.size() - 1; i-- > 0;) {
        EKSelectorStep step;
        SplitCompound(compounds[i].text, step.tag, step.key);
        step.combinator = compounds[i].combinator;
        selector.ancestors.push_back(step);
    }
    return selector;
}

// Whether an @media prelude names the screen: empty, or a medium all or screen.
bool MediaForScreen(const EKCharRange& prelude)
{
    EKCharRange list = prelude;
    if (!TrimRange(list))
        return true;
    for (const EKCharRange& medium : SplitValue(list, u',', true))
        if (RangeIs(medium, u"all") || RangeIs(medium, u"screen"))
            return true;
    return false;
}

// Quotes end a keyword too, so an import with no blank before its quoted path is recognised.
bool IsKeywordEnd(char16_t c)
{
    return IsCssSpace(c) || c == u'{' || c == u';' || c == u'"' || c == u'\'';
}

}  // namespace

std::vector<EKSelector> ParseSelectorGroup(const EKCharRange& text,
                                           std::vector<std::vector<EKSelectorCompound>>* compounds)
{
    std::vector<EKSelector> selectors;
    if (!text.begin || text.begin >= text.end)
        return selectors;
    const char16_t* start = text.begin;
    int depth = 0;
    // Runs one step past the text so that the end closes the last part like a comma; the character
    // is therefore read only while p is below the end.
    for (const char16_t* p = text.begin; p <= text.end; ++p) {
        if (p < text.end && *p == u'(')
            ++depth;
        else if (p < text.end && *p == u')' && depth > 0)
            --depth;
        // Commas inside parentheses do not split, and empty parts are dropped: "a,,b" gives two
        // selectors.
        if (p < text.end && (*p != u',' || depth > 0))
            continue;
        const EKCharRange part = Trimmed(start, p);
        if (part.begin) {
            std::vector<EKSelectorCompound> parts;
            selectors.push_back(MakeSelector(part, parts));
            if (compounds)
                compounds->push_back(std::move(parts));
        }
        start = p + 1;
    }
    return selectors;
}

// A two-byte mark selects UTF-16 and its byte order; anything else is read as UTF-8, with its mark
// skipped. The bytes 00 41 after FE FF give 'A', and an odd last byte is ignored.
bool DecodeStyleSheet(const uint8_t* data, std::size_t size, std::u16string& text)
{
    text.clear();
    if (!data)
        return false;
    if (size >= 2 && ((data[0] == 0xFF && data[1] == 0xFE) || (data[0] == 0xFE && data[1] == 0xFF))) {
        const bool big = data[0] == 0xFE;
        for (std::size_t i = 2; i + 1 < size; i += 2)
            text.push_back(static_cast<char16_t>(big ? (data[i] << 8) | data[i + 1] : data[i] | (data[i + 1] << 8)));
        // A mark with nothing after it also succeeds, with empty text, so the caller has to test
        // for that.
        return true;
    }
    std::size_t skip = 0;
    if (size >= 3 && data[0] == 0xEF && data[1] == 0xBB && data[2] == 0xBF)
        skip = 3;
    // The converter takes a 32-bit signed length, so larger input is refused before the cast.
    if (size - skip > 0x7FFFFFFF)
        return false;
    char16_t* wide = nullptr;
    const int32_t count =
        Utf8ToWideAllocN(reinterpret_cast<const char*>(data + skip), static_cast<int32_t>(size - skip), &wide);
    if (count < 0 || !wide)
        return false;
    text.assign(wide, static_cast<std::size_t>(count));
    delete[] wide;
    return true;
}

// Sets no sheet and no import queue, so import statements are consumed without effect. Rules added
// before memory runs out stay in the book.
int32_t CJOVPageStyleParser::ParseStyleText(EKBookModel* book, const char16_t* text, const CWideString& basePath,
                                            int32_t scope)
{
    if (!book)
        return EK_E_STYLE_ARGUMENT;
    if (!text)
        return EK_E_BROKEN;
    if (!*text)
        return EK_E_STYLE_EMPTY;
    m_book = book;
    m_scope = scope;
    m_basePath = &basePath;
    try {
        // Parse overwrites comments in place, so it needs a copy of its own.
        std::u16string copy(text);
        Parse(copy);
    } catch (const std::bad_alloc&) {
        Clear();
        return EK_E_NO_MEMORY;
    }
    Clear();
    return EK_OK;
}

int32_t CJOVPageStyleParser::ParseStyleSheet(COCFContainer* container, EKStyleSheet* sheet, EKBookModel* book,
                                             std::vector<EKStyleSheet*>* importQueue)
{
    if (!sheet)
        return EK_E_STYLE_ARGUMENT;
    // Set before any check, so a sheet that cannot be read or decoded is marked as well.
    sheet->loaded = true;
    // Id 0 belongs to the built-in sheet and is refused here.
    if (!container || !book || sheet->name.IsEmpty() || sheet->id == 0)
        return EK_E_STYLE_ARGUMENT;
    std::unique_ptr<uint8_t[]> data;
    int64_t size = 0;
    if (container->ReadItem(sheet->name.GetText(), kMaxItemBytes, data, size) != 0)
        return EK_E_STYLE_READ;
    if (size <= 0)
        return EK_E_STYLE_DECODE;
    if (!data)
        return EK_E_STYLE_READ;
    int32_t code = EK_OK;
    try {
        std::u16string text;
        if (!DecodeStyleSheet(data.get(), static_cast<std::size_t>(size), text) || text.empty())
            return EK_E_STYLE_DECODE;
        // The decoded text is independent of the raw bytes, which are freed before parsing to
        // lower the memory peak.
        data.reset();
        if (text[0] == 0)
            return EK_E_STYLE_EMPTY;
        m_sheet = sheet;
        m_book = book;
        m_scope = sheet->id;
        // Relative references in a sheet resolve against the sheet's own path.
        m_basePath = &sheet->name;
        m_importQueue = importQueue;
        Parse(text);
    } catch (const std::bad_alloc&) {
        code = EK_E_NO_MEMORY;
    }
    Clear();
    return code;
}

// The members are borrowed pointers valid for one run only; dropping them keeps a later run from
// using a stale sheet or queue.
void CJOVPageStyleParser::Clear()
{
    m_sheet = nullptr;
    m_book = nullptr;
    m_scope = 0;
    m_basePath = nullptr;
    m_importQueue = nullptr;
}

// In "p { color: red !important; }" the brace stores p and opens a slot, ':' stores the name, '!'
// stores the value, ';' drops "important" and opens another slot, and '}' ends the rule. That last
// slot stays empty, so the receivers must cope with empty ones. A rule still open when the text
// ends is dropped.
void CJOVPageStyleParser::Parse(std::u16string& text)
{
    BlankComments(text);
    const char16_t* base = text.c_str();
    int state = kSelector;
    std::size_t tokenStart = 0;
    EKCharRange selector;
    std::vector<EKDeclarationSlot> slots;
    int32_t order = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        // An at-rule is only looked for where a selector would begin, with nothing but blanks
        // before the sign.
        if (state == kSelector && c == u'@' && !Trimmed(base + tokenStart, base + i).begin) {
            if (AtRule(text, i, tokenStart))
                continue;
        }
        // A colon counts only while a name is expected, so "a:hover" stays whole in a selector and
        // a colon inside a value does not split it.
        const bool delimiter = c == u';' || c == u'{' || c == u'}' || (c == u':' && state == kName) ||
                               (c == u'!' && state == kValue);
        if (!delimiter)
            continue;
        const EKCharRange token = Trimmed(base + tokenStart, base + i);
        tokenStart = i + 1;
        if (token.begin) {
            if (state == kSelector)
                selector = token;
            else if (state == kName && !slots.empty())
                slots.back().name = token;
            else if (state == kValue && !slots.empty())
                slots.back().value = token;
        }
        switch (c) {
        case u'!': state = kImportance; break;
        case u':': state = kValue; break;
        case u';':
            // A semicolon where a selector was expected discards everything up to the next closing
            // brace.
            if (state == kSelector || state == kSkipping) {
                state = kSkipping;
            } else {
                state = kName;
                slots.emplace_back();
            }
            break;
        case u'{':
            if (state == kSelector) {
                state = kName;
                slots.emplace_back();
            } else {
                state = kSkipping;
            }
            break;
        default:  // '}'
            // The last value needs no semicolon, since the token was stored above. The brace
            // closing an @media block arrives with no selector and so only resets the state.
            if (state != kSkipping && selector.begin) {
                // AtRule declines code 1, so the keyword arrives here as ordinary selector text
                // and selects the font-face path.
                int32_t code = 0;
                if (LookupCssWord(selector, EK_CSS_AT_RULES, &code) && code == 1)
                    EndFontFace(slots);
                else
                    EndRule(selector, slots, order);
            }
            state = kSelector;
            selector = {};
            slots.clear();
            break;
        }
    }
}

// An at-rule whose "@" stands at `at`; true when it consumed text (then `at`
// is the last character consumed and `tokenStart` the position after it).
bool CJOVPageStyleParser::AtRule(const std::u16string& text, std::size_t& at, std::size_t& tokenStart)
{
    std::size_t end = at + 1;
    while (end < text.size() && !IsKeywordEnd(text[end]))
        ++end;
    // A keyword that is empty or runs to the end of the text is not treated as an at-rule.
    if (end == at + 1 || end >= text.size())
        return false;
    const char16_t* base = text.c_str();
    int32_t code = 0;
    if (!LookupCssWord(EKCharRange{base + at, base + end}, EK_CSS_AT_RULES, &code))
        return false;
    // These statements have no block and end at a semicolon or line break, so a forgotten
    // semicolon costs only the rest of the line.
    if (code == 4 || code == 5 || code == 6) {
        std::size_t stop = end;
        while (stop < text.size() && text[stop] != u';' && text[stop] != u'\r' && text[stop] != u'\n')
            ++stop;
        if (code == 4 && m_importQueue && m_book && m_sheet) {
            const std::u16string statement = text.substr(end, stop - end);
            std::u16string reference;
            // A double-quoted path is tried first, then whatever stands in parentheses, so both
            // "a.css" in quotes and url(a.css) give a.css. Text after the path is ignored.
            const std::size_t quote = statement.find(u'"');
            const std::size_t close = quote == std::u16string::npos ? quote : statement.find(u'"', quote + 1);
            if (close != std::u16string::npos) {
                reference = statement.substr(quote + 1, close - quote - 1);
            } else if (const std::size_t open = statement.find(u'('); open != std::u16string::npos) {
                const std::size_t shut = statement.find(u')', open + 1);
                if (shut != std::u16string::npos)
                    reference = statement.substr(open + 1, shut - open - 1);
            }
            if (!reference.empty()) {
                CWideString resolved;
                ResolvePackagePath(m_basePath ? *m_basePath : CWideString(), CWideString(reference.c_str()), resolved);
                bool created = false;
                if (EKStyleSheet* imported = RegisterStyleSheet(m_book, resolved, &created)) {
                    // Every reference is recorded, but only a newly created sheet is queued, so
                    // sheets importing each other do not fill the queue without end.
                    m_sheet->imports.push_back(imported);
                    if (created)
                        m_importQueue->push_back(imported);
                }
            }
        }
        // Clamped to the last character, so the caller's increment ends its loop when no
        // terminator was found.
        at = stop < text.size() ? stop : text.size() - 1;
        tokenStart = at + 1;
        return true;
    }
    if (code != 3)
        return false;
    // @media: the rules of a block for the screen are read as they stand; any
    // other block is skipped whole.
    std::size_t open = end;
    while (open < text.size() && text[open] != u'{' && text[open] != u';')
        ++open;
    if (open >= text.size() || text[open] == u';') {
        at = open < text.size() ? open : text.size() - 1;
        tokenStart = at + 1;
        return true;
    }
    if (MediaForScreen(EKCharRange{base + end, base + open})) {
        // Steps just past the brace and leaves Parse expecting a selector, so the inner rules are
        // read like top-level ones.
        at = open;
        tokenStart = open + 1;
        return true;
    }
    // Counting starts on the opening brace itself: "{ p { } }" runs 1, 2, 1, 0 and stops at the
    // outer brace. An unclosed block swallows the rest of the text.
    int depth = 0;
    std::size_t p = open;
    for (; p < text.size(); ++p) {
        if (text[p] == u'{')
            ++depth;
        else if (text[p] == u'}' && --depth == 0)
            break;
    }
    at = p < text.size() ? p : text.size() - 1;
    tokenStart = at + 1;
    return true;
}

void CJOVPageStyleParser::EndRule(const EKCharRange& selectorText, const std::vector<EKDeclarationSlot>& slots,
                                  int32_t& order)
{
    // Taken before anything can fail, so a dropped rule still uses up its number and later rules
    // keep their place.
    const int32_t number = order++;
    std::vector<std::vector<EKSelectorCompound>> compounds;
    // The compounds are gathered for the callback alone.
    std::vector<EKSelector> selectors = ParseSelectorGroup(selectorText, onRule ? &compounds : nullptr);
    bool filled = false;
    EKStyleRecord* block = ReadDeclarations(EKUrlContext{m_book, m_basePath}, slots, &filled);
    if (!block)
        return;
    // The callback runs before the block is stored or deleted, so it must not keep that pointer.
    // Its ranges point into the text being parsed and end with it.
    if (onRule)
        onRule(EKParsedRule{false, selectors, compounds, slots, filled ? block : nullptr, m_scope, number});
    // Once AddStyleRule accepts the block it is no longer freed here; in every other case this
    // method still owns it.
    if (!filled || selectors.empty() || !AddStyleRule(m_book, block, selectors, m_scope, number))
        DeleteStyle(block);
}

// The codes pick family names (23), weight (24), style (25) and font file references (80). Files
// add up over several slots of code 80.
void CJOVPageStyleParser::EndFontFace(const std::vector<EKDeclarationSlot>& slots)
{
    EKFontGroup group;
    std::vector<ManifestItem*> files;
    const EKUrlContext context{m_book, m_basePath};
    for (const EKDeclarationSlot& slot : slots) {
        int32_t id = 0;
        if (!LookupCssWord(slot.name, EK_CSS_PROPERTIES, &id))
            continue;
        if (id == 23)
            ParseFontFamilyList(group.families, slot.value);
        else if (id == 24)
            LookupCssWord(slot.value, EK_CSS_FONT_WEIGHT, &group.weight);
        else if (id == 25)
            LookupCssWord(slot.value, EK_CSS_FONT_STYLE, &group.style);
        else if (id == 80)
            ExtractUrls(context, slot.value, 7, nullptr, &files);
    }
    if (onRule)
        onRule(EKParsedRule{true, {}, {}, slots, nullptr, m_scope, -1});
    // A face needs both a name and at least one resolved file. The group is a local carrier; what
    // lasts is the face in the book's registry.
    if (!files.empty() && !group.families.empty())
        ResolveFontFaces(m_book, &group, &files, false);
}
