/*
 * Collects what boxes and inline spans draw, grouped by layer, border key and page, and turns the
 * collected segments into path points. Boxes enter through EmitBoxDecorations;
 * EmitInlineDecoration takes bits laid out as DecorationFlags returns them, files text lines
 * itself and passes borders and background on to EmitBoxDecorations. Both add to a DecorationMaps
 * that the caller owns and that grows until Clear. BorderSideStyle and AppendSegmentPath read the
 * result back: one gives a key's line code and width, the other the outline of a segment.
 * MarkerText stands apart and touches none of this state.
 */
#include "layout/Decorations.h"

#include "style/Lengths.h"
#include "style/StyleRecord.h"

#include <algorithm>
#include <new>

namespace {

// A side is drawn only when its style is above this value, so styles 0, 1 and 2 file nothing.
constexpr int32_t kBorderHidden = 2;
constexpr int32_t kColourTransparent = 3;

bool DrawnSide(const EKBorderSide& side)
{
    return side.style > kBorderHidden;
}

}  // namespace

void DecorationMaps::Clear()
{
    for (BorderMap& map : borders)
        map.clear();
    for (BackgroundMap& map : backgrounds)
        map.clear();
}

void EmitBoxDecorations(DecorationMaps* maps, const DecorationBox& box, const DecorationPage& page,
                        const EKStyleRecord* style, int32_t layer)
{
    if (!maps || !style || box.firstPage < 1 || box.lastPage < 1)
        return;
    const int32_t which = layer == 1 ? 1 : 0;
    BorderMap& borders = maps->borders[which];
    // Sides in the order left, top, right, bottom; null when not drawn.
    std::map<int32_t, std::vector<BorderSegment>>* lists[4] = {};
    // Map nodes keep their address while other keys are added, so the pointers in lists stay
    // valid, and sides whose keys compare equal get the same pointer. When memory runs out, filing
    // stops quietly and what was filed before stays.
    try {
        if (const EKBorderGroup* group = style->border) {
            const EKBorderSide* all[4] = {&group->left, &group->top, &group->right, &group->bottom};
            for (int k = 0; k < 4; ++k)
                if (DrawnSide(*all[k]))
                    lists[k] = &borders[*all[k]];
        }
        // Either arm yields a temporary, whose life the reference extends to the end of the try
        // block.
        const EKColor& colour = style->background ? style->background->color : EKColor{};
        const bool background = style->background && colour.kind != 0 && colour.kind != kColourTransparent;
        for (int32_t j = box.firstPage; j <= box.lastPage && j >= box.firstPage; ++j) {
            const double top = j == box.firstPage ? box.top : page.topMargin;
            const double bottom = j == box.lastPage ? box.bottom : page.topMargin + page.contentHeight;
            // Left and right run down each page, top belongs to the first page and bottom to the
            // last. With four equal sides on pages 3 to 5, page 3 gets one segment with left, top
            // and right, page 4 one with left and right, page 5 one with left, right and bottom.
            const bool drawn[4] = {true, j == box.firstPage, true, j == box.lastPage};
            std::size_t segment[4] = {};
            for (int k = 0; k < 4; ++k) {
                if (!lists[k] || !drawn[k])
                    continue;
                std::vector<BorderSegment>& list = (*lists[k])[j];
                // Sides under one key share a segment per page, which lets AppendSegmentPath join
                // them at the corners. The earlier side must be drawn on this page too, or its
                // segment index would still be the unset 0.
                int shared = -1;
                for (int m = 0; m < k && shared < 0; ++m)
                    if (lists[m] == lists[k] && drawn[m])
                        shared = m;
                if (shared >= 0) {
                    segment[k] = segment[shared];
                } else {
                    list.push_back(BorderSegment{box.x0, top, box.x1, bottom});
                    segment[k] = list.size() - 1;
                }
                BorderSegment& s = list[segment[k]];
                uint8_t* edges[4] = {&s.left, &s.top, &s.right, &s.bottom};
                *edges[k] = 1;
            }
            if (background)
                maps->backgrounds[which][j].push_back(BackgroundRect{box.x0, top, box.x1, bottom, colour});
        }
    } catch (const std::bad_alloc&) {
    }
}

BorderLine BorderSideStyle(const EKLayoutContext& context, const EKBorderSide& side)
{
    BorderLine line;
    switch (side.style) {
    case 3:
        line.code = 2;
        break;
    case 4:
        line.code = 3;
        break;
    case 6:
        line.code = 4;
        break;
    case 5:
    case 7:
    case 8:
    case 9:
    case 10:
        line.code = 1;
        break;
    default:
        break;
    }
    // The width is worked out even when the style gave code 0, so a width alone does not mean that
    // a line is drawn.
    switch (side.widthWord) {
    case 1:
        line.width = ResolveLength(context, nullptr, 1, side.width);
        break;
    case 2:
        line.width = 1;
        break;
    case 3:
        line.width = 1.5;
        break;
    case 4:
        line.width = 2;
        break;
    default:
        break;
    }
    return line;
}

