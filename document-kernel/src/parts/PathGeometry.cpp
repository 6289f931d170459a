/*
 * Turns a path's source, either abbreviated letter text or a list of segment objects, into two
 * parallel arrays of command codes and operands, then derives bounds and device drawing calls from
 * them. CompilePath converts once, on first use, and both sources pass through the AppendPath
 * functions that also extend a compiled path. GetPathBounds and BuildDevicePath compile first,
 * then walk the arrays with CQuirPathIterator, which steps by PathCommandCount, so a command must
 * carry exactly that many operands. Arcs are stored by end point; QuirArcGeometry derives centre
 * and angles from the point before.
 */
#include "parts/PathGeometry.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "render/RenderObjects.h"
#include "schema/Diagnostics.h"

namespace {

constexpr double kPi = 3.141592653589793;
// Serves as a length in path units for radii and end point distances, and as a plain ratio when
// ComputeCenter compares lambda with 1.
constexpr double kArcTolerance = 0.0001;

void ReportPathError(const CQuirPath& path, int32_t code)
{
    // With no file context or no diagnostics the error is dropped silently, so callers must not
    // rely on a report having been made.
    if (CQuirFileContext* context = path.GetFileContext())
        if (CQuirDiagnostics* diagnostics = context->GetDiagnostics())
            diagnostics->ReportError(code, path.ID);
}

void Push(CQuirPath& path, int32_t code, std::initializer_list<double> operands)
{
    // The operand count is not checked here. It must equal PathCommandCount[code], because
    // LastOperandsOf and the iterator locate operands by those counts; one number too many shifts
    // all the commands after it.
    path.Commands.push_back(static_cast<uint8_t>(code));
    path.Operands.insert(path.Operands.end(), operands);
}

// Appends after compiling; plain appends never fail.
int32_t CompileAndPush(CQuirPath& path, int32_t code, std::initializer_list<double> operands)
{
    // A compile failure is not passed on: the arrays are then empty and the new command becomes
    // the first one.
    CompilePath(path);
    Push(path, code, operands);
    return 0;
}

// The last command's operands when its code is `code`.
double* LastOperandsOf(CQuirPath& path, int32_t code)
{
    if (path.Commands.empty() || path.Commands.back() != code)
        return nullptr;
    // The pointer goes stale as soon as Operands grows, so it must be used before the next Push.
    return path.Operands.data() + path.Operands.size() - PathCommandCount[code];
}

// A Start or move right after one of its kind replaces that one's point.
int32_t AppendOrReplacePoint(CQuirPath& path, int32_t code, double x, double y)
{
    // Compiling has to come first, since it may fill or clear the arrays that LastOperandsOf
    // inspects. For S 1 2 S 5 6 the second start finds the first one last in the list and
    // overwrites 1 2 with 5 6, leaving a single command.
    CompilePath(path);
    if (double* last = LastOperandsOf(path, code)) {
        last[0] = x, last[1] = y;
        return 0;
    }
    Push(path, code, {x, y});
    return 0;
}

// A real in the path text: optional sign, digits, fraction, exponent (capped
// at 308); blanks and tabs before it are skipped.
bool ReadPathNumber(const char*& p, double& value)
{
    while (*p == ' ' || *p == '\t')
        ++p;
    const char* start = p;
    if (*p == '+' || *p == '-')
        ++p;
    // One digit on either side of the point is enough, so 5. and .5 both pass while a lone sign or
    // point fails. On failure p has already moved past what was read.
    bool digits = false;
    while (*p >= '0' && *p <= '9')
        ++p, digits = true;
    if (*p == '.') {
        ++p;
        while (*p >= '0' && *p <= '9')
            ++p, digits = true;
    }
    if (!digits)
        return false;
    std::string text(start, p);
    // E is also the ellipse letter, so it is taken as an exponent only when digits, optionally
    // signed, follow directly. In "2E 3" the blank leaves p on the E for the command loop, while
    // "2E3" reads as 2000.
    if (*p == 'e' || *p == 'E') {
        const char* q = p + 1;
        bool negative = false;
        if (*q == '+' || *q == '-')
            negative = *q++ == '-';
        if (*q >= '0' && *q <= '9') {
            long exponent = 0;
            while (*q >= '0' && *q <= '9') {
                // Capping at each digit keeps a long run of digits from overflowing: 999 goes 9,
                // 99, 308.
                exponent = std::min(exponent * 10 + (*q - '0'), 308L);
                ++q;
            }
            text += negative ? "e-" : "e";
            text += std::to_string(exponent);
            p = q;
        }
    }
    // from_chars accepts a leading minus but not a plus.
    if (text[0] == '+')
        text.erase(0, 1);
    auto parsed = std::from_chars(text.data(), text.data() + text.size(), value);
    if (parsed.ec == std::errc::result_out_of_range)
        value = text[0] == '-' ? -HUGE_VAL : HUGE_VAL;
    return parsed.ec == std::errc() || parsed.ec == std::errc::result_out_of_range;
}

int32_t LetterCode(char letter)
{
    // Letters are case-sensitive and differ from SVG path data: here B is the cubic curve and C
    // closes the figure. Zero means the character is no command.
    switch (letter) {
    case 'S': return QUIR_PATH_START;
    case 'M': return QUIR_PATH_CURRENT;
    case 'L': return QUIR_PATH_LINE;
    case 'Q': return QUIR_PATH_QUADRATIC;
    case 'B': return QUIR_PATH_CUBIC;
    case 'A': return QUIR_PATH_ARC;
    case 'C': return QUIR_PATH_CLOSE;
    case 'R': return QUIR_PATH_RECT;
    case 'E': return QUIR_PATH_ELLIPSE;
    default: return 0;
    }
}

// The numbers each letter takes in the text (Close takes none).
int32_t LetterNumberCount(int32_t code) { return code == QUIR_PATH_CLOSE ? 0 : PathCommandCount[code]; }

int32_t AppendParsed(CQuirPath& path, int32_t code, const double* n)
{
    switch (code) {
    case QUIR_PATH_START: return AppendPathStart(path, n[0], n[1]);
    case QUIR_PATH_CURRENT: return AppendPathMove(path, n[0], n[1]);
    case QUIR_PATH_LINE: return AppendPathLine(path, n[0], n[1]);
    case QUIR_PATH_QUADRATIC: return AppendPathQuadratic(path, n[0], n[1], n[2], n[3]);
    case QUIR_PATH_CUBIC: return AppendPathCubic(path, n[0], n[1], n[2], n[3], n[4], n[5]);
    // The text gives an arc as radii, angle, two flags and then the end point, while the operands
    // hold the end point first, hence n[5] and n[6] lead.
    case QUIR_PATH_ARC: return AppendPathArc(path, n[5], n[6], n[0], n[1], n[2], n[3] != 0, n[4] != 0);
    case QUIR_PATH_CLOSE: return AppendPathClose(path, true);
    case QUIR_PATH_RECT: return AppendPathRect(path, n[0], n[1], n[2], n[3]);
    default: return AppendPathEllipse(path, n[0], n[1], n[2], n[3], n[4]);
    }
}

int32_t ParseAbbreviatedData(CQuirPath& path, const char* text)
{
    path.Commands.clear();
    path.Operands.clear();
    size_t commands = 0, operands = 0;
    // This pass only sizes the two arrays. An E inside an exponent is counted as an ellipse too,
    // which merely reserves more than needed.
    for (const char* p = text; *p; ++p)
        if (int32_t code = LetterCode(*p)) {
            ++commands;
            operands += PathCommandCount[code];
        }
    path.Commands.reserve(commands);
    path.Operands.reserve(operands);
    const char* p = text;
    while (*p == ' ')
        ++p;
    // A path has to begin with something that sets its own position: a start, a rectangle or an
    // ellipse.
    if (*p != 'S' && *p != 'R' && *p != 'E') {
        ReportPathError(path, 1061);
        return 1061;
    }
    for (;;) {
        while (*p == ' ')
            ++p;
        if (!*p)
            return 0;
        // Each command needs its own letter. In "L 1 2 3 4" the line takes 1 and 2, then the loop
        // meets 3 where a letter is expected and fails. CompilePath turns whatever nonzero result
        // comes back into 1062.
        int32_t code = LetterCode(*p++);
        if (!code)
            return 1;
        double numbers[7] = {};
        for (int32_t i = 0; i < LetterNumberCount(code); ++i)
            if (!ReadPathNumber(p, numbers[i]))
                return 1;
        if (int32_t result = AppendParsed(path, code, numbers))
            return result;
    }
}

double BracketNumber(const CBracketList& node, bool& ok)
{
    ok = false;
    if (node.GetKind() != CBracketList::kValue || !node.GetText())
        return 0.0;
    std::string narrow;
    for (const char16_t* c = node.GetText(); *c; ++c)
        narrow += static_cast<char>(*c & 0xFF);
    const char* p = narrow.c_str();
    double value = 0.0;
    // Only the leading number counts; text after it is ignored, so "5mm" gives 5 with ok set.
    ok = ReadPathNumber(p, value);
    return value;
}

CGeoPoint EllipseEndPoint(const double* e)
{
    // The end of the ellipse's main axis, where AddEllipseToDevicePath also starts drawing. Centre
    // (10, 10), radius 5 and angle 90 give (10, 15).
    double a = std::fmod(e[4], 360.0) * kPi / 180.0;
    return CGeoPoint(e[0] + e[2] * std::cos(a), e[1] + e[2] * std::sin(a));
}

// Carries the current point from item to item through `current`. Two cases read it: a cubic
// without its first control point, and a close segment whose Close is off, which starts a new
// figure there instead of closing. An item of another kind adds nothing and returns 0.
int32_t AppendSegment(CQuirPath& path, CQuirPathSegment* item, CGeoPoint& current)
{
    if (auto* s = dynamic_cast<CQuirStartSegment*>(item)) {
        current = s->Point;
        return AppendPathStart(path, s->Point.x, s->Point.y);
    }
    if (auto* s = dynamic_cast<CQuirCurrentSegment*>(item)) {
        current = s->Point;
        return AppendPathMove(path, s->Point.x, s->Point.y);
    }
    if (auto* s = dynamic_cast<CQuirLineSegment*>(item)) {
        current = s->Point;
        return AppendPathLine(path, s->Point.x, s->Point.y);
    }
    if (auto* s = dynamic_cast<CQuirQuadraticBezierSegment*>(item)) {
        current = s->Point2;
        return AppendPathQuadratic(path, s->Point1.x, s->Point1.y, s->Point2.x, s->Point2.y);
    }
    if (auto* s = dynamic_cast<CQuirCubicBezierSegment*>(item)) {
        // Must run before current moves to Point3. A missing first control point falls back to the
        // current point, a missing second one to the end point.
        CGeoPoint p1 = s->Point1 ? *s->Point1 : current;
        CGeoPoint p2 = s->Point2 ? *s->Point2 : s->Point3;
        current = s->Point3;
        return AppendPathCubic(path, p1.x, p1.y, p2.x, p2.y, s->Point3.x, s->Point3.y);
    }
    if (auto* s = dynamic_cast<CQuirArcSegment*>(item)) {
        double rx = 0.0, ry = 0.0;
        bool ok = false;
        double first = BracketNumber(s->EllipseSize.GetChild(0), ok);
        // One number gives a circle, because ry keeps the value of rx unless a second number is
        // found. With no usable first number both radii stay 0, and the arc is later treated as a
        // straight line.
        if (ok) {
            rx = ry = std::fabs(first);
            double second = BracketNumber(s->EllipseSize.GetChild(1), ok);
            if (ok)
                ry = std::fabs(second);
        }
        current = s->EndPoint;
        return AppendPathArc(path, s->EndPoint.x, s->EndPoint.y, rx, ry, s->RotationAngle, s->LargeArc != 0,
                             s->SweepDirection != 0);
    }
    if (auto* s = dynamic_cast<CQuirCloseSegment*>(item))
        return s->Close ? AppendPathClose(path, true) : AppendPathStart(path, current.x, current.y);
    if (auto* s = dynamic_cast<CQuirRectSegment*>(item)) {
        const CGeoRect& r = s->Rect;
        current = CGeoPoint(r.left, r.top);
        return AppendPathRect(path, r.left, r.top, std::fabs(r.right - r.left), std::fabs(r.bottom - r.top));
    }
    if (auto* s = dynamic_cast<CQuirEllipseSegment*>(item)) {
        double operands[5] = {s->Center.x, s->Center.y, s->Radius, s->Eccentricity, s->Angle};
        current = EllipseEndPoint(operands);
        return AppendPathEllipse(path, operands[0], operands[1], operands[2], operands[3], operands[4]);
    }
    return 0;
}

bool IsFirstSegmentKind(CQuirPathSegment* item)
{
    // The same three kinds that abbreviated text may begin with.
    return dynamic_cast<CQuirStartSegment*>(item) || dynamic_cast<CQuirRectSegment*>(item) ||
           dynamic_cast<CQuirEllipseSegment*>(item);
}

CGeoPoint Mapped(const CFloatMatrix& m, double x, double y)
{
    CGeoPoint p(x, y);
    CFloatMatrix::TransformPoint(m, p);
    return p;
}

void AddPoint(CGeoRect& box, bool& first, double x, double y)
{
    // The first point replaces whatever the box held, so callers need no special empty-box value.
    if (first) {
        box.Set(x, y, x, y);
        first = false;
        return;
    }
    box.left = std::min(box.left, x);
    box.top = std::min(box.top, y);
    box.right = std::max(box.right, x);
    box.bottom = std::max(box.bottom, y);
}

void AddBox(CGeoRect& box, bool& first, const CGeoRect& other)
{
    AddPoint(box, first, other.left, other.top);
    AddPoint(box, first, other.right, other.bottom);
}

}  // namespace

