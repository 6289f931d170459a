/*
 * Turns SVG attribute text into point lists and wraps those lists in shapes for the host.
 * SvgShapePoints picks the geometry by tag, reading plain numbers with ReadSvgNumber, point pairs
 * with ReadSvgPoints and path data with ReadSvgPathData, which feeds each command to PathState.
 * The resulting list goes to MakeSvgShape, which copies it into an array the shape owns, and
 * DeleteSvgShape must release that pair. An operation that needs more than one point puts the rest
 * in following EK_PATH_NONE entries, so entries must stay in order.
 */
#include "page/SvgContent.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace {

enum SvgShapeTag : int32_t { kRect = 93, kCircle = 94, kEllipse = 95, kLine = 96, kPolyline = 97, kPolygon = 98, kPath = 99 };
enum SvgShapeCode : int { kX = 1, kY, kWidth, kHeight, kRx, kRy, kCx, kCy, kR, kX1, kY1, kX2, kY2, kPoints, kD };

// Reads the number at the start of the range and ignores what follows it: "12px" gives 12, and
// text without a number gives 0. Characters outside ASCII become '?', which ends the number.
double NumberOf(const char16_t* begin, const char16_t* end)
{
    std::string ascii;
    for (const char16_t* p = begin; p < end; ++p)
        ascii.push_back(*p < 0x80 ? static_cast<char>(*p) : '?');
    // std::from_chars accepts neither leading white space nor a plus sign, so both are consumed by
    // hand and the sign is applied at the end.
    std::size_t at = 0;
    while (at < ascii.size() && (ascii[at] == ' ' || (ascii[at] >= '\t' && ascii[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < ascii.size() && (ascii[at] == '+' || ascii[at] == '-')) {
        negative = ascii[at] == '-';
        ++at;
    }
    double value = 0;
    const auto [ptr, error] = std::from_chars(ascii.data() + at, ascii.data() + ascii.size(), value);
    (void)ptr;
    if (error == std::errc::result_out_of_range) {
        // Too large or too small: infinite like the C library's reading of 1e999 (a
        // shape holding it is dropped), or 0 for an underflow.
        std::size_t e = ascii.find_first_of("eE", at);
        const bool large = e != std::string::npos && e + 1 < ascii.size() && ascii[e + 1] != '-';
        value = large ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        value = 0;
    }
    return negative ? -value : value;
}

bool IsPathDigit(char16_t c)
{
    return c >= u'0' && c <= u'9';
}

// Carries the pen position (curX, curY) and the last control point (ctrlX, ctrlY) from one path
// command to the next. Relative commands need the first, smooth curves need both.
struct PathState {
    std::vector<EKPathPoint> points;
    double curX = 0, curY = 0, ctrlX = 0, ctrlY = 0;

    void Add(int32_t op, double x, double y) { points.push_back({op, x, y}); }

    void Command(char16_t letter, const std::vector<double>& n)
    {
        const bool relative = letter >= u'a' && letter <= u'z';
        const char16_t c = relative ? static_cast<char16_t>(letter - 32) : letter;
        // Runs a step for each complete group of `count` numbers and drops an incomplete tail. The
        // offset is taken anew per group because each step moves the pen: "l5 5 5 5" from (10,10)
        // draws to (15,15) and then (20,20).
        const auto per = [&](std::size_t count, auto step) {
            for (std::size_t i = 0; count > 0 && i + count <= n.size(); i += count) {
                const double dx = relative ? curX : 0, dy = relative ? curY : 0;
                step(&n[i], dx, dy);
            }
        };
        switch (c) {
        case u'M':
        case u'L':
            per(2, [&](const double* v, double dx, double dy) {
                // Straight moves put the control point on the pen, so a smooth curve that follows
                // reflects to the pen position itself.
                curX = ctrlX = v[0] + dx;
                curY = ctrlY = v[1] + dy;
                Add(c == u'M' ? EK_PATH_MOVE : EK_PATH_LINE, curX, curY);
            });
            break;
        case u'H':
            per(1, [&](const double* v, double dx, double) {
                curX = ctrlX = v[0] + dx;
                ctrlY = curY;
                Add(EK_PATH_LINE, curX, curY);
            });
            break;
        case u'V':
            per(1, [&](const double* v, double, double dy) {
                curY = ctrlY = v[0] + dy;
                ctrlX = curX;
                Add(EK_PATH_LINE, curX, curY);
            });
            break;
        case u'C':
            per(6, [&](const double* v, double dx, double dy) {
                Add(EK_PATH_CUBIC, v[0] + dx, v[1] + dy);
                Add(EK_PATH_NONE, v[2] + dx, v[3] + dy);
                Add(EK_PATH_NONE, v[4] + dx, v[5] + dy);
                ctrlX = v[2] + dx, ctrlY = v[3] + dy;
                curX = v[4] + dx, curY = v[5] + dy;
            });
            break;
        case u'S':
            per(4, [&](const double* v, double dx, double dy) {
                // The first control point is the previous one mirrored through the pen: with the
                // pen at (10,10) and the old control at (8,6) it is (12,14). It must be computed
                // before the lines below overwrite both.
                Add(EK_PATH_CUBIC, 2 * curX - ctrlX, 2 * curY - ctrlY);
                Add(EK_PATH_NONE, v[0] + dx, v[1] + dy);
                Add(EK_PATH_NONE, v[2] + dx, v[3] + dy);
                ctrlX = v[0] + dx, ctrlY = v[1] + dy;
                curX = v[2] + dx, curY = v[3] + dy;
            });
            break;
        case u'Q':
            per(4, [&](const double* v, double dx, double dy) {
                Add(EK_PATH_QUADRATIC, v[0] + dx, v[1] + dy);
                Add(EK_PATH_NONE, v[2] + dx, v[3] + dy);
                ctrlX = v[0] + dx, ctrlY = v[1] + dy;
                curX = v[2] + dx, curY = v[3] + dy;
            });
            break;
        case u'T':
            per(2, [&](const double* v, double dx, double dy) {
                // The mirrored point is stored as the new control point, so a run of T groups
                // keeps reflecting from its predecessor. The pen may only move afterwards.
                ctrlX = 2 * curX - ctrlX, ctrlY = 2 * curY - ctrlY;
                Add(EK_PATH_QUADRATIC, ctrlX, ctrlY);
                curX = v[0] + dx, curY = v[1] + dy;
                Add(EK_PATH_NONE, curX, curY);
            });
            break;
        case u'Z':
            Add(EK_PATH_CLOSE, 0, 0);
            curX = curY = ctrlX = ctrlY = 0;
            break;
        default:
            break;  // arcs and other letters write nothing
        }
    }
};

bool Present(const char16_t* value)
{
    return value != nullptr;
}

}  // namespace

double ReadSvgNumber(const char16_t* text)
{
    if (!text)
        return 0;
    const char16_t* end = text;
    while (*end)
        ++end;
    return NumberOf(text, end);
}

EKSvgContext::~EKSvgContext()
{
    for (EKPathShape* shape : shapes)
        DeleteSvgShape(shape);
}

// A single infinite or undefined coordinate rejects the whole shape. Colour slot 1 is alpha, in
// the order ReadColour writes. The caller owns the result and must free it with DeleteSvgShape or
// hand it to an EKSvgContext.
EKPathShape* MakeSvgShape(const std::vector<EKPathPoint>& points)
{
    for (const EKPathPoint& point : points)
        if (!std::isfinite(point.x) || !std::isfinite(point.y))
            return nullptr;
    auto* shape = new EKPathShape{};
    shape->strokeColor[1] = 255;
    shape->fill = 1;
    shape->fillColor[0] = 2;
    shape->fillColor[1] = 255;
    shape->fillRule = 1;
    shape->pointCount = static_cast<int32_t>(points.size());
    shape->points = new (std::nothrow) EKPathPoint[points.size()];
    if (!shape->points) {
        delete shape;
        return nullptr;
    }
    std::copy(points.begin(), points.end(), shape->points);
    return shape;
}

void DeleteSvgShape(EKPathShape* shape)
{
    if (!shape)
        return;
    delete[] shape->points;
    delete shape;
}

// Reads pairs joined by a comma and separated by spaces: "10,20 30,40" stores 10 at the comma,
// then closes (10,20) at the space and (30,40) at the terminator. The `number` flag keeps repeated
// spaces from adding pairs.
std::vector<std::array<double, 2>> ReadSvgPoints(const char16_t* value)
{
    std::vector<std::array<double, 2>> pairs;
    if (!value)
        return pairs;
    const char16_t* start = value;
    bool number = false;
    double x = 0;
    for (const char16_t* p = value;; ++p) {
        const char16_t c = *p;
        if (c == u',') {
            if (number)
                x = NumberOf(start, p);
            number = false;
            start = p + 1;
        } else if (c == u' ' || c == 0) {
            if (number)
                pairs.push_back({x, NumberOf(start, p)});
            x = 0;
            number = false;
            start = p + 1;
            if (c == 0)
                break;
        } else if (IsPathDigit(c)) {
            number = true;
        }
    }
    return pairs;
}

// A command runs only when the next letter or the terminator arrives, since its numbers are
// complete only then. In "M10-5L20,30" the minus ends 10 and starts -5, the L runs M with {10,-5},
// and the terminator runs L with {20,30}. Numbers before the first letter are discarded.
std::vector<EKPathPoint> ReadSvgPathData(const char16_t* value)
{
    PathState state;
    if (!value)
        return state.points;
    std::vector<double> numbers;
    std::u16string text;
    bool digits = false;
    char16_t command = 0;
    const auto endNumber = [&] {
        // Text without a digit, such as a lone minus, is dropped instead of counting as 0, which
        // would shift the later coordinates.
        if (digits)
            numbers.push_back(NumberOf(text.data(), text.data() + text.size()));
        text.clear();
        digits = false;
    };
    for (const char16_t* p = value;; ++p) {
        const char16_t c = *p;
        if (c == 0 || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')) {
            endNumber();
            if (command)
                state.Command(command, numbers);
            numbers.clear();
            if (c == 0)
                break;
            command = c;
        } else if (c == u' ' || c == u',') {
            endNumber();
        } else if (c == u'-') {
            endNumber();
            text.push_back(c);
        } else {
            digits = digits || IsPathDigit(c);
            text.push_back(c);
        }
    }
    return state.points;
}

std::optional<std::vector<EKPathPoint>> SvgShapePoints(int32_t tag, const char16_t* const values[18])
{
    // An absent attribute reads as 0, so only the attributes tested with Present are required.
    const auto number = [values](int code) { return ReadSvgNumber(values[code]); };
    // Maps the prefixed tags onto the plain ones: 101 becomes kRect (93) and 107 becomes kPath
    // (99).
    if (tag > 100)
        tag -= 8;  // svg:rect and the others
    std::vector<EKPathPoint> points;
    switch (tag) {
    case kRect:
        if (!Present(values[kWidth]) || !Present(values[kHeight]))
            return std::nullopt;
        points = {{EK_PATH_RECT, number(kX), number(kY)}, {EK_PATH_NONE, number(kWidth), number(kHeight)}};
        break;
    case kCircle:
        if (!Present(values[kR]))
            return std::nullopt;
        points = {{EK_PATH_ELLIPSE, number(kCx), number(kCy)}, {EK_PATH_NONE, number(kR), 0}, {EK_PATH_NONE, 0, 0}};
        break;
    case kEllipse: {
        if (!Present(values[kRx]) || !Present(values[kRy]))
            return std::nullopt;
        // The second entry holds the longer radius and the eccentricity, the third the rotation in
        // degrees. Radii 5 and 3 give 5 and sqrt(1 - 9/25) = 0.8 with rotation 0; 3 and 5 give the
        // same pair with rotation 90. Two zero radii divide 0 by 0, and MakeSvgShape then rejects
        // the undefined value.
        const double rx = number(kRx), ry = number(kRy);
        points = {{EK_PATH_ELLIPSE, number(kCx), number(kCy)}};
        if (ry <= rx)
            points.insert(points.end(), {{EK_PATH_NONE, rx, std::sqrt(1 - ry * ry / (rx * rx))}, {EK_PATH_NONE, 0, 0}});
        else
            points.insert(points.end(), {{EK_PATH_NONE, ry, std::sqrt(1 - rx * rx / (ry * ry))}, {EK_PATH_NONE, 90, 0}});
        break;
    }
    case kLine:
        points = {{EK_PATH_MOVE, number(kX1), number(kY1)}, {EK_PATH_LINE, number(kX2), number(kY2)},
                  {EK_PATH_CLOSE, 0, 0}};
        break;
    case kPolyline:
    case kPolygon: {
        const auto pairs = ReadSvgPoints(values[kPoints]);
        if (pairs.empty())
            return std::nullopt;
        for (std::size_t i = 0; i < pairs.size(); ++i)
            points.push_back({i == 0 ? EK_PATH_MOVE : EK_PATH_LINE, pairs[i][0], pairs[i][1]});
        // The x of the closing entry is all that tells a polygon (1) from a polyline (0).
        points.push_back({EK_PATH_CLOSE, tag == kPolygon ? 1.0 : 0.0, 0});
        break;
    }
    case kPath:
        points = ReadSvgPathData(values[kD]);
        if (points.empty())
            return std::nullopt;
        break;
    default:
        return std::nullopt;
    }
    return points;
}
