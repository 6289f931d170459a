/*
 * Prints a style sheet as text, once as the parser delivers it and once as the rules are stored in
 * the book. DumpStyleSheet reads and decodes the file, registers it with a book model made for the
 * purpose, and parses it with PrintParsed as the rule callback. Afterwards it walks the universal,
 * tag and key buckets. The small formatters above it give each value one fixed form, in which "-"
 * mostly stands for an unset value.
 */
#include "StyleDump.h"

#include "package/BookModel.h"
#include "style/StyleParser.h"
#include "style/StyleRecord.h"
#include "style/Vocabulary.h"

#include "platform/CodePage.h"

#include <cstdio>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A null or empty range gives an empty string, and text that cannot be converted gives "?", so the
// dump goes on.
std::string Utf8(const char16_t* begin, const char16_t* end)
{
    if (!begin || begin >= end)
        return "";
    return platform::Utf16ToUtf8(std::u16string(begin, end)).value_or("?");
}

// An empty string prints as "-", which keeps the field visible in a line of name=value pairs.
std::string Utf8(const CWideString& text)
{
    return text.IsEmpty() ? "-" : Utf8(text.GetText(), text.GetText() + text.GetLength());
}

// White space runs become one blank (comments were blanked already).
std::string Collapsed(const char16_t* begin, const char16_t* end)
{
    std::string out;
    bool space = false;
    for (char c : Utf8(begin, end)) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f') {
            space = true;
            continue;
        }
        // The blank is written only when a further character follows, so white space at either end
        // disappears: "  a \n b " becomes "a b". Working on bytes is sound because the bytes of a
        // multi-byte UTF-8 character are never below 0x80.
        if (space && !out.empty())
            out += ' ';
        space = false;
        out += c;
    }
    return out;
}

const char* Combinator(int32_t c)
{
    switch (c) {
    case ' ': return " ";
    case '>': return ">";
    case '+': return "+";
    case '~': return "~";
    default: return "?";
    }
}

// Unit 0 means that no length is set. Otherwise the unit's number comes first: unit 4 with value
// 1.5 prints as 4:1.5.
std::string Length(const EKLength& length)
{
    if (length.unit == 0)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%d:%g", length.unit, length.value);
    return text;
}

// Kind 0 means that no colour is set. The channels follow the kind with alpha first, so kind 1
// with opaque plum prints as 1:255,221,160,221.
std::string Colour(const EKColor& colour)
{
    if (colour.kind == 0)
        return "-";
    char text[64];
    std::snprintf(text, sizeof text, "%d:%d,%d,%d,%d", colour.kind, colour.alpha, colour.red, colour.green,
                  colour.blue);
    return text;
}

// Four fields split by slashes: width word, width, style and colour. A side with nothing set
// prints as 0/-/0/-.
std::string Side(const EKBorderSide& side)
{
    return std::to_string(side.widthWord) + "/" + Length(side.width) + "/" + std::to_string(side.style) + "/" +
           Colour(side.color);
}

// The order is left, top, right, bottom, not the top, right, bottom, left of CSS shorthands.
std::string Edges(const EKBoxEdges& edges)
{
    return Length(edges.left) + " " + Length(edges.top) + " " + Length(edges.right) + " " + Length(edges.bottom);
}