int32_t CompilePath(CQuirPath& path)
{
    if (path.Compiled)
        return 0;
    // Set before any work because the AppendPath functions used below call CompilePath again;
    // without it they would recurse without end.
    path.Compiled = true;
    int32_t result = 0;
    // Non-empty text wins: the segment list is then ignored, and cleared once the text has
    // compiled.
    if (path.AbbreviatedData && path.AbbreviatedData->Text && *path.AbbreviatedData->Text) {
        if (ParseAbbreviatedData(path, path.AbbreviatedData->Text) != 0)
            result = 1062;
    } else if (!path.Operations.empty()) {
        if (!IsFirstSegmentKind(path.Operations.front().get())) {
            result = 1061;
        } else {
            CGeoPoint current(0.0, 0.0);
            // Results are ignored here, unlike in the text parser. A rectangle with zero width is
            // reported and left out, and the remaining segments are still added.
            for (auto& item : path.Operations)
                AppendSegment(path, item.get(), current);
        }
    }
    if (result == 0 && path.Commands.empty())
        result = 1060;
    // The source is kept on failure but Compiled stays true, so it is not tried again. Later calls
    // return 0 with empty Commands, which is why GetPathBounds and BuildDevicePath test Commands
    // rather than the result.
    if (result != 0) {
        ReportPathError(path, result);
        path.Commands.clear();
        path.Operands.clear();
        return result;
    }
    path.AbbreviatedData.reset();
    path.Operations.clear();
    return 0;
}

