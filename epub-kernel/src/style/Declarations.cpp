/*
 * Builds a style record from the name and value pairs of a declaration block. ReadDeclarations
 * looks up the code of each property name, and ReadProperty sends the value to a reader that
 * writes into one group of the record; groups are created when a property first needs them. Slots
 * are handled in order, so a later declaration overwrites what an earlier one set. Values with
 * url() go through ReadUrlValue and ExtractUrls, which resolve the references and may add entries
 * to the book's manifest. Running out of memory is caught in one place, in ReadDeclarations.
 */
#include "style/Declarations.h"

#include "package/BookModel.h"
#include "package/PackagePath.h"
#include "style/CssValues.h"
#include "style/StyleRecord.h"
#include "style/Vocabulary.h"

#include <new>
#include <string>

namespace {

// Creates the group on first use; a null pointer therefore means that no property of that group
// occurred. The plain new may throw, which ReadDeclarations catches, so nothing here may be called
// outside that try without its own handling.
template <typename G>
G& Group(G*& group)
{
    if (!group)
        group = new G;
    return *group;
}

bool Word(const EKCharRange& value, int list, int32_t& field)
{
    return LookupCssWord(value, list, &field);
}

// font: style, variant, weight, size[/line height], family, in that order.
void ReadFontShorthand(EKFontGroup& font, const EKCharRange& value)
{
    // Blanks separate pieces only up to the first quote or comma; behind it they may be part of a
    // family name, so the rest must not be split.
    const char16_t* cut = value.begin;
    while (cut < value.end && *cut != u'"' && *cut != u',')
        ++cut;
    std::vector<EKCharRange> pieces = SplitValue(EKCharRange{value.begin, cut}, u' ', true);
    if (cut < value.end) {
        // The family list runs to the end: it extends a piece that touches the
        // cut (Georgia, serif) or stands on its own ("Times New Roman").
        if (!pieces.empty() && pieces.back().end == cut)
            pieces.back().end = value.end;
        else
            pieces.push_back(EKCharRange{cut, value.end});
    }
    // stage is the first part still allowed. A piece may skip parts but not go back: in "bold
    // 12px/1.5 Georgia, serif" bold fails as style and variant and matches weight (stage 3),
    // 12px/1.5 is the size (stage 4), and the rest is the family list.
    int stage = 0;
    for (const EKCharRange& piece : pieces) {
        for (int at = stage; at <= 5; ++at) {
            bool ok = false;
            switch (at) {
            case 0: ok = Word(piece, EK_CSS_FONT_STYLE, font.style); break;
            case 1: ok = Word(piece, EK_CSS_FONT_VARIANT, font.variant); break;
            case 2: ok = Word(piece, EK_CSS_FONT_WEIGHT, font.weight); break;
            case 3: {
                // Only a leading digit makes a size here, so a family name falls through to the
                // next part. The breaks in this block leave the switch with ok still false.
                if (*piece.begin < u'0' || *piece.begin > u'9')
                    break;
                const std::vector<EKCharRange> parts = SplitValue(piece, u'/', false);
                if (parts.empty() || parts.size() > 2)
                    break;
                EKLength size;
                if (!ReadLength(parts[0], size))
                    break;
                // Size and line height are read into locals and stored together, so a bad line
                // height does not leave half a result. Without a "/" the current line height is
                // kept.
                EKLength lineHeight = font.lineHeight;
                if (parts.size() == 2 && (*parts[1].begin < u'0' || *parts[1].begin > u'9' ||
                                          !ReadLength(parts[1], lineHeight)))
                    break;
                font.size = size;
                font.lineHeight = lineHeight;
                ok = true;
                break;
            }
            case 4: ok = ParseFontFamilyList(font.families, piece); break;
            default: ok = true; break;
            }
            if (ok) {
                stage = at + 1;
                break;
            }
        }
    }
}

// background-position: words set their axis, lengths x then y; a missing axis is 50 %.
bool ReadBackgroundPosition(EKBackgroundGroup& background, const EKCharRange& value)
{
    // Unit 6 is per cent. "top left" and "left top" give the same result because words pick their
    // own axis, whereas a length goes by its place: "left 10px" sets x to 0 % and y to 10px. More
    // than two pieces are refused before anything is written.
    const std::vector<EKCharRange> pieces = SplitValue(value, u' ', false);
    if (pieces.size() > 2)
        return false;
    bool xSet = false, ySet = false;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        int32_t word = 0;
        if (LookupCssWord(pieces[i], EK_CSS_BACKGROUND_POSITION, &word)) {
            switch (word) {
            case 5: background.positionX = {6, 0}; xSet = true; break;
            case 6: background.positionX = {6, 100}; xSet = true; break;
            case 3: background.positionY = {6, 0}; ySet = true; break;
            case 4: background.positionY = {6, 100}; ySet = true; break;
            // center sets no axis; the 50 % below supplies it. So "center top" gives x 50 % and y
            // 0 %.
            default: break;
            }
        } else if (ReadLength(pieces[i], i == 0 ? background.positionX : background.positionY)) {
            (i == 0 ? xSet : ySet) = true;
        } else {
            return false;
        }
    }
    if (!xSet)
        background.positionX = {6, 50};
    if (!ySet)
        background.positionY = {6, 50};
    return true;
}