// Slots 1 and 2 take the digits or symbol and slot 3 the full stop. A number outside its type's
// range, or an unknown type, leaves five spaces, so the length never changes.
std::u16string MarkerText(int32_t n, int32_t type)
{
    std::u16string text(5, u' ');
    const auto numbered = [&](int32_t limit, char16_t first) {
        if (n < 1 || n > limit)
            return;
        text[2] = static_cast<char16_t>(first + n - 1);
        text[3] = u'.';
    };
    switch (type) {
    case 2:
        text[2] = u'\u2022';
        break;
    case 3:
        text[2] = u'\u25E6';
        break;
    case 4:
        text[2] = u'\u25AA';
        break;
    case 5:
    case 6:
        if (n >= 1 && n <= 99) {
            // Item 7 reads "7." under type 5 and "07." under type 6; item 42 reads "42." under
            // both.
            text[1] = n >= 10 ? static_cast<char16_t>(u'0' + n / 10) : type == 6 ? u'0' : u' ';
            text[2] = static_cast<char16_t>(u'0' + n % 10);
            text[3] = u'.';
        }
        break;
    case 7:
        numbered(10, u'\u2170');
        break;
    case 8:
        numbered(12, u'\u2160');
        break;
    case 9:
        numbered(26, u'\u03B1');
        break;
    case 10:
        numbered(26, u'a');
        break;
    case 11:
        numbered(26, u'A');
        break;
    default:
        break;
    }
    return text;
}

void AppendSegmentPath(std::vector<EKPathPoint>* points, const BorderSegment& segment, double p, double mm)
{
    const bool drawn[4] = {segment.left != 0, segment.top != 0, segment.right != 0, segment.bottom != 0};
    const double x0 = segment.x0 + p, y0 = segment.y0 + p, x1 = segment.x1 - p, y1 = segment.y1 - p;
    // Start and end of each side, clockwise: left, top, right, bottom.
    const double ends[4][4] = {{x0, y1, x0, y0}, {x0, y0, x1, y0}, {x1, y0, x1, y1}, {x1, y1, x0, y1}};
    // Tries each side as the start and counts the changes between drawn and undrawn along the
    // walk; the first lowest count wins. With only top undrawn, starting at left gives 2 changes
    // and starting at top gives 1, so right, bottom and left become one figure.
    int start = 0, fewest = 4;
    for (int s = 0; s < 4; ++s) {
        int changes = 0;
        for (int i = 0; i < 3; ++i)
            changes += drawn[(s + i) % 4] != drawn[(s + i + 1) % 4];
        if (changes < fewest) {
            fewest = changes;
            start = s;
        }
    }
    const auto add = [&](int32_t op, double x, double y) { points->push_back(EKPathPoint{op, x * mm, y * mm}); };
    bool open = false;
    for (int i = 0; i < 4; ++i) {
        const int side = (start + i) % 4;
        if (drawn[side]) {
            if (!open)
                add(EK_PATH_MOVE, ends[side][0], ends[side][1]);
            add(EK_PATH_LINE, ends[side][2], ends[side][3]);
            open = true;
        } else if (open) {
            points->push_back(EKPathPoint{EK_PATH_CLOSE, 0, 0});
            open = false;
        }
    }
    // A count of 0 with a figure still open means all four edges are drawn. The x here is a flag,
    // so the point bypasses add and its scaling.
    if (open)
        points->push_back(EKPathPoint{EK_PATH_CLOSE, fewest == 0 ? 1.0 : 0.0, 0});
    if (segment.lineThrough) {
        const double middle = (segment.y0 + segment.y1) / 2 + p;
        add(EK_PATH_MOVE, x0, middle);
        add(EK_PATH_LINE, x1, middle);
        points->push_back(EKPathPoint{EK_PATH_CLOSE, 0, 0});
    }
}

int32_t DecorationFlags(const EKStyleRecord* style)
{
    if (!style)
        return 0;
    int32_t bits = 0;
    if (style->background && style->background->color.kind == 2)
        bits |= 1;
    if (const EKBorderGroup* b = style->border)
        for (const EKBorderSide* side : {&b->left, &b->top, &b->right, &b->bottom})
            if (side->style != 0 && side->style != 1)
                bits |= 2;
    constexpr int32_t kUnderline = 1, kOverline = 4, kLineThrough = 8, kNone = 16;
    // The none bit overrides the line bits: a decoration of 17 sets nothing.
    if (style->text && (style->text->decoration & (kUnderline | kOverline | kLineThrough)) &&
        !(style->text->decoration & kNone))
        bits |= 4;
    return bits;
}

void EmitInlineDecoration(DecorationMaps* maps, const EKLayoutContext& context, const EKStyleRecord* style,
                          int32_t bits, const double rect[4], int32_t page, double referenceWidth)
{
    if (!maps || !style || page < 1)
        return;
    if ((bits & 4) && style->text) {
        EKBorderSide key;
        key.widthWord = 2;
        key.style = 5;
        if (style->font)
            key.color = style->font->color;
        const int32_t d = style->text->decoration;
        BorderSegment segment{rect[0], rect[1], rect[2], rect[3]};
        segment.top = (d & 4) ? 1 : 0;
        segment.bottom = (d & 1) ? 1 : 0;
        segment.lineThrough = (d & 8) ? 1 : 0;
        try {
            maps->borders[1][key][page].push_back(segment);
        } catch (const std::bad_alloc&) {
        }
    }
    if (!(bits & 3))
        return;
    double x0 = rect[0], y0 = rect[1], x1 = rect[2], y1 = rect[3];
    // Only negative paddings count: with -4 on the left and right, a span from 100 to 200 becomes
    // 96 to 204, while positive ones change nothing.
    if (const EKBoxEdges* p = style->padding) {
        x0 += std::min(ResolveLength(context, style, referenceWidth, p->left), 0.0);
        y0 += std::min(ResolveLength(context, style, referenceWidth, p->top), 0.0);
        x1 -= std::min(ResolveLength(context, style, referenceWidth, p->right), 0.0);
        y1 -= std::min(ResolveLength(context, style, referenceWidth, p->bottom), 0.0);
    }
    // First and last page are the same, so the empty DecorationPage is never read.
    EmitBoxDecorations(maps, DecorationBox{x0, x1, page, page, y0, y1}, DecorationPage{}, style, 1);
}