int32_t AppendPathStart(CQuirPath& path, double x, double y) { return AppendOrReplacePoint(path, QUIR_PATH_START, x, y); }

int32_t AppendPathMove(CQuirPath& path, double x, double y) { return AppendOrReplacePoint(path, QUIR_PATH_CURRENT, x, y); }

int32_t AppendPathLine(CQuirPath& path, double x, double y) { return CompileAndPush(path, QUIR_PATH_LINE, {x, y}); }

int32_t AppendPathQuadratic(CQuirPath& path, double x1, double y1, double x2, double y2)
{
    return CompileAndPush(path, QUIR_PATH_QUADRATIC, {x1, y1, x2, y2});
}

int32_t AppendPathCubic(CQuirPath& path, double x1, double y1, double x2, double y2, double x3, double y3)
{
    return CompileAndPush(path, QUIR_PATH_CUBIC, {x1, y1, x2, y2, x3, y3});
}

int32_t AppendPathArc(CQuirPath& path, double x, double y, double rx, double ry, double angle, bool largeArc,
                      bool sweep)
{
    return CompileAndPush(path, QUIR_PATH_ARC, {x, y, rx, ry, angle, largeArc ? 1.0 : 0.0, sweep ? 1.0 : 0.0});
}

int32_t AppendPathClose(CQuirPath& path, bool close)
{
    CompilePath(path);
    if (!close || path.Commands.empty())
        return 0;
    // Only a drawn segment can be closed. After a start, a move, a rectangle, an ellipse or
    // another close the request is ignored, so a repeated close adds nothing.
    int32_t last = path.Commands.back();
    if (last == QUIR_PATH_LINE || last == QUIR_PATH_QUADRATIC || last == QUIR_PATH_CUBIC || last == QUIR_PATH_ARC)
        Push(path, QUIR_PATH_CLOSE, {1.0});
    return 0;
}

