// The SVG tag actions: the drawing of an svg element, its shapes and images.
#include "page/PageParser.h"
#include "page/SvgContent.h"
#include "page/TagActions.h"
#include "style/CssValues.h"
#include "text/TextCompare.h"

#include "base/RectList.h"

#include <cstring>
#include <new>

namespace {

// These codes index the value arrays that CollectByCode fills, so an array must be longer than the
// highest code read from it. kSvgAspect is 26, hence the 27 slots in the callers.
enum SvgElementCode : int32_t {
    kSvgWidth = 6, kSvgHeight = 7, kSvgX = 17, kSvgY = 18, kSvgViewBox = 19, kSvgBackground = 20,
    kSvgHref = 22, kSvgAspect = 26,
};
enum SvgShapeValue : int { kShapeFill = 16, kShapeStroke = 17, kShapeCodes = 18 };

// The last value of each attribute code of `list` below `size`.
template <std::size_t size>
void CollectByCode(const char16_t** attributes, int list, const char16_t* (&values)[size])
{
    // Attributes alternate name and value and end at a null name, so the step is two. Unknown
    // names and codes past the array are skipped, and a slot whose attribute is absent keeps the
    // null it was initialised with.
    for (const char16_t** a = attributes; a && a[0]; a += 2) {
        const std::optional<int32_t> code = LookupAttributeWord(list, a[0]);
        if (code && *code >= 0 && static_cast<std::size_t>(*code) < size)
            values[*code] = a[1];
    }
}

// Reads exactly three characters, so the caller must have checked the length first. The match is
// case-sensitive and any other word gives 0.
int32_t AlignCode(const char16_t* three)
{
    if (std::char_traits<char16_t>::compare(three, u"Min", 3) == 0)
        return 1;
    if (std::char_traits<char16_t>::compare(three, u"Mid", 3) == 0)
        return 2;
    if (std::char_traits<char16_t>::compare(three, u"Max", 3) == 0)
        return 3;
    return 0;
}

// preserveAspectRatio into the viewBox: "xMidYMid slice" gives 2, 2, 1; anything else 0, 0, 0.
void ReadAspect(const char16_t* value, EKSvgViewBox& box)
{
    box.alignX = box.alignY = box.slice = 0;
    const std::u16string text(value);
    const std::size_t space = text.rfind(u' ');
    // The alignment word must have at least 8 characters because AlignCode reads indexes 5 to 7.
    // In "xMidYMid slice" the last space is at index 8, so wordLength is 8 and passes; a lone
    // "none" fails and leaves the zeros set above.
    const std::size_t wordLength = space == std::u16string::npos ? text.size() : space;
    if (text.size() < 5 || text[0] != u'x' || text[4] != u'Y' || wordLength <= 7)
        return;
    box.alignX = AlignCode(text.data() + 1);
    box.alignY = AlignCode(text.data() + 5);
    if (space != std::u16string::npos && text.compare(space + 1, std::u16string::npos, u"slice") == 0)
        box.slice = 1;
}

// Writes the five slots in the order kind, alpha, red, green, blue. When the text is no colour the
// array is left untouched, so the defaults set by MakeSvgShape survive.
void ReadColour(const char16_t* value, int32_t colour[5], bool* isColour)
{
    EKColor parsed;
    *isColour = ParseColour(TextRange(value), Vocabulary(), parsed);
    if (*isColour) {
        colour[0] = parsed.kind;
        colour[1] = parsed.alpha;
        colour[2] = parsed.red;
        colour[3] = parsed.green;
        colour[4] = parsed.blue;
    }
}

void ReadSize(const char16_t* const values[], EKLength& width, EKLength& height)
{
    if (values[kSvgWidth])
        width = ReadAttributeLength(values[kSvgWidth]);
    if (values[kSvgHeight])
        height = ReadAttributeLength(values[kSvgHeight]);
}

}  // namespace