// Looks for lower-case "url(" anywhere in the piece; the bound keeps the four characters compared
// inside it.
bool HasUrl(const EKCharRange& piece)
{
    for (const char16_t* p = piece.begin; p + 4 <= piece.end; ++p)
        if (p[0] == u'u' && p[1] == u'r' && p[2] == u'l' && p[3] == u'(')
            return true;
    return false;
}

// Colour, image, repeat, attachment and position are expected in this order, and parts may be left
// out. In "url(a.png) no-repeat center top" the image moves stage to 2, no-repeat to 3, and
// "center top" is read together as the position. After the position nothing more is tried.
void ReadBackgroundShorthand(const EKUrlContext& context, EKBackgroundGroup& background, const EKCharRange& value)
{
    const std::vector<EKCharRange> pieces = SplitValue(value, u' ', true);
    int stage = 0;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
        const EKCharRange& piece = pieces[i];
        // A piece that fits no part still uses up one stage.
        int next = stage + 1;
        for (int at = stage; at <= 4; ++at) {
            bool ok = false;
            switch (at) {
            case 0: ok = ParseColour(piece, Vocabulary(), background.color); break;
            case 1: ok = HasUrl(piece) && ReadUrlValue(context, piece, background.image, background.imageEntry); break;
            case 2: ok = Word(piece, EK_CSS_BACKGROUND_REPEAT, background.repeat); break;
            case 3: ok = Word(piece, EK_CSS_BACKGROUND_ATTACHMENT, background.attachment); break;
            case 4: {
                // Both ranges point into the same value, so stretching the end covers this piece
                // and the next with the blanks between them. The next piece is skipped only if the
                // pair was read.
                EKCharRange both = piece;
                if (i + 1 < pieces.size())
                    both.end = pieces[i + 1].end;
                ok = ReadBackgroundPosition(background, both);
                if (ok && i + 1 < pieces.size())
                    ++i;
                break;
            }
            default: break;
            }
            if (ok) {
                next = at + 1;
                break;
            }
        }
        stage = next;
    }
}

// Type, position and image in that order, each optional: "square inside url(a.png)" takes stage
// through 1 and 2 to 3. Unlike in the background shorthand, a piece that fits nothing leaves stage
// as it is.
void ReadListStyle(const EKUrlContext& context, EKListGroup& list, const EKCharRange& value)
{
    int stage = 0;
    for (const EKCharRange& piece : SplitValue(value, u' ', true)) {
        if (stage >= 3)
            break;
        if (stage == 0 && Word(piece, EK_CSS_LIST_STYLE_TYPE, list.type))
            stage = 1;
        else if (stage <= 1 && Word(piece, EK_CSS_LIST_STYLE_POSITION, list.position))
            stage = stage + 1;
        else if (ReadUrlValue(context, piece, list.image, list.imageEntry))
            stage = stage + 1;
    }
}

// One length serves both directions; two are horizontal, then vertical. Any other count changes
// nothing.
void ReadBorderSpacing(EKTableGroup& table, const EKCharRange& value)
{
    const std::vector<EKCharRange> pieces = SplitValue(value, u' ', false);
    if (pieces.size() == 1) {
        if (ReadLength(pieces[0], table.spacingX))
            table.spacingY = table.spacingX;
    } else if (pieces.size() == 2) {
        ReadLength(pieces[0], table.spacingX);
        ReadLength(pieces[1], table.spacingY);
    }
}

// normal is stored as a plain 0 and not skipped, so it can cancel a spacing set by an earlier
// declaration.
void ReadSpacing(EKLength& field, const EKCharRange& value)
{
    if (IsNormal(value))
        field = {2, 0};
    else
        ReadLength(value, field);
}