int32_t AppendPathRect(CQuirPath& path, double x, double y, double width, double height)
{
    CompilePath(path);
    // Written as a negated comparison so that NaN is refused along with zero and negative sizes.
    if (!(width > 0) || !(height > 0)) {
        ReportPathError(path, 1063);
        return 1063;
    }
    Push(path, QUIR_PATH_RECT, {x, y, width, height});
    return 0;
}

int32_t AppendPathEllipse(CQuirPath& path, double cx, double cy, double radius, double eccentricity, double angle)
{
    CompilePath(path);
    if (!(radius > 0)) {
        ReportPathError(path, 1064);
        return 1064;
    }
    // Unlike a bad radius, a bad eccentricity is not fatal: it is reported, replaced by 0, which
    // draws a circle, and the call still returns 0.
    if (!(eccentricity >= 0 && eccentricity <= 1)) {
        ReportPathError(path, 1065);
        eccentricity = 0.0;
    }
    Push(path, QUIR_PATH_ELLIPSE, {cx, cy, radius, eccentricity, angle});
    return 0;
}

CQuirPathIterator::CQuirPathIterator(const CQuirPath& path) : m_path(path) {}

bool CQuirPathIterator::AtEnd() const { return m_command >= m_path.Commands.size(); }

int32_t CQuirPathIterator::Current(const double** operands, CGeoPoint* before)
{
    // Does not check for the end, so AtEnd must be false. Call it once per command: it also
    // updates m_point, and a second call would hand back the updated point as `before`.
    int32_t code = m_path.Commands[m_command];
    const double* o = m_path.Operands.data() + m_operand;
    if (operands)
        *operands = o;
    if (before)
        *before = m_point;
    if (code == QUIR_PATH_ELLIPSE)
        m_point = EllipseEndPoint(o);
    else if (code != QUIR_PATH_CLOSE)
        m_point = CGeoPoint(o[0], o[1]);
    return code;
}