void CEKSVGBlockTagAction::OnStart(CJOVBookPageParser* parser, const char16_t** attributes)
{
    // Text collected before the drawing is flushed first, ahead of any change to the SVG context.
    parser->FlushRun(false, false, false);
    EKSvgContext* svg = parser->Svg(true);
    if (!svg)
        return;
    const char16_t* values[27] = {};
    CollectByCode(attributes, EK_ATTR_SVG_ELEMENT, values);
    ReadSize(values, svg->width, svg->height);
    if (values[kSvgX])
        svg->x = ReadSvgNumber(values[kSvgX]);
    if (values[kSvgY])
        svg->y = ReadSvgNumber(values[kSvgY]);
    double rect[4];
    if (values[kSvgViewBox] && ParseRectList(values[kSvgViewBox], rect)) {
        if (!svg->viewBox)
            svg->viewBox.reset(new (std::nothrow) EKSvgViewBox);
        if (svg->viewBox) {
            svg->viewBox->left = rect[0];
            svg->viewBox->top = rect[1];
            svg->viewBox->right = rect[2];
            svg->viewBox->bottom = rect[3];
        }
    }
    // The alignment is stored inside the viewBox, so this must follow the block that creates it;
    // without a viewBox the attribute is ignored.
    if (values[kSvgAspect] && svg->viewBox)
        ReadAspect(values[kSvgAspect], *svg->viewBox);
    // The value is one leading word followed by a rectangle. For "#fff 0 0 100 50" the loops skip
    // the word and pass " 0 0 100 50" on; the word itself is not used.
    if (const char16_t* background = values[kSvgBackground]) {
        const char16_t* rest = background;
        while (*rest == u' ')
            ++rest;
        while (*rest && *rest != u' ')
            ++rest;
        if (ParseRectList(rest, rect)) {
            svg->backgroundBox.reset(new (std::nothrow) std::array<double, 4>);
            if (svg->backgroundBox)
                std::copy(rect, rect + 4, svg->backgroundBox->begin());
        }
    }
}

void CEKSVGBlockTagAction::OnEnd(CJOVBookPageParser* parser)
{
    parser->FlushRun(true, false, false);
}

void CEKSVGTagAction::OnStart(CJOVBookPageParser* parser, const char16_t** attributes)
{
    EKSvgContext* svg = parser->Svg(false);
    if (!svg)
        return;
    const char16_t* values[kShapeCodes + 6] = {};
    CollectByCode(attributes, EK_ATTR_SVG_SHAPE, values);
    // m_tagId selects the geometry, and an empty optional means a required attribute is missing or
    // the tag is no known shape; no shape is added then.
    const std::optional<std::vector<EKPathPoint>> points = SvgShapePoints(m_tagId, values);
    if (!points)
        return;
    // A shape with an infinite or undefined coordinate is dropped.
    EKPathShape* shape = MakeSvgShape(*points);
    if (!shape)
        return;
    // The shape starts out filled, so an unreadable fill value keeps the default colour and only
    // "none" switches filling off.
    if (const char16_t* fill = values[kShapeFill]; fill && *fill) {
        bool isColour = false;
        ReadColour(fill, shape->fillColor, &isColour);
        if (!isColour && SameTextNoCase(fill, u"none"))
            shape->fill = 0;
    }
    // Stroking starts switched off, so only a value that parses as a colour turns it on; "none"
    // needs no case of its own.
    if (const char16_t* stroke = values[kShapeStroke]; stroke && *stroke) {
        bool isColour = false;
        ReadColour(stroke, shape->strokeColor, &isColour);
        if (isColour)
            shape->stroke = 1;
    }
    try {
        // The context owns the raw pointer once it is in the list and frees it in its destructor.
        // If the list cannot grow, the shape is still ours and must be freed here.
        svg->shapes.push_back(shape);
    } catch (const std::bad_alloc&) {
        DeleteSvgShape(shape);
    }
}

void CEKSVGImageTagAction::OnStart(CJOVBookPageParser* parser, const char16_t** attributes)
{
    EKSvgContext* svg = parser->Svg(false);
    if (!svg)
        return;
    // An image with no href or an empty one is still added, with a null item and id 0.
    auto image = std::make_unique<EKSvgImage>();
    const char16_t* values[27] = {};
    CollectByCode(attributes, EK_ATTR_SVG_ELEMENT, values);
    ReadSize(values, image->width, image->height);
    if (const char16_t* href = values[kSvgHref]; href && *href) {
        image->path = parser->ResolveHref(CWideString(href));
        const auto [item, id] = parser->RegisterImage(image->path);
        image->item = item;
        image->imageId = id;
    }
    svg->images.push_back(std::move(image));
}