// A null group pointer means that the record has no such group, and its line is left out. A group
// that exists prints whole, unset members included.
void PrintGroups(const EKStyleRecord& r)
{
    if (const EKFontGroup* f = r.font) {
        std::string families;
        // Names are joined by a bar because a family name may itself contain blanks.
        for (const CWideString& name : f->families) {
            if (!families.empty())
                families += '|';
            families += Utf8(name);
        }
        std::printf("  font families=%s style=%d weight=%d size=%s variant=%d color=%s line-height=%s\n",
                    families.empty() ? "-" : families.c_str(), f->style, f->weight, Length(f->size).c_str(),
                    f->variant, Colour(f->color).c_str(), Length(f->lineHeight).c_str());
    }
    if (const EKTextGroup* t = r.text)
        std::printf("  text align=%d decoration=%d transform=%d indent=%s word-spacing=%s letter-spacing=%s "
                    "white-space=%d direction=%d bidi=%d\n",
                    t->align, t->decoration, t->transform, Length(t->indent).c_str(), Length(t->wordSpacing).c_str(),
                    Length(t->letterSpacing).c_str(), t->whiteSpace, t->direction, t->bidi);
    if (const EKListGroup* l = r.list)
        std::printf("  list type=%d position=%d image=%s\n", l->type, l->position, Utf8(l->image).c_str());
    if (const EKTableGroup* t = r.table)
        std::printf("  table collapse=%d spacing=%s,%s caption-side=%d empty-cells=%d layout=%d\n", t->collapse,
                    Length(t->spacingX).c_str(), Length(t->spacingY).c_str(), t->captionSide, t->emptyCells,
                    t->layout);
    if (const EKBoxGroup* b = r.box)
        std::printf("  box display=%d float=%d vertical-align=%d offset=%s width=%s,%s,%s height=%s,%s,%s\n",
                    b->display, b->floating, b->verticalAlign, Length(b->verticalOffset).c_str(),
                    Length(b->width).c_str(), Length(b->minWidth).c_str(), Length(b->maxWidth).c_str(),
                    Length(b->height).c_str(), Length(b->minHeight).c_str(), Length(b->maxHeight).c_str());
    if (r.padding)
        std::printf("  padding %s\n", Edges(*r.padding).c_str());
    if (r.margin)
        std::printf("  margin %s\n", Edges(*r.margin).c_str());
    if (const EKBackgroundGroup* b = r.background)
        std::printf("  background color=%s image=%s repeat=%d attachment=%d position=%s,%s\n",
                    Colour(b->color).c_str(), Utf8(b->image).c_str(), b->repeat, b->attachment,
                    Length(b->positionX).c_str(), Length(b->positionY).c_str());
    if (const EKBorderGroup* b = r.border)
        std::printf("  border left=%s top=%s right=%s bottom=%s\n", Side(b->left).c_str(), Side(b->top).c_str(),
                    Side(b->right).c_str(), Side(b->bottom).c_str());
    if (const EKOutlineGroup* o = r.outline)
        std::printf("  outline %s offset=%s\n", Side(o->side).c_str(), Length(o->offset).c_str());
    if (const EKPageBreakGroup* p = r.pageBreak)
        std::printf("  page-break before=%d inside=%d after=%d\n", p->before, p->inside, p->after);
    if (const EKRubyGroup* ruby = r.ruby)
        std::printf("  ruby position=%d align=%d\n", ruby->position, ruby->align);
}

// Writes a selector from the outermost ancestor to the subject. The steps are stored the other way
// round, nearest ancestor first, hence the reverse walk. Steps with tag 5 and a blank, then tag 9
// and >, before a subject with tag 2 print as [9-]>[5-] [2-], where "-" is an empty key.
std::string SelectorText(const EKSelector& selector, const std::vector<EKSelectorStep>& steps)
{
    std::string text;
    auto append = [&text](int32_t tag, const CWideString& key) {
        text += '[';
        text += std::to_string(tag);
        text += Utf8(key);
        text += ']';
    };
    for (auto step = steps.rbegin(); step != steps.rend(); ++step) {
        append(step->tag, step->key);
        text += Combinator(step->combinator);
    }
    append(selector.tag, selector.key);
    return text;
}