void CQuirPathIterator::Next()
{
    if (AtEnd())
        return;
    // The operand offset has to move before m_command does, since the step size comes from the
    // command being left.
    m_operand += PathCommandCount[m_path.Commands[m_command]];
    ++m_command;
}

QuirArcGeometry::QuirArcGeometry(const double* o)
    : endX(o[0]), endY(o[1]), rx(std::fabs(o[2])), ry(std::fabs(o[3])), rotation(o[4]), largeArc(o[5] != 0),
      sweep(o[6] != 0)
{
}

void QuirArcGeometry::ComputeCenter(double x1, double y1)
{
    // Set even when tiny radii end the work early. The angles and matrix are not computed then, so
    // callers test the radii again before using them. Once set, later calls reuse this centre, so
    // one object serves one start point.
    computed = true;
    if (rx < kArcTolerance || ry < kArcTolerance)
        return;
    double phi = std::fmod(rotation, 360.0) * kPi / 180.0;
    double c = std::cos(phi), s = std::sin(phi);
    double dx = (x1 - endX) / 2, dy = (y1 - endY) / 2;
    double xp = c * dx + s * dy, yp = c * dy - s * dx;
    double lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
    // Radii too small to span both ends are scaled up. From (0, 0) to (10, 0) with both radii 2,
    // xp is -5 and lambda 25 / 4 = 6.25, so the radii grow by 2.5 to 5 and the centre falls at (5,
    // 0).
    for (int guard = 0; lambda > 1 && std::fabs(lambda - 1) > kArcTolerance && guard < 64; ++guard) {
        double k = std::sqrt(lambda);
        rx *= k, ry *= k;
        lambda = xp * xp / (rx * rx) + yp * yp / (ry * ry);
    }
    double h = rx * rx * ry * ry - rx * rx * yp * yp - ry * ry * xp * xp;
    double denominator = rx * rx * yp * yp + ry * ry * xp * xp;
    // Lambda may stay slightly above 1 within the tolerance, which makes h negative; k is then 0
    // and the centre sits midway between the ends.
    double k = h < 0 || denominator == 0 ? 0.0 : std::sqrt(h / denominator);
    // Two ellipses of this size can pass through both ends, and the sign picks one. From (5, 0) to
    // (0, 5) with radii 5, k is 1; with differing flags it stays positive and the centre is (0,
    // 0), with equal flags it is (5, 5).
    if (largeArc == sweep)
        k = -k;
    double cxp = k * rx * yp / ry, cyp = -k * ry * xp / rx;
    double ux = (xp - cxp) / rx, uy = (yp - cyp) / ry;
    double vx = (-xp - cxp) / rx, vy = (-yp - cyp) / ry;
    startAngle = (ux == 0 && uy == 0) ? 0.0 : GeoSignedAngle(1.0, 0.0, ux, uy);
    sweepAngle = ((ux == 0 && uy == 0) || (vx == 0 && vy == 0)) ? 0.0 : GeoSignedAngle(ux, uy, vx, vy);
    double cx = c * cxp - s * cyp + (x1 + endX) / 2, cy = s * cxp + c * cyp + (y1 + endY) / 2;
    // Brings the angle's sign in line with the sweep flag by going the other way round: pi / 2
    // with sweep off becomes -3 pi / 2.
    if (sweep && sweepAngle < 0)
        sweepAngle += 2 * kPi;
    else if (!sweep && sweepAngle > 0)
        sweepAngle -= 2 * kPi;
    // Rotation plus a shift to the centre. In its local space the ellipse is axis-aligned around
    // the origin, which is why callers pass plain -rx, -ry, rx, ry.
    matrix = CFloatMatrix(static_cast<float>(c), static_cast<float>(s), static_cast<float>(-s),
                          static_cast<float>(c), static_cast<float>(cx), static_cast<float>(cy));
}