// The order is that of the property codes 49 to 60, not that of the Side enum in CssValues.cpp.
// which is used unchecked and must be 0 to 3.
EKBorderSide* BorderSide(EKBorderGroup& border, int32_t which)  // 0 top, 1 bottom, 2 left, 3 right
{
    EKBorderSide* sides[4] = {&border.top, &border.bottom, &border.left, &border.right};
    return sides[which];
}

// The case labels are the codes of the property list. Group is called before the value is read, so
// the group exists afterwards even if the value could not be read.
void ReadProperty(const EKUrlContext& context, EKStyleRecord& r, int32_t id, const EKCharRange& v)
{
    const CEKVocabulary* registry = Vocabulary();
    switch (id) {
    case 1: ParseColour(v, registry, Group(r.font).color); break;
    case 23: {
        EKFontGroup& font = Group(r.font);
        // New names go in front and those of earlier declarations stay behind them: "serif"
        // followed by "Georgia" gives Georgia, serif. If the new value yields no names, the
        // earlier list comes back unchanged. The font shorthand, by contrast, replaces the list.
        std::vector<CWideString> earlier = std::move(font.families);
        font.families.clear();
        ParseFontFamilyList(font.families, v);
        for (CWideString& name : earlier)
            font.families.push_back(std::move(name));
        break;
    }
    case 24: Word(v, EK_CSS_FONT_WEIGHT, Group(r.font).weight); break;
    case 25: Word(v, EK_CSS_FONT_STYLE, Group(r.font).style); break;
    // 1.2 is the step between neighbouring size keywords: large is 1.2 times the base size,
    // x-large 1.44 times.
    case 26: ReadFontSize(Group(r.font).size, 1.2, v); break;
    case 27: Word(v, EK_CSS_FONT_VARIANT, Group(r.font).variant); break;
    case 28: ReadFontShorthand(Group(r.font), v); break;
    case 35: ReadLength(v, Group(r.font).lineHeight); break;
    case 29: Word(v, EK_CSS_TEXT_ALIGN, Group(r.text).align); break;
    case 30: {
        EKTextGroup& text = Group(r.text);
        // Cleared first, so words add up within one declaration but not across two. "underline
        // line-through" gives 1 | 8 = 9.
        text.decoration = 0;
        for (const EKCharRange& word : SplitValue(v, u' ', false)) {
            int32_t bit = 0;
            if (LookupCssWord(word, EK_CSS_TEXT_DECORATION, &bit))
                text.decoration |= bit;
        }
        break;
    }
    case 31: Word(v, EK_CSS_TEXT_TRANSFORM, Group(r.text).transform); break;
    case 32: ReadLength(v, Group(r.text).indent); break;
    case 33: ReadSpacing(Group(r.text).letterSpacing, v); break;
    case 34: ReadSpacing(Group(r.text).wordSpacing, v); break;
    case 67: Word(v, EK_CSS_WHITE_SPACE, Group(r.text).whiteSpace); break;
    case 68: Word(v, EK_CSS_DIRECTION, Group(r.text).direction); break;
    case 69: Word(v, EK_CSS_UNICODE_BIDI, Group(r.text).bidi); break;
    case 4: Word(v, EK_CSS_PAGE_BREAK, Group(r.pageBreak).before); break;
    case 5: Word(v, EK_CSS_PAGE_BREAK, Group(r.pageBreak).after); break;
    case 6: Word(v, EK_CSS_PAGE_BREAK, Group(r.pageBreak).inside); break;
    case 66: Word(v, EK_CSS_DISPLAY, Group(r.box).display); break;
    case 3: Word(v, EK_CSS_FLOAT, Group(r.box).floating); break;
    case 70: {
        EKBoxGroup& box = Group(r.box);
        // 0 is no keyword's code and says that verticalOffset holds the position: "-2px" stores
        // the length -2px and sets the alignment to 0.
        if (!Word(v, EK_CSS_VERTICAL_ALIGN, box.verticalAlign) && ReadLength(v, box.verticalOffset))
            box.verticalAlign = 0;
        break;
    }
    case 17: ReadLength(v, Group(r.box).width); break;
    case 18: ReadLength(v, Group(r.box).minWidth); break;
    case 19: ReadLength(v, Group(r.box).maxWidth); break;
    case 20: ReadLength(v, Group(r.box).height); break;
    case 21: ReadLength(v, Group(r.box).minHeight); break;
    case 22: ReadLength(v, Group(r.box).maxHeight); break;
    case 12: ReadLength(v, Group(r.padding).top); break;
    case 13: ReadLength(v, Group(r.padding).bottom); break;
    case 14: ReadLength(v, Group(r.padding).left); break;
    case 15: ReadLength(v, Group(r.padding).right); break;
    case 16: ParseBoxShorthand(Group(r.padding), v); break;
    case 7: ReadLength(v, Group(r.margin).top); break;
    case 8: ReadLength(v, Group(r.margin).bottom); break;
    case 9: ReadLength(v, Group(r.margin).left); break;
    case 10: ReadLength(v, Group(r.margin).right); break;
    case 11: ParseBoxShorthand(Group(r.margin), v); break;
    case 2: ParseColour(v, registry, Group(r.background).color); break;
    case 36: {
        EKBackgroundGroup& background = Group(r.background);
        ReadUrlValue(context, v, background.image, background.imageEntry);
        break;
    }
    case 37: Word(v, EK_CSS_BACKGROUND_REPEAT, Group(r.background).repeat); break;
    case 38: Word(v, EK_CSS_BACKGROUND_ATTACHMENT, Group(r.background).attachment); break;
    case 39: ReadBackgroundPosition(Group(r.background), v); break;
    case 40: ReadBackgroundShorthand(context, Group(r.background), v); break;
    case 41: {
        EKBorderGroup& border = Group(r.border);
        // The value is read once and the whole side copied, so the four sides end up equal. Parts
        // the value does not name come from the top side, whatever the others held.
        ParseBorderSide(border.top, v);
        border.right = border.top;
        border.left = border.top;
        border.bottom = border.top;
        break;
    }
    case 42: ParseBorderSide(Group(r.border).left, v); break;
    case 43: ParseBorderSide(Group(r.border).right, v); break;
    case 44: ParseBorderSide(Group(r.border).top, v); break;
    case 45: ParseBorderSide(Group(r.border).bottom, v); break;
    case 46:
    case 47:
    case 48: ParseBorderShorthand(v, &Group(r.border), id); break;
    case 49:
    case 50:
    case 51:
    // Codes 49 to 52 become 0 to 3: border-left-color is 51 - 49 = 2, the left side. The width and
    // style cases below subtract 53 and 57 in the same way.
    case 52: ParseColour(v, registry, BorderSide(Group(r.border), id - 49)->color); break;
    case 53:
    case 54:
    case 55:
    case 56: {
        EKBorderSide* side = BorderSide(Group(r.border), id - 53);
        ReadBorderWidth(v, side->widthWord, side->width);
        break;
    }
    case 57:
    case 58:
    case 59:
    case 60: ReadBorderStyle(v, BorderSide(Group(r.border), id - 57)->style); break;
    case 61: ParseBorderSide(Group(r.outline).side, v); break;
    case 62: ReadBorderStyle(v, Group(r.outline).side.style); break;
    case 63: {
        EKBorderSide& side = Group(r.outline).side;
        ReadBorderWidth(v, side.widthWord, side.width);
        break;
    }
    case 64: ParseColour(v, registry, Group(r.outline).side.color); break;
    case 65: ReadLength(v, Group(r.outline).offset); break;
    case 71: ReadListStyle(context, Group(r.list), v); break;
    case 72: Word(v, EK_CSS_LIST_STYLE_TYPE, Group(r.list).type); break;
    case 73: Word(v, EK_CSS_LIST_STYLE_POSITION, Group(r.list).position); break;
    case 74: {
        EKListGroup& list = Group(r.list);
        ReadUrlValue(context, v, list.image, list.imageEntry);
        break;
    }
    case 75: Word(v, EK_CSS_BORDER_COLLAPSE, Group(r.table).collapse); break;
    case 76: ReadBorderSpacing(Group(r.table), v); break;
    case 77: Word(v, EK_CSS_CAPTION_SIDE, Group(r.table).captionSide); break;
    case 78: Word(v, EK_CSS_EMPTY_CELLS, Group(r.table).emptyCells); break;
    case 79: Word(v, EK_CSS_TABLE_LAYOUT, Group(r.table).layout); break;
    case 81: Word(v, EK_CSS_RUBY_POSITION, Group(r.ruby).position); break;
    case 82: Word(v, EK_CSS_RUBY_ALIGN, Group(r.ruby).align); break;
    default: break;
    }
}

