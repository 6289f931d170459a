/*
 * Feeds a block's pieces to the ostral layout processor one content item per call. BeginBlock
 * loads a ContentSource with the piece list and rectangle; after that each FillContentItem call
 * resumes from pieceIndex, textOffset and the current ruby group, emits one text, box or ruby
 * item, and returns false once the pieces run out. itemCounter hands out character numbers, and
 * characterMap leads from a number back to the ContentRun describing the piece, font and link
 * behind it. Items hold pointers into the pieces and the source, so both must stay alive and
 * unchanged while the processor uses them.
 */
#include "layout/ContentFeed.h"

#include "kernel/JOVCallBack.h"
#include "kernel/LayoutContext.h"
#include "layout/ImageSizing.h"
#include "layout/LayoutProcessor.h"
#include "package/PageDocument.h"
#include "page/SvgContent.h"
#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace {

// BuildRubyGroup reads these from the innermost open ruby part: 111 and 114 send text to the
// annotation, 112 and 115 to the base.
constexpr int32_t kTagRt = 111, kTagRb = 112, kTagRtc = 114, kTagRbc = 115;
constexpr int32_t kFlagSmallItem = 0x200;
constexpr char16_t kLineBreak[] = u"\r\n";

// Splits text into two font classes: up to U+077F and from U+1D00 to U+2DDF gives 0, the rest 134.
// It looks at single UTF-16 units; both halves of a surrogate pair lie above U+2DDF, so a pair is
// never split between runs.
int32_t CharsetOf(char16_t c)
{
    return c <= 0x077F || (c >= 0x1D00 && c <= 0x2DDF) ? 0 : 134;
}

bool IsLowerAscii(char16_t c)
{
    return c >= u'a' && c <= u'z';
}

// Gives null both for a missing piece and for a payload of another type, such as an SVG, so
// callers need just one test.
const EKRunContent* RunContent(const EKPiece* piece)
{
    return piece ? dynamic_cast<const EKRunContent*>(piece->payload.get()) : nullptr;
}

bool SmallCaps(const EKStyleRecord* style)
{
    return style && style->font && style->font->variant == 2;
}

// A missing style or text group counts as 0 and so ends in the default code 0. Values 2, 3 and 4
// shift down by one.
int32_t AlignmentCode(const EKStyleRecord* style)
{
    switch (style && style->text ? style->text->align : 0) {
    case 2:
        return 1;
    case 3:
        return 2;
    case 4:
        return 3;
    default:
        return 0;
    }
}

const EKLayoutContext& Context(const ContentSource* source)
{
    return source->processor->Context();
}

double PieceFontSize(const ContentSource* source, const EKStyleRecord* style)
{
    return FontSizePixels(Context(source), style);
}

// The font words of a style, completed by font mapping.
EKFontDescription MapFontOf(ContentSource* source, const EKStyleRecord* style, int32_t charset, double size,
                            int32_t* fontId)
{
    EKFontDescription font;
    font.size = size;
    if (style && style->font) {
        // Styles 2 and 3 share one slanted code, and weight is reduced to two steps: 400 stays 1,
        // 500 already becomes 2.
        font.style = style->font->style == 2 || style->font->style == 3 ? 2 : 1;
        font.weight = style->font->weight > 400 ? 2 : 1;
    }
    // MapFont receives the addresses of both and can replace them. With no callback, or when no
    // path comes back, the font falls back to the file for the charset, with mode 1 and font id 0
    // if there was no callback.
    const char16_t* path = nullptr;
    int32_t mode = 1;
    *fontId = 0;
    if (CJOVBookCallBack* callback = Context(source).callback)
        *fontId = callback->MapFont(&mode, &path, style, charset, source->attempt);
    font.source = mode;
    font.name = path ? path : FallbackFontFile(charset);
    return font;
}

// Supplies a font for items that have no text of their own, such as breaks and boxes. The font of
// the latest text in the block is reused; before there is one, the base size is converted to
// pixels, so a base of 12 at scale 1 and 96 dpi gives 12 / 72 * 96 = 16.
EKFontDescription DefaultFont(ContentSource* source)
{
    if (source->hasLastFont)
        return source->lastFont;
    const EKLayoutContext& context = Context(source);
    int32_t id = 0;
    return MapFontOf(source, nullptr, 0, context.baseFontSize * context.fontScale / 72 * context.dpi, &id);
}