void QuirArcGeometry::AddToBounds(CGeoRect& box, double x1, double y1)
{
    // Coinciding ends add nothing. The box is only ever widened here, so the caller must have put
    // a point in it first.
    if (std::fabs(endX - x1) <= kArcTolerance && std::fabs(endY - y1) <= kArcTolerance)
        return;
    if (!computed)
        ComputeCenter(x1, y1);
    if (rx < kArcTolerance || ry < kArcTolerance) {
        box.left = std::min(box.left, endX), box.right = std::max(box.right, endX);
        box.top = std::min(box.top, endY), box.bottom = std::max(box.bottom, endY);
        return;
    }
    // Uses the whole ellipse, not just the swept part, so the box can be larger than the arc: a
    // quarter circle of radius 5 around the origin yields -5 to 5 on both axes.
    CGeoRect ellipse;
    CFloatMatrix::TransformRectBounds(ellipse, CGeoRect(-rx, -ry, rx, ry), matrix);
    box.left = std::min(box.left, ellipse.left), box.right = std::max(box.right, ellipse.right);
    box.top = std::min(box.top, ellipse.top), box.bottom = std::max(box.bottom, ellipse.bottom);
}

void QuirArcGeometry::AddToDevicePath(double x1, double y1, const CFloatMatrix& m, IZemRenderPath* path)
{
    if (std::fabs(endX - x1) <= kArcTolerance && std::fabs(endY - y1) <= kArcTolerance)
        return;
    if (!computed)
        ComputeCenter(x1, y1);
    CGeoPoint end = Mapped(m, endX, endY);
    if (rx < kArcTolerance || ry < kArcTolerance) {
        path->LineTo(end.x, end.y);
        return;
    }
    // Angles are measured in the ellipse's local space, so the rectangle stays unrotated and the
    // combined matrix carries it to the device. AddArc is given degrees, hence the conversion.
    double rect[4] = {-rx, -ry, rx, ry};
    CFloatMatrix combined;
    CFloatMatrix::Multiply(combined, m, matrix);
    path->AddArc(rect, startAngle * 180.0 / kPi, sweepAngle * 180.0 / kPi, &combined);
    path->MoveTo(end.x, end.y);
}