// Called with a rule from the parser. It prints each selector twice, as written and as resolved to
// tags and keys, so that the two can be compared. A font-face rule has neither order nor selectors
// to print and goes straight on to its declarations.
void PrintParsed(const EKParsedRule& rule)
{
    if (rule.fontFace) {
        std::printf("parsed @font-face\n");
    } else {
        std::printf("parsed order=%d scope=%d filled=%d\n", rule.order, rule.scope, rule.block ? 1 : 0);
        for (std::size_t i = 0; i < rule.selectors.size(); ++i) {
            std::string text;
            // compounds runs parallel to selectors, one list per index. A combinator of 0 adds
            // nothing, a descendant blank is written once, and the others get a blank on both
            // sides, as in "div > p".
            for (const EKSelectorCompound& compound : rule.compounds[i]) {
                text += Collapsed(compound.text.begin, compound.text.end);
                if (compound.combinator == ' ')
                    text += " ";
                else if (compound.combinator != 0)
                    text += std::string(" ") + Combinator(compound.combinator) + " ";
            }
            const EKSelector& selector = rule.selectors[i];
            std::printf(" selector %s = %s\n", text.c_str(), SelectorText(selector, selector.ancestors).c_str());
        }
    }
    for (const EKDeclarationSlot& slot : rule.declarations) {
        int32_t id = 0;
        // A declaration whose name is not a known CSS property is left out of the dump.
        if (!LookupCssWord(slot.name, EK_CSS_PROPERTIES, &id))
            continue;
        std::printf(" decl %d %s: %s\n", id, Collapsed(slot.name.begin, slot.name.end).c_str(),
                    Collapsed(slot.value.begin, slot.value.end).c_str());
    }
    if (rule.block)
        PrintGroups(*rule.block);
}

// Prints the rules in their stored order, with the bucket's label on each. The steps also appear
// as stored, the reverse of the order in SelectorText. A rule without a block shows block=0.
void PrintBucket(const char* where, const EKRuleBucket& bucket)
{
    for (const auto& rule : bucket) {
        std::printf("rule %s sheet=%d order=%d steps=%zu block=%d\n", where, rule->sheetId, rule->order,
                    rule->ancestors.size(), rule->block ? rule->block->id : 0);
        for (const EKSelectorStep& step : rule->ancestors)
            std::printf(" step tag=%d key=%s combinator=%s\n", step.tag, Utf8(step.key).c_str(),
                        Combinator(step.combinator));
        if (rule->block)
            PrintGroups(*rule->block);
    }
}

}  // namespace

// Returns 0 after a parse with code 0, 1 when the text cannot be decoded, is empty or parses with
// another code, and 2 when the file cannot be read or the sheet cannot be registered.
int DumpStyleSheet(const char* path)
{
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::fprintf(stderr, "epubdump: cannot read %s\n", path);
        return 2;
    }
    // Copied byte for byte from a binary stream, since the encoding is settled by
    // DecodeStyleSheet.
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::u16string text;
    if (!DecodeStyleSheet(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), text) || text.empty()) {
        std::printf("css 7212\n");
        return 1;
    }
    // The parser and the rule store are both members of a book model, so even a single sheet needs
    // one.
    EKBookModel book(u"none.epub", u"/nonexistent-work/");
    // The path serves as the sheet's name; a path that is not valid UTF-8 falls back to sheet.css.
    const std::u16string name = platform::Utf8ToUtf16(path).value_or(u"sheet.css");
    bool created = false;
    EKStyleSheet* sheet = RegisterStyleSheet(&book, CWideString(name.c_str()), &created);
    if (!sheet)
        return 2;
    // Must be set before the parse, because the parsed rules are printed through this callback
    // while the stored ones are printed afterwards.
    book.styleParser->onRule = PrintParsed;
    const int32_t code = book.styleParser->ParseStyleText(&book, text.c_str(), sheet->name, sheet->id);
    std::printf("css %d sheet=%d\n", code, sheet->id);
    PrintBucket("*", book.styles.universal);
    for (const auto& [tag, bucket] : book.styles.tags)
        PrintBucket(("tag=" + std::to_string(tag)).c_str(), bucket);
    // Rules filed under a key come in two groups: the general ones first, then those that are also
    // tied to a tag.
    for (const auto& [key, entry] : book.styles.keys) {
        PrintBucket(("key=" + Utf8(key)).c_str(), entry.general);
        for (const auto& [tag, bucket] : entry.byTag)
            PrintBucket(("key=" + Utf8(key) + " tag=" + std::to_string(tag)).c_str(), bucket);
    }
    return code == 0 ? 0 : 1;
}