// Decides what filled reports. A group added to the record must be added here too, or a block that
// sets only that group would count as empty.
bool AnyGroup(const EKStyleRecord& r)
{
    return r.font || r.text || r.list || r.table || r.reserved || r.box || r.padding || r.margin ||
           r.background || r.border || r.outline || r.pageBreak || r.ruby;
}

}  // namespace

// Returns a new record that the caller owns, or null when memory runs out. filled may be null; it
// tells whether some group was created, so a block without known properties still gives a record,
// with filled false. Order matters: "margin: 1em" before "margin-left: 2em" leaves 2em on the
// left, the reverse leaves 1em all round.
EKStyleRecord* ReadDeclarations(const EKUrlContext& context, const std::vector<EKDeclarationSlot>& slots,
                                bool* filled)
{
    if (filled)
        *filled = false;
    auto* record = new (std::nothrow) EKStyleRecord;
    if (!record)
        return nullptr;
    try {
        for (const EKDeclarationSlot& slot : slots) {
            int32_t id = 0;
            // src (80) belongs to no group of the record and is passed over, as are unknown names.
            if (!LookupCssWord(slot.name, EK_CSS_PROPERTIES, &id) || id == 80)
                continue;
            ReadProperty(context, *record, id, slot.value);
        }
    } catch (const std::bad_alloc&) {
        // Groups may already hang on the record here, so it is released through DeleteStyle.
        DeleteStyle(record);
        return nullptr;
    }
    if (filled)
        *filled = AnyGroup(*record);
    return record;
}