CFloatMatrix EllipseMatrix(const double operands[5])
{
    double t = std::fmod(operands[4], 360.0) * kPi / 180.0;
    return CFloatMatrix(static_cast<float>(std::cos(t)), static_cast<float>(std::sin(t)),
                        static_cast<float>(-std::sin(t)), static_cast<float>(std::cos(t)),
                        static_cast<float>(operands[0]), static_cast<float>(operands[1]));
}

namespace {
CGeoRect EllipseAxes(const double operands[5])
{
    double r = operands[2], e = operands[3];
    // The axis ratio is (1 - e) / (1 + e). Radius 10 with 0.25 gives 10 * 0.75 / 1.25 = 6; 0 gives
    // a circle and 1 a flat line. The range check in AppendPathEllipse keeps the divisor from
    // reaching zero.
    double ry = r * (1 - e) / (1 + e);
    return CGeoRect(-r, -ry, r, ry);
}
}  // namespace

void EllipseBounds(const double operands[5], CGeoRect& box)
{
    CGeoRect mapped;
    CFloatMatrix::TransformRectBounds(mapped, EllipseAxes(operands), EllipseMatrix(operands));
    box.left = std::min(box.left, mapped.left), box.right = std::max(box.right, mapped.right);
    box.top = std::min(box.top, mapped.top), box.bottom = std::max(box.bottom, mapped.bottom);
}

void AddEllipseToDevicePath(const double operands[5], IZemRenderPath* path, const CFloatMatrix& matrix)
{
    CFloatMatrix e;
    CFloatMatrix::Multiply(e, matrix, EllipseMatrix(operands));
    CGeoRect axes = EllipseAxes(operands);
    double rect[4] = {axes.left, axes.top, axes.right, axes.bottom};
    // Angle 0 in local space, so the full turn begins and ends exactly where the figure was
    // opened.
    CGeoPoint start = Mapped(e, operands[2], 0.0);
    path->StartFigure();
    path->MoveTo(start.x, start.y);
    path->AddArc(rect, 0.0, 360.0, &e);
    path->CloseFigure();
}