void SetFont(ostral::BlockContentItem* item, const EKFontDescription& font)
{
    item->fontSource = font.source;
    item->fontName = font.name;
    item->fontSize = font.size;
    item->fontParam1 = font.style;
    item->fontParam2 = font.weight;
    item->subscript = font.subscript;
    item->superscript = font.superscript;
    item->scriptFontSize = font.scriptSize;
}

// Expresses indent and line height as multiples of the font size, which is why a size of zero or
// less skips the divisions and keeps the defaults.
void SetParagraphValues(ContentSource* source, ostral::BlockContentItem* item, const EKStyleRecord* style,
                        double fontSize)
{
    const EKLayoutContext& context = Context(source);
    item->alignment = AlignmentCode(style);
    double indent = 0;
    if (style && style->text && fontSize > 0) {
        // Units 3 and 5 are already relative to the font and pass through. Unit 6 is a percentage
        // of the block width: 10 in a 600 wide block with a 20 pixel font gives 60 / 20 = 3. Other
        // units go through pixels, and the indent stays 0 if that conversion fails.
        const EKLength& length = style->text->indent;
        double pixels = 0;
        if (length.unit == 3 || length.unit == 5)
            indent = length.value;
        else if (length.unit == 6)
            indent = (source->rect[2] - source->rect[0]) * length.value / 100 / fontSize;
        else if (AbsoluteLengthToPixels(context, &length, &pixels))
            indent = pixels / fontSize;
    }
    double lineHeight = 1;
    if (style && style->font) {
        const EKLength& length = style->font->lineHeight;
        double factor = 0, pixels = 0;
        if (RelativeFactor(length, &factor))
            lineHeight = factor;
        else if (length.unit != 0 && fontSize > 0 && AbsoluteLengthToPixels(context, &length, &pixels))
            lineHeight = pixels / fontSize;
    }
    // Line height never drops below one font size, so 0.8 becomes 1. The negated comparison also
    // catches NaN, which a plain "less than" would let through.
    if (!(lineHeight >= 1))
        lineHeight = 1;
    item->styleData1 = indent;
    item->tabWidth = context.itemParameter;
    item->styleData2 = 0;
    item->lineHeight = lineHeight;
    item->spaceBefore = 0;
    item->firstLineIndent = indent;
    item->lineSpacingMode = 0;
    item->lineSpacing = lineHeight;
    item->paragraphSpacing = 0;
}

