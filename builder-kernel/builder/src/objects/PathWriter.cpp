// The "Path" element: the abbreviated data from version 1.1, one element
// per segment in version 1.0; and the element form of area paths.
#include <new>
#include <string>

#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "objects/ObjectXml.h"
#include "objects/PathObject.h"
#include "qob/QOBReturnCodes.h"

namespace {

// Codes for path content that cannot be written, kept apart from QOB_E_FAIL, which here mostly
// reports a failing writer call.
constexpr int32_t kMissingEntries = 4120;
constexpr int32_t kNoSegments = 4121;
constexpr int32_t kBadRule = 4122;
constexpr int32_t kBadRect = 4123;

// Swaps the path out again on every way out of the writing function, early error returns included.
// After a successful reload this only frees the entries; after a failed one SwapOutPath just
// returns an error, which is ignored.
class SwapBackGuard
{
public:
    SwapBackGuard(CQOBPath* path, bool active) : m_path(path), m_active(active) {}
    ~SwapBackGuard()
    {
        if (m_active)
            m_path->SwapOutPath();
    }

private:
    CQOBPath* m_path;
    bool m_active;
};

// The continuation entries that follow entry `index`; false when fewer than
// `count` follow.
bool HasContinuations(const std::vector<PathSegment>& segments, size_t index, size_t count)
{
    // The head entry itself is part of the difference, hence <=. With 5 entries and count 1, index
    // 3 passes (2 > 1) and index 4 fails (1 <= 1). The index must be below the size, or the
    // unsigned subtraction wraps around.
    if (segments.size() - index <= count)
        return false;
    for (size_t i = 1; i <= count; ++i) {
        if (segments[index + i].type != kSegContinue)
            return false;
    }
    return true;
}

void AppendNumber(std::u16string& text, double value)
{
    char16_t buffer[kDecimalBufferUnits];
    FormatDecimalFixed(buffer, 3, value);
    // An empty buffer is the sign that FormatDecimalFixed did not take the value, and
    // FormatDecimal then formats it into a string.
    if (buffer[0] == 0) {
        CWideString fallback;
        FormatDecimal(3, fallback, value);
        text += fallback.GetText();
    } else {
        text += buffer;
    }
    text += u' ';
}

void AppendLetter(std::u16string& text, char16_t letter)
{
    text += letter;
    text += u' ';
}

// "x y", each by FormatDecimal's rule with three digits, zero-terminated:
// in place, or for values beyond FormatDecimalFixed in their printf forms.
class CPointText
{
public:
    // If either number is refused by the fixed formatter, both are formatted again into m_wide, so
    // the text comes wholly from one of the two members.
    CPointText(double x, double y)
    {
        char16_t second[kDecimalBufferUnits];
        FormatDecimalFixed(m_units, 3, x);
        FormatDecimalFixed(second, 3, y);
        if (m_units[0] == 0 || second[0] == 0) {
            CWideString first, last;
            FormatDecimal(3, first, x);
            FormatDecimal(3, last, y);
            m_wide = first.GetText();
            m_wide += u' ';
            m_wide += last.GetText();
            return;
        }
        char16_t* end = m_units;
        while (*end != 0)
            ++end;
        *end++ = u' ';
        // Copies the second number over the old end, terminator included, since the assignment is
        // done before the test. The x text "1.5" and the y text "2" become "1.5 2". Twice the
        // single buffer size leaves room for both numbers, the blank and one terminator.
        for (const char16_t* unit = second; (*end = *unit) != 0; ++unit)
            ++end;
    }
    // m_wide holds at least the blank whenever it was used, so empty means the text is in m_units.
    // The pointer is valid only as long as this object; a temporary passed in a call lives until
    // that full expression ends.
    const char16_t* Text() const { return m_wide.empty() ? m_units : m_wide.c_str(); }

private:
    char16_t m_units[2 * kDecimalBufferUnits];
    std::u16string m_wide;
};

int32_t WritePointElement(IXmlWriter* writer, const char16_t* name, double x, double y)
{
    return WriteTextElement(writer, name, CPointText(x, y).Text()) != 0 ? QOB_E_FAIL : QOB_OK;
}

// Reads `count` neighbouring entries starting at the head, so the caller must have checked the
// continuations first. Only three point names exist, which limits count to 3.
int32_t WriteCurveElement(IXmlWriter* writer, const char16_t* name, const PathSegment* points, int count)
{
    static const char16_t* const kPointNames[] = {u"Point1", u"Point2", u"Point3"};
    if (writer->StartElement(name) != 0)
        return QOB_E_FAIL;
    for (int i = 0; i < count; ++i) {
        if (WriteAttributeText(writer, kPointNames[i], CPointText(points[i].x, points[i].y).Text()) != 0)
            return QOB_E_FAIL;
    }
    return writer->EndElement(name) != 0 ? QOB_E_FAIL : QOB_OK;
}

// Filled by position from a braced list in WriteCurveEntry, so changing the order of the members
// means changing both lists there.
struct ArcValues {
    double endX, endY, width, height;
    bool largeArc, sweep;
    double rotation;
};

int32_t WriteArcElement(IXmlWriter* writer, const ArcValues& arc)
{
    CWideString size;
    // Equal axes are written as one number: 5 and 5 give "[5.0000]", 5 and 3 give "[5.0000
    // 3.0000]".
    if (arc.width == arc.height)
        size.Format(u"[%.4f]", arc.width);
    else
        size.Format(u"[%.4f %.4f]", arc.width, arc.height);
    const CPointText end(arc.endX, arc.endY);
    if (writer->StartElement(u"Arc") != 0 || WriteAttributeText(writer, u"EndPoint", end.Text()) != 0 ||
        WriteAttributeString(writer, u"EllipseSize", size) != 0 || WriteAttrBool(writer, u"LargeArc", arc.largeArc) != 0 ||
        WriteAttrBool(writer, u"SweepDirection", arc.sweep) != 0 ||
        WriteAttrDouble(writer, u"RotationAngle", arc.rotation) != 0 || writer->EndElement(u"Arc") != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

// One line, curve or arc entry of the element form (with its continuation
// entries); `areaArcs` selects the area path's order of the arc numbers.
int32_t WriteCurveEntry(IXmlWriter* writer, const std::vector<PathSegment>& s, size_t i, int32_t subset,
                        bool areaArcs)
{
    switch (s[i].type) {
    case kSegLine:
        return WritePointElement(writer, u"Line", s[i].x, s[i].y);
    case kSegQuad:
        if (!HasContinuations(s, i, 1))
            return kMissingEntries;
        return WriteCurveElement(writer, u"QuadraticBezier", &s[i], 2);
    case kSegCubic:
        if (!HasContinuations(s, i, 2))
            return kMissingEntries;
        return WriteCurveElement(writer, u"CubicBezier", &s[i], 3);
    case kSegArc: {
        // Arcs are left out without an error in this subset. The test comes before the check of
        // the continuations, so an incomplete arc is not reported here either.
        if (subset == QOB_SUBSET_A)
            return QOB_OK;
        if (!HasContinuations(s, i, 3))
            return kMissingEntries;
        ArcValues arc;
        // The area order is end point, size, flags, rotation. The other branch undoes the packing
        // of CQOBPath::AddArc: entries (10, 5), (30, 1), (0, 7), (8, 0) give end 7 8, size 10 by
        // 5, rotation 30, large arc set and sweep clear.
        if (areaArcs)
            arc = {s[i].x, s[i].y, s[i + 1].x, s[i + 1].y, s[i + 2].x > 0, s[i + 2].y > 0, s[i + 3].x};
        else
            arc = {s[i + 2].y, s[i + 3].x, s[i].x, s[i].y, s[i + 1].y > 0, s[i + 2].x > 0, s[i + 1].x};
        return WriteArcElement(writer, arc);
    }
    default:
        // Callers may step through the list entry by entry, so continuation entries arrive here
        // too and have to count as success.
        return QOB_OK;
    }
}

int32_t WriteElementForm(IXmlWriter* writer, const std::vector<PathSegment>& s, int32_t subset)
{
    for (size_t i = 0; i < s.size(); ++i) {
        int32_t code = QOB_OK;
        switch (s[i].type) {
        case kSegContinue:
        // Rectangles and E segments are dropped silently in this form. Continuation entries are
        // passed over because the loop does not jump past the groups already written.
        case kSegRect:
        case kSegE:
            break;
        case kSegStart:
            code = WritePointElement(writer, u"Start", s[i].x, s[i].y);
            break;
        case kSegMove:
            code = WritePointElement(writer, u"Current", s[i].x, s[i].y);
            break;
        case kSegClose:
            // Both values are written here, while FormatPathData writes a letter only for a true
            // close.
            code = WriteTextElement(writer, u"Close", s[i].x > 0 ? u"true" : u"false") != 0 ? QOB_E_FAIL : QOB_OK;
            break;
        case kSegLine:
        case kSegQuad:
        case kSegCubic:
        case kSegArc:
            code = WriteCurveEntry(writer, s, i, subset, false);
            break;
        default:
            code = QOB_E_FAIL;
            break;
        }
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}

}  // namespace

// Turns each head entry and its continuations into one letter and its numbers. The string is built
// locally and handed to `text` only at the end, so an error in a segment leaves `text` untouched.
int32_t FormatPathData(const CQOBPath& path, CWideString& text)
{
    if (path.GetSwapState() != CQOBPath::InMemory && path.GetSwapState() != CQOBPath::Reloaded)
        return QOB_E_FAIL;
    const std::vector<PathSegment>& s = path.GetSegments();
    std::u16string out;
    try {
        for (size_t i = 0; i < s.size(); ++i) {
            const PathSegment& e = s[i];
            switch (e.type) {
            case kSegContinue:
                break;
            case kSegStart:
            case kSegMove:
            case kSegLine:
                AppendLetter(out, e.type == kSegStart ? u'S' : e.type == kSegMove ? u'M' : u'L');
                AppendNumber(out, e.x);
                AppendNumber(out, e.y);
                break;
            case kSegQuad:
            case kSegCubic: {
                size_t more = e.type == kSegQuad ? 1 : 2;
                if (!HasContinuations(s, i, more))
                    return kMissingEntries;
                AppendLetter(out, e.type == kSegQuad ? u'Q' : u'B');
                // k = 0 is the head entry, so a cubic curve yields three points: "B", then x1 y1
                // x2 y2 x3 y3.
                for (size_t k = 0; k <= more; ++k) {
                    AppendNumber(out, s[i + k].x);
                    AppendNumber(out, s[i + k].y);
                }
                // Moves to the last entry of the group, and the loop's own step then reaches the
                // next head: a quadratic at 4 uses 4 and 5 and continues at 6.
                i += more;
                break;
            }
            case kSegArc:
                if (!HasContinuations(s, i, 3))
                    return kMissingEntries;
                AppendLetter(out, u'A');
                AppendNumber(out, e.x);
                AppendNumber(out, e.y);
                AppendNumber(out, s[i + 1].x);
                // Flags are stored as doubles and are brought back to exactly 1 or 0.
                AppendNumber(out, s[i + 1].y != 0 ? 1 : 0);
                AppendNumber(out, s[i + 2].x != 0 ? 1 : 0);
                AppendNumber(out, s[i + 2].y);
                AppendNumber(out, s[i + 3].x);
                i += 3;
                break;
            case kSegClose:
                if (e.x > 0)
                    AppendLetter(out, u'C');
                break;
            case kSegRect:
                if (!HasContinuations(s, i, 1))
                    return kMissingEntries;
                // Written as a negated test so that a NaN size is refused along with zero and
                // negative ones.
                if (!(s[i + 1].x > 0 && s[i + 1].y > 0))
                    return kBadRect;
                AppendLetter(out, u'R');
                AppendNumber(out, e.x);
                AppendNumber(out, e.y);
                AppendNumber(out, s[i + 1].x);
                AppendNumber(out, s[i + 1].y);
                i += 1;
                break;
            case kSegE: {
                if (!HasContinuations(s, i, 2))
                    return kMissingEntries;
                double e4 = s[i + 2].x;
                AppendLetter(out, u'E');
                AppendNumber(out, e.x);
                AppendNumber(out, e.y);
                AppendNumber(out, s[i + 1].x);
                // A fourth number outside 0 to 1 is replaced by 0 without an error: 0.4 stays, 1.5
                // becomes 0.
                AppendNumber(out, e4 >= 0 && e4 <= 1 ? e4 : 0);
                AppendNumber(out, s[i + 2].y);
                i += 2;
                break;
            }
            default:
                return QOB_E_FAIL;
            }
        }
    } catch (const std::bad_alloc&) {
        return QOB_E_NO_MEMORY;
    }
    if (!text.SetText(out.c_str()))
        return QOB_E_NO_MEMORY;
    return QOB_OK;
}

int32_t WritePathElement(IXmlWriter* writer, CQOBPath* path, int32_t subset, int32_t version)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (path == nullptr || path->GetGraphicPart() == nullptr)
        return QOB_E_FAIL;
    int32_t code = WriteGraphicUnitAttributes(writer, path->GetGraphicPart());
    if (code != QOB_OK)
        return code;
    // Stroke is written only when off and Fill only when on, the opposite of their initial values,
    // so an untouched path gets neither attribute.
    if (!path->GetStroke() && WriteAttrBool(writer, u"Stroke", false) != 0)
        return QOB_E_FAIL;
    if (path->GetFill() && WriteAttrWord(writer, u"Fill", u"true") != 0)
        return QOB_E_FAIL;
    if (path->GetRule() == QOB_RULE_EVEN_ODD) {
        if (WriteAttrWord(writer, u"Rule", u"Even-Odd") != 0)
            return QOB_E_FAIL;
    } else if (path->GetRule() != QOB_RULE_DEFAULT) {
        return kBadRule;
    }
    // Children come after the last attribute, because XML has no place for attributes once an
    // element's content has begun.
    code = WriteGraphicUnitChildren(writer, path->GetGraphicPart(), subset, version);
    if (code != QOB_OK)
        return code;
    // The state has to be read before SwapInPath changes it to Reloaded; otherwise a path that was
    // swapped out would stay in memory after writing.
    SwapBackGuard guard(path, path->GetSwapState() == CQOBPath::SwappedOut);
    // While swapped out the list is empty, so without this step the path would be reported as
    // having no segments. For a path already in memory it returns at once.
    code = path->SwapInPath();
    if (code != QOB_OK)
        return code;
    if (path->GetSegments().empty())
        return kNoSegments;
    if (version == QOB_VERSION_10)
        return WriteElementForm(writer, path->GetSegments(), subset);
    CWideString text;
    code = FormatPathData(*path, text);
    if (code != QOB_OK)
        return code;
    // A list with entries can still give no text, for instance when it holds nothing but
    // AddClose(false).
    if (text.IsEmpty())
        return QOB_E_FAIL;
    if (writer->StartElement(u"AbbreviatedData") != 0 || writer->WriteText(text.GetText(), text.GetLength(), 0) != 0 ||
        writer->EndElement(u"AbbreviatedData") != 0)
        return QOB_E_FAIL;
    return QOB_OK;
}

int32_t CQOBAreaPath::WriteAreaPath(IXmlWriter* writer, int32_t subset)
{
    if (writer == nullptr)
        return QOB_E_INVALID_INPUT;
    if (WriteAttrPoint(writer, u"Start", m_startX, m_startY) != 0)
        return QOB_E_FAIL;
    // Without segments a line back to the start is written: a start of 3 4 gives a "Line" of "3
    // 4".
    if (m_segments.empty())
        return WritePointElement(writer, u"Line", m_startX, m_startY);
    for (size_t i = 0; i < m_segments.size(); ++i) {
        int32_t code = WriteCurveEntry(writer, m_segments, i, subset, true);
        if (code != QOB_OK)
            return code;
    }
    return QOB_OK;
}