bool GetPathBounds(CQuirPath& path, const CQuirDrawParam* drawParam, CGeoRect& box)
{
    CompilePath(path);
    // The box is left untouched when there is nothing to measure.
    if (path.Commands.empty())
        return false;
    bool first = true;
    for (CQuirPathIterator it(path); !it.AtEnd(); it.Next()) {
        const double* o = nullptr;
        CGeoPoint before;
        int32_t code = it.Current(&o, &before);
        switch (code) {
        case QUIR_PATH_QUADRATIC:
            // Control points are included as they are. A Bezier curve lies within the hull of its
            // points, so this avoids solving for extremes at the price of a box that may be too
            // large.
            AddPoint(box, first, o[0], o[1]);
            AddPoint(box, first, o[2], o[3]);
            break;
        case QUIR_PATH_CUBIC:
            AddPoint(box, first, o[0], o[1]);
            AddPoint(box, first, o[2], o[3]);
            AddPoint(box, first, o[4], o[5]);
            break;
        case QUIR_PATH_ARC:
            // AddToBounds only widens, so the box needs a starting point; the arc's end lies on
            // the arc and adds no extra area. The ellipse case below uses its centre in the same
            // way.
            if (first)
                AddPoint(box, first, o[0], o[1]);
            QuirArcGeometry(o).AddToBounds(box, before.x, before.y);
            break;
        case QUIR_PATH_CLOSE: break;
        case QUIR_PATH_RECT: AddBox(box, first, CGeoRect(o[0], o[1], o[0] + o[2], o[1] + o[3])); break;
        case QUIR_PATH_ELLIPSE:
            if (first)
                AddPoint(box, first, o[0], o[1]);
            EllipseBounds(o, box);
            break;
        default: AddPoint(box, first, o[0], o[1]); break;
        }
    }
    if (drawParam) {
        // The stroke reaches half the pen width to each side of the outline, so a width of 2 grows
        // the box by 1 on all four sides.
        double half = drawParam->Width / 2;
        box.left -= half, box.top -= half, box.right += half, box.bottom += half;
    }
    return true;
}

int32_t BuildDevicePath(CQuirPath& path, const CFloatMatrix& m, IZemRenderPath* devicePath)
{
    CompilePath(path);
    if (!devicePath || path.Commands.empty())
        return 1;
    for (CQuirPathIterator it(path); !it.AtEnd(); it.Next()) {
        const double* o = nullptr;
        CGeoPoint before;
        switch (it.Current(&o, &before)) {
        case QUIR_PATH_START: {
            CGeoPoint p = Mapped(m, o[0], o[1]);
            // A start opens a new figure, while the plain move below only repositions within the
            // present one.
            devicePath->StartFigure();
            devicePath->MoveTo(p.x, p.y);
            break;
        }
        case QUIR_PATH_CURRENT: {
            CGeoPoint p = Mapped(m, o[0], o[1]);
            devicePath->MoveTo(p.x, p.y);
            break;
        }
        case QUIR_PATH_LINE: {
            CGeoPoint p = Mapped(m, o[0], o[1]);
            devicePath->LineTo(p.x, p.y);
            break;
        }
        case QUIR_PATH_QUADRATIC: {
            CGeoPoint p1 = Mapped(m, o[0], o[1]), p2 = Mapped(m, o[2], o[3]);
            devicePath->QuadTo(p1.x, p1.y, p2.x, p2.y);
            break;
        }
        case QUIR_PATH_CUBIC: {
            CGeoPoint p1 = Mapped(m, o[0], o[1]), p2 = Mapped(m, o[2], o[3]), p3 = Mapped(m, o[4], o[5]);
            devicePath->CubicTo(p1.x, p1.y, p2.x, p2.y, p3.x, p3.y);
            break;
        }
        case QUIR_PATH_ARC: QuirArcGeometry(o).AddToDevicePath(before.x, before.y, m, devicePath); break;
        case QUIR_PATH_CLOSE: devicePath->CloseFigure(); break;
        case QUIR_PATH_RECT: {
            // All four corners are mapped one by one, because a matrix that rotates or skews no
            // longer yields an axis-aligned rectangle.
            CGeoPoint p0 = Mapped(m, o[0], o[1]), p1 = Mapped(m, o[0] + o[2], o[1]);
            CGeoPoint p2 = Mapped(m, o[0] + o[2], o[1] + o[3]), p3 = Mapped(m, o[0], o[1] + o[3]);
            devicePath->StartFigure();
            devicePath->MoveTo(p0.x, p0.y);
            devicePath->LineTo(p1.x, p1.y);
            devicePath->LineTo(p2.x, p2.y);
            devicePath->LineTo(p3.x, p3.y);
            devicePath->CloseFigure();
            break;
        }
        default: AddEllipseToDevicePath(o, devicePath, m); break;
        }
    }
    // Other values of Rule leave the device path's fill mode as it was.
    if (path.Rule == 1)
        devicePath->SetFillMode(1);
    else if (path.Rule == 2)
        devicePath->SetFillMode(0);
    return 0;
}