// Works in two steps: first collects the resolved path of each url() in the value, then matches
// the paths with the manifest. paths receives every path found; items receives only those with a
// manifest entry or a file in the container. Either may be null, and results are appended to what
// they hold.
void ExtractUrls(const EKUrlContext& context, const EKCharRange& value, int32_t kind,
                 std::vector<CWideString>* paths, std::vector<ManifestItem*>* items)
{
    if (!value.begin || value.begin >= value.end)
        return;
    std::vector<CWideString> found;
    const std::u16string text(value.begin, value.end);
    std::size_t from = 0;
    for (;;) {
        const std::size_t open = text.find(u"url(", from);
        // Both searches start at the same place, so a ")" standing before the next "url(" ends the
        // scan. If close lies behind open it also lies behind the "(", so inner is never inverted.
        const std::size_t close = text.find(u')', from);
        if (open == std::u16string::npos || close == std::u16string::npos || close < open)
            break;
        EKCharRange inner{text.data() + open + 4, text.data() + close};
        while (inner.begin < inner.end && (*inner.begin == u'"' || *inner.begin == u' '))
            ++inner.begin;
        while (inner.end > inner.begin && (inner.end[-1] == u'"' || inner.end[-1] == u' '))
            --inner.end;
        CWideString reference, resolved;
        CopyRange(inner, reference);
        // An empty url() leaves reference empty and is skipped.
        if (!reference.IsEmpty()) {
            ResolvePackagePath(context.basePath ? *context.basePath : CWideString(), reference, resolved);
            found.push_back(resolved);
        }
        from = close + 1;
    }
    EKBookModel* book = context.book;
    for (const CWideString& path : found) {
        if (paths)
            paths->push_back(path);
        if (!book || !items)
            continue;
        const std::u16string_view key(path.GetText(), static_cast<std::size_t>(path.GetLength()));
        if (ManifestItem* item = book->manifest.Find(key)) {
            // Only an entry without a kind takes the caller's; a kind already known is kept.
            if (item->kind == 0)
                item->kind = kind;
            // An unlisted file is added to the manifest only when the container really has it, so
            // a dead reference yields a path but no item.
            items->push_back(item);
        } else if (book->container && book->container->HasItem(path.GetText())) {
            ManifestItem* added = book->manifest.Add(path);
            added->kind = kind;
            items->push_back(added);
        }
    }
}

// Takes the first url() that has an item, even if one before it had none, and then uses the item's
// own href. Without any item the first resolved path is stored and item stays untouched. False
// means that no reference was found, and both outputs are left alone.
bool ReadUrlValue(const EKUrlContext& context, const EKCharRange& value, CWideString& path, ManifestItem*& item)
{
    std::vector<CWideString> paths;
    std::vector<ManifestItem*> items;
    ExtractUrls(context, value, 6, &paths, &items);
    if (!items.empty()) {
        path = items.front()->href;
        item = items.front();
        return true;
    }
    if (paths.empty())
        return false;
    path = paths.front();
    return true;
}