// Returns null when memory runs out; callers then skip the record but still advance the numbering.
// characterMap keeps the returned addresses, so the container must not move existing elements when
// one is added.
ContentRun* NewRun(ContentSource* source)
{
    try {
        return &source->runs.emplace_back();
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

// Points the character numbers from first up to, but not including, first + length at the run.
void MapCharacters(ContentSource* source, ContentRun* run, int32_t first, int32_t length)
{
    if (!run || first < 0 || length < 0)
        return;
    // Both values are known to be non-negative here, and adding them as size_t avoids a signed
    // overflow.
    const std::size_t end = static_cast<std::size_t>(first) + static_cast<std::size_t>(length);
    try {
        // Grows by at least 256 slots to avoid a resize per item, and keeps one slot beyond the
        // last mapped number. With 256 slots and end at 256, the new size is max(257, 512) = 512.
        // Slots not assigned stay null.
        if (end >= source->characterMap.size())
            source->characterMap.resize(std::max(end + 1, source->characterMap.size() + 256), nullptr);
    } catch (const std::bad_alloc&) {
        // The map keeps its old size and contents, so these characters simply have no run.
        return;
    }
    for (std::size_t n = static_cast<std::size_t>(first); n < end; ++n)
        source->characterMap[n] = run;
}

void SetRunColor(ContentRun* run, const EKStyleRecord* style)
{
    // Color kinds 0 and 1 leave the run's color as it was; from 2 on, the entry is a leading 2
    // followed by alpha, red, green and blue.
    if (!style || !style->font || style->font->color.kind < 2)
        return;
    const EKColor& c = style->font->color;
    run->color[0] = 2;
    run->color[1] = c.alpha;
    run->color[2] = c.red;
    run->color[3] = c.green;
    run->color[4] = c.blue;
}

bool IsWordSeparator(const ContentSource* source, char16_t c)
{
    return source->processor->IsSeparator(c);
}

// Applies text-transform (or small capitals) to the piece's text once.
void TransformText(ContentSource* source, EKRunContent* content, const EKStyleRecord* style)
{
    // An empty result tells EmitText to use the piece's own text, so a copy left from an earlier
    // block has to go before any early return.
    content->transformed.clear();
    if (!style || content->text.IsEmpty())
        return;
    int32_t transform = style->text ? style->text->transform : 0;
    // Small capitals override the text-transform: lower case letters become capitals here and
    // EmitText then shrinks them.
    if (SmallCaps(style))
        transform = 3;
    if (transform < 2 || transform > 4)
        return;
    const char16_t* text = content->text.GetText();
    const int32_t length = content->text.GetLength();
    // Looks for a letter the transform could affect, so that unaffected text needs no copy. For
    // transform 2 any ASCII letter counts, even if the copy turns out the same.
    bool changes = false;
    for (int32_t i = 0; i < length && !changes; ++i) {
        const char16_t c = text[i];
        changes = transform == 2 ? (IsLowerAscii(c) || (c >= u'A' && c <= u'Z'))
                  : transform == 3 ? IsLowerAscii(c)
                                   : (c >= u'A' && c <= u'Z');
    }
    if (!changes)
        return;
    // Letters are replaced one for one, so the copy has the same length and offsets into the
    // original remain valid in it.
    std::u16string copy(text, static_cast<std::size_t>(length));
    // Only the first character after a separator can be raised. If the space is a separator, "two
    // words" becomes "Two Words", while "3d" stays as it is because the digit already ends the
    // word start.
    bool wordStart = true;
    for (char16_t& c : copy) {
        if (transform == 2) {
            if (IsWordSeparator(source, c)) {
                wordStart = true;
                continue;
            }
            if (wordStart && IsLowerAscii(c))
                c = static_cast<char16_t>(c - 32);
            wordStart = false;
        } else if (transform == 3 && IsLowerAscii(c)) {
            c = static_cast<char16_t>(c - 32);
        } else if (transform == 4 && c >= u'A' && c <= u'Z') {
            c = static_cast<char16_t>(c + 32);
        }
    }
    content->transformed = std::move(copy);
}

// The length of the run of one charset (and, under small capitals, one
// letter case) that starts at `offset`.
int32_t RunLength(const char16_t* text, int32_t length, int32_t offset, bool smallCaps)
{
    // The offset must lie inside the text. The result is at least 1, so loops that advance by it
    // always move on. With small capitals "Abc" splits into "A" and "bc".
    const int32_t charset = CharsetOf(text[offset]);
    const bool lower = IsLowerAscii(text[offset]);
    int32_t end = offset + 1;
    while (end < length && CharsetOf(text[end]) == charset && (!smallCaps || IsLowerAscii(text[end]) == lower))
        ++end;
    return end - offset;
}

// Gathers the text from the ruby start marker to its end marker into one group and moves
// pieceIndex past it. Items are produced later by EmitRubySegment, from source->ruby.
void BuildRubyGroup(ContentSource* source)
{
    const std::vector<const EKPiece*>& pieces = *source->pieces;
    RubyGroup* group = nullptr;
    try {
        group = &source->rubyGroups.emplace_back();
    } catch (const std::bad_alloc&) {
        // Stepping over the start marker keeps the loop in FillContentItem from retrying the same
        // piece forever; the texts inside then come out as ordinary text.
        ++source->pieceIndex;
        return;
    }
    source->ruby = group;
    std::vector<int32_t> tags;
    std::size_t i = static_cast<std::size_t>(source->pieceIndex);
    for (; i < pieces.size(); ++i) {
        const EKPiece* piece = pieces[i];
        // The kind one above a start kind is its end marker, here and for ruby parts below.
        if (piece->kind == EK_PIECE_RUBY + 1)
            break;
        if (piece->kind == EK_PIECE_RUBY && piece->style && piece->style->ruby) {
            group->position = piece->style->ruby->position;
            group->align = piece->style->ruby->align;
        } else if (piece->kind == EK_PIECE_RUBY_PART) {
            tags.push_back(piece->tag);
        } else if (piece->kind == EK_PIECE_RUBY_PART + 1) {
            // A closing tag that doesn't match the innermost open one is ignored, so the stack
            // keeps its current part.
            if (!tags.empty() && tags.back() == piece->tag)
                tags.pop_back();
        } else if (piece->kind == EK_PIECE_TEXT) {
            // A segment is added just once, so all bases and annotations of the group end up
            // together. A group without text keeps no segment and is dropped by FillContentItem.
            if (group->segments.empty())
                group->segments.emplace_back();
            // The innermost open part decides. Text directly under the ruby element counts as
            // base, and text inside any other tag is left out.
            const int32_t top = tags.empty() ? 0 : tags.back();
            if (top == kTagRt || top == kTagRtc)
                group->segments.back().annotation.push_back(piece);
            else if (top == 0 || top == kTagRb || top == kTagRbc)
                group->segments.back().base.push_back(piece);
        }
    }
    // Skips the end marker if there was one: found at 6, reading resumes at 7. Without one, i
    // equals the piece count and the minimum keeps the index from passing the end.
    source->pieceIndex = static_cast<int32_t>(std::min(i + 1, pieces.size()));
}

// Ruby pieces are emitted after pieceIndex has moved past the group, so their index has to be
// searched for. A piece not in the list yields the list's size.
int32_t PieceIndexOf(const ContentSource* source, const EKPiece* piece)
{
    const auto& pieces = *source->pieces;
    const auto found = std::find(pieces.begin(), pieces.end(), piece);
    return static_cast<int32_t>(found - pieces.begin());
}

// Sub-items of one piece list of a ruby segment.
void RubyRuns(ContentSource* source, RubyGroup* group, const std::vector<const EKPiece*>& list,
              std::vector<ostral::LayoutRun>& out, int32_t groupNumber, bool* fontSet, EKFontDescription* first)
{
    for (const EKPiece* piece : list) {
        const EKRunContent* content = RunContent(piece);
        if (!content || content->text.IsEmpty())
            continue;
        const char16_t* text = content->text.GetText();
        const int32_t length = content->text.GetLength();
        for (int32_t offset = 0; offset < length;) {
            const int32_t n = RunLength(text, length, offset, false);
            const int32_t charset = CharsetOf(text[offset]);
            int32_t fontId = 0;
            const EKFontDescription font =
                MapFontOf(source, piece->style, charset, PieceFontSize(source, piece->style), &fontId);
            // The layout run is given a pointer but no length, so each stretch needs its own
            // terminated copy. The group owns the copies, and they must not move while the runs
            // refer to them.
            group->texts.emplace_back(text + offset, static_cast<std::size_t>(n));
            ostral::LayoutRun run;
            run.text = group->texts.back().c_str();
            run.fontSource = font.source;
            run.fontName = font.name;
            run.fontSize = font.size;
            run.fontParam1 = font.style;
            run.fontParam2 = font.weight;
            out.push_back(run);
            if (!*fontSet) {
                *first = font;
                *fontSet = true;
            }
            // emitted carries over from the annotation call to the base call, so numbers continue
            // through the whole group.
            const int32_t number = groupNumber + group->emitted;
            if (ContentRun* record = NewRun(source)) {
                record->pieceIndex = PieceIndexOf(source, piece);
                record->charset = charset;
                record->fontId = fontId;
                record->fontSize = font.size;
                SetRunColor(record, piece->style);
                record->text = text;
                // The number that index 0 of the piece's text would have. With number 13 at offset
                // 2 it is 11, so character 13 leads back to index 2.
                record->firstCharacter = number - offset;
                record->length = n;
                record->start = number;
                AttachLink(Context(source).callback, record, content->link.get());
                MapCharacters(source, record, number, n);
            }
            // emitted counts within the group and itemCounter within the block; both must grow by
            // the same amount, or the next item's numbers would overlap these.
            group->emitted += n;
            source->itemCounter += n;
            offset += n;
        }
    }
}

bool EmitRubySegment(ContentSource* source, ostral::BlockContentItem* item)
{
    RubyGroup* group = source->ruby;
    // nextSegment advances before any allocation, so a segment that fails is not tried again.
    const RubySegment& segment = group->segments[group->nextSegment++];
    try {
        // The reference to base is still used after the annotation list is added, so runs must
        // keep its elements in place as it grows.
        std::vector<ostral::LayoutRun>& base = group->runs.emplace_back();
        std::vector<ostral::LayoutRun>& annotation = group->runs.emplace_back();
        bool fontSet = false;
        EKFontDescription first;
        const int32_t number = item->itemNumber;
        // The processor numbers the annotation's characters before the base's.
        bool annotationFont = false;
        // The annotation's font is discarded; the base font alone stands for the item and becomes
        // the default for later items.
        EKFontDescription unused;
        RubyRuns(source, group, segment.annotation, annotation, number, &annotationFont, &unused);
        RubyRuns(source, group, segment.base, base, number, &fontSet, &first);
        ostral::RubyRunLists& record = group->records.emplace_back();
        // The data pointers are taken once both lists are complete, because a further push_back
        // could move their storage.
        record.firstRuns = annotation.empty() ? nullptr : annotation.data();
        record.firstCount = static_cast<int32_t>(annotation.size());
        record.secondRuns = base.empty() ? nullptr : base.data();
        record.secondCount = static_cast<int32_t>(base.size());
        const int32_t align = group->align;
        record.firstSetting = align >= 1 && align <= 4 ? align : 0;
        record.secondSetting = 0;
        item->kind = ostral::kContentRubyGroup;
        item->runGroup = &record;
        if (!base.empty()) {
            source->lastFont = first;
            source->hasLastFont = true;
        }
        SetFont(item, fontSet && !base.empty() ? first : DefaultFont(source));
        // No style is passed, so the item gets alignment 0, no indent and a line height of 1.
        SetParagraphValues(source, item, nullptr, item->fontSize);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

// Emits an image or SVG as a box that takes up one character number.
void EmitBox(ContentSource* source, ostral::BlockContentItem* item, const EKPiece* piece)
{
    const EKLayoutContext& context = Context(source);
    const EKStyleRecord* style = piece->style;
    item->kind = ostral::kContentBox;
    item->boxPlacement = 2;
    item->baselineFree = 1;
    item->boxAlignment = AlignmentCode(style);
    if (style && style->box) {
        // A floating value of 7 or 8 overrides the text alignment with side 0 or 1.
        if (style->box->floating == 7)
            item->boxAlignment = 0;
        else if (style->box->floating == 8)
            item->boxAlignment = 1;
    }
    SetFont(item, DefaultFont(source));
    const double width = source->rect[2] - source->rect[0], height = source->rect[3] - source->rect[1];
    double margins[4] = {};
    if (style && style->margin) {
        // All four margins resolve against the block width, top and bottom included, as CSS does
        // for percentages. The order is left, right, top, bottom.
        margins[0] = ResolveLength(context, style, width, style->margin->left);
        margins[1] = ResolveLength(context, style, width, style->margin->right);
        margins[2] = ResolveLength(context, style, width, style->margin->top);
        margins[3] = ResolveLength(context, style, width, style->margin->bottom);
    }
    std::copy(margins, margins + 4, item->boxMargins);
    // The picture is sized to the room the margins leave: a width of 600 with margins 20 and 30
    // leaves 550.
    const int32_t availableWidth = WholePixels(width - margins[0] - margins[1]);
    const int32_t availableHeight = WholePixels(height - margins[2] - margins[3]);
    const EKRunContent* content = RunContent(piece);
    EKPixelSize size{1, 1};
    if (piece->kind == EK_PIECE_IMAGE)
        size = ImageSizeFromHost(context, context.callback, content ? content->image.get() : nullptr, style,
                                 availableWidth, availableHeight);
    else
        size = ResolveImageBox(context, dynamic_cast<const EKSvgContext*>(piece->payload.get()), style, availableWidth,
                               availableHeight);
    // Left and top were already copied from the block rectangle by FillContentItem; only the far
    // edges follow from the picture's size.
    item->boxRect[2] = item->boxRect[0] + size.width;
    item->boxRect[3] = item->boxRect[1] + size.height;
    if (ContentRun* run = NewRun(source)) {
        run->pieceIndex = source->pieceIndex;
        run->firstCharacter = item->itemNumber;
        run->start = item->itemNumber;
        if (content && content->image) {
            run->text = content->image->path.GetText();
            AttachLink(context.callback, run, content->link.get());
        }
        MapCharacters(source, run, item->itemNumber, 1);
    }
    source->itemCounter += 1;
}

// A text item of the current text piece, from the text offset on.
void EmitText(ContentSource* source, ostral::BlockContentItem* item, const EKPiece* piece)
{
    // The const is cast away because TransformText stores its result in the piece's content, where
    // the item's text pointer can refer to it.
    auto* content = const_cast<EKRunContent*>(RunContent(piece));
    const EKStyleRecord* style = piece->style;
    item->kind = ostral::kContentText;
    // Empty text gives an item of length 0 that uses up no character numbers and gets no run. The
    // zero offset lets FillContentItem go on to the next piece.
    if (!content || content->text.IsEmpty()) {
        item->text = nullptr;
        item->textLength = 0;
        SetFont(item, DefaultFont(source));
        SetParagraphValues(source, item, style, item->fontSize);
        source->textOffset = 0;
        return;
    }
    // Done at the start of a piece only; redoing it for a later stretch would release the copy
    // that earlier items point into.
    if (source->textOffset == 0)
        TransformText(source, content, style);
    const char16_t* own = content->text.GetText();
    const int32_t length = content->text.GetLength();
    const bool smallCaps = SmallCaps(style);
    const int32_t offset = source->textOffset;
    // Run limits come from the untransformed text, since the copy has lost the letter case that
    // small capitals depend on.
    const int32_t n = RunLength(own, length, offset, smallCaps);
    const int32_t charset = CharsetOf(own[offset]);
    const char16_t* text = content->transformed.empty() ? own : content->transformed.c_str();
    // Both reductions below can apply: a lower case letter under small capitals goes from 24 to
    // 20, and a flagged list item from 28.8 to 20.
    double size = PieceFontSize(source, style);
    if (smallCaps && IsLowerAscii(own[offset]))
        size /= 1.2;
    if (piece->kind == EK_PIECE_LIST_ITEM && (piece->flags & kFlagSmallItem))
        size /= 1.44;
    int32_t fontId = 0;
    EKFontDescription font = MapFontOf(source, style, charset, size, &fontId);
    double runSize = size;
    // The item keeps the full size and carries the reduced one separately, while the run records
    // the reduced size the characters are shown in.
    if (piece->flags & (EK_ELEMENT_SUP | EK_ELEMENT_SUB)) {
        font.superscript = (piece->flags & EK_ELEMENT_SUP) ? 1 : 0;
        font.subscript = (piece->flags & EK_ELEMENT_SUB) ? 1 : 0;
        font.scriptSize = size / 1.2;
        runSize = font.scriptSize;
    }
    SetFont(item, font);
    SetParagraphValues(source, item, style, size);
    item->text = text + offset;
    item->textLength = n;
    source->lastFont = font;
    source->hasLastFont = true;
    if (ContentRun* run = NewRun(source)) {
        run->pieceIndex = source->pieceIndex;
        run->charset = charset;
        run->fontId = fontId;
        run->fontSize = runSize;
        SetRunColor(run, style);
        run->text = text;
        // For "Hi" followed by two Chinese characters, starting at number 1, the second item has
        // number 3 and offset 2, so firstCharacter is 1 for both runs.
        run->firstCharacter = item->itemNumber - offset;
        run->length = n;
        run->start = item->itemNumber;
        AttachLink(Context(source).callback, run, content->link.get());
        MapCharacters(source, run, item->itemNumber, n);
    }
    source->itemCounter += n;
    // Zero means the piece is finished. With length 10, offset 6 and n 4 the end is reached; with
    // n 2 the next call resumes at 8.
    source->textOffset = offset + n >= length ? 0 : offset + n;
}

// Starting values for each item, laid over the library's own initialization, so that fields a
// given kind doesn't set hold known values rather than those of an earlier item.
ostral::BlockContentItem MakeTemplate()
{
    ostral::BlockContentItem item;
    ostral::InitBlockContentItem(&item);
    item.boxAlignment = 0;
    item.text = nullptr;
    item.textLength = -1;
    item.fontParam1 = 1;
    item.fontParam2 = 1;
    item.lineHeight = 1.0;
    item.lineSpacing = 1.0;
    item.boxPlacement = 1;
    item.baselineFree = 0;
    item.baselineRatio = 1000;
    item.rotateWithLine = 1;
    return item;
}

}  // namespace

// Clears the reading state and the records together, because characterMap and ruby point into the
// containers emptied here. Character numbers restart at 1. The processor pointer stays, as it is
// set once when the source is created.
void ContentSource::Reset()
{
    pieces = nullptr;
    floatArea = nullptr;
    ruby = nullptr;
    rubyGroups.clear();
    pieceIndex = 0;
    textOffset = 0;
    hasLastFont = false;
    characterMap.clear();
    runs.clear();
    itemCounter = 1;
}

CEKOstralManager::~CEKOstralManager()
{
    CJOVBookCallBack* callback = m_processor ? m_processor->Context().callback : nullptr;
    // Processors are destroyed while their sources still exist, since each was created with its
    // source as user data. The entries themselves are released afterwards with the map.
    for (auto& [id, entry] : m_entries) {
        entry->source->Reset();
        if (callback)
            callback->DestroyHTMLBlockProcessor(entry->processor);
        else
            ::DestroyHTMLBlockProcessor(entry->processor);
    }
}

// Creates a processor with its own source and returns null if any step fails. The map owns the
// entry; the caller only borrows the pointer.
ProcessorEntry* CEKOstralManager::AcquireProcessor()
{
    CJOVBookCallBack* callback = m_processor->Context().callback;
    if (!callback)
        return nullptr;
    auto entry = std::unique_ptr<ProcessorEntry>(new (std::nothrow) ProcessorEntry);
    if (!entry)
        return nullptr;
    entry->source.reset(new (std::nothrow) ContentSource);
    if (!entry->source)
        return nullptr;
    entry->source->processor = m_processor;
    // The processor keeps the source's address for its callbacks, so the source is allocated on
    // its own and doesn't move when the entry changes owner.
    entry->processor = callback->CreateHTMLBlockProcessor(0, 0, 0, 0, entry->source.get(), FillContentItem);
    if (!entry->processor)
        return nullptr;
    // The count rises only after the entry is stored, so a failed attempt uses up no id.
    entry->id = m_count + 1;
    ProcessorEntry* result = entry.get();
    try {
        m_entries.emplace(entry->id, std::move(entry));
    } catch (const std::bad_alloc&) {
        callback->DestroyHTMLBlockProcessor(result->processor);
        return nullptr;
    }
    ++m_count;
    return result;
}

// Call this before the processor starts asking for items. The piece list is not copied and must
// outlive the block. Reset comes first because it would otherwise clear the pointers set after it.
void BeginBlock(ContentSource* source, const std::vector<const EKPiece*>* pieces, uint8_t attempt, FloatArea* area,
                double x0, double y0, double x1, double y1)
{
    source->Reset();
    source->pieces = pieces;
    source->attempt = attempt;
    source->floatArea = area;
    source->rect[0] = x0;
    source->rect[1] = y0;
    source->rect[2] = x1;
    source->rect[3] = y1;
}

bool FillContentItem(void* user, ostral::BlockContentItem* item)
{
    static const ostral::BlockContentItem kTemplate = MakeTemplate();
    if (!item)
        return false;
    *item = kTemplate;
    auto* source = static_cast<ContentSource*>(user);
    if (!source || !source->pieces)
        return false;
    const std::vector<const EKPiece*>& pieces = *source->pieces;
    // A float area keeps its place free with an empty box, once per block.
    if (const FloatArea* area = source->floatArea) {
        // Cleared before the size check, so an area under one unit in either direction is dropped
        // instead of being tested on each call.
        source->floatArea = nullptr;
        if (area->width >= 1 && area->height >= 1) {
            item->itemNumber = source->itemCounter;
            item->kind = ostral::kContentBox;
            item->boxPlacement = ostral::kBoxFloats;
            item->baselineFree = 1;
            item->boxAlignment = area->rightSide ? 1 : 0;
            SetFont(item, DefaultFont(source));
            // This box starts at 0,0 rather than at the block's corner. It takes one number but no
            // run, so the following text begins at 2.
            item->boxRect[0] = item->boxRect[1] = 0;
            item->boxRect[2] = area->width;
            item->boxRect[3] = area->height;
            std::fill(item->boxMargins, item->boxMargins + 4, 0.0);
            source->itemCounter += 1;
            return true;
        }
    }
    for (;;) {
        // A group whose segments are used up, or that never had any, is let go here before the
        // next piece is considered.
        if (source->ruby && source->ruby->nextSegment >= source->ruby->segments.size())
            source->ruby = nullptr;
        // A waiting ruby group still has to be emitted even though pieceIndex may already be at
        // the end, so the list's end counts only without one.
        if (!source->ruby && static_cast<std::size_t>(source->pieceIndex) >= pieces.size())
            return false;
        if (!source->ruby && pieces[static_cast<std::size_t>(source->pieceIndex)]->kind == EK_PIECE_RUBY) {
            BuildRubyGroup(source);
            // Goes round again because the new group may be empty, or may not have been created at
            // all.
            continue;
        }
        break;
    }
    // Set before emitting: the functions below take their numbers from the item while advancing
    // itemCounter for the next one.
    item->itemNumber = source->itemCounter;
    std::copy(source->rect, source->rect + 4, item->boxRect);
    if (source->ruby) {
        EmitRubySegment(source, item);
        // pieceIndex is left alone, as BuildRubyGroup has already moved it past the whole group.
        return true;
    }
    const EKPiece* piece = pieces[static_cast<std::size_t>(source->pieceIndex)];
    switch (piece->kind) {
    case EK_PIECE_IMAGE:
    case EK_PIECE_SVG:
        EmitBox(source, item, piece);
        source->textOffset = 0;
        break;
    case EK_PIECE_BREAK:
        item->kind = ostral::kContentText;
        item->text = kLineBreak;
        item->textLength = 2;
        SetFont(item, DefaultFont(source));
        SetParagraphValues(source, item, piece->style, item->fontSize);
        if (ContentRun* run = NewRun(source)) {
            run->pieceIndex = source->pieceIndex;
            run->text = kLineBreak;
            run->firstCharacter = item->itemNumber;
            run->start = item->itemNumber;
            run->length = 2;
            MapCharacters(source, run, item->itemNumber, 2);
        }
        // The break is two characters long and takes two numbers: at 7 it covers 7 and 8, and the
        // next item starts at 9.
        source->itemCounter += 2;
        source->textOffset = 0;
        break;
    case EK_PIECE_TEXT:
    case EK_PIECE_LIST_ITEM:
        EmitText(source, item, piece);
        break;
    default:
        // Remaining kinds, such as stray ruby markers, give an empty text item and use no
        // character number.
        item->kind = ostral::kContentText;
        item->text = nullptr;
        item->textLength = 0;
        SetFont(item, DefaultFont(source));
        source->textOffset = 0;
        break;
    }
    // A text piece with characters left keeps its index, so the next call continues in the same
    // piece.
    if (source->textOffset == 0)
        ++source->pieceIndex;
    return true;
}
