/*
 * Turns a path's compiled commands into XML in one of two forms, chosen by the target version.
 * WritePathElement compiles the path, writes attributes and common children, then walks the
 * commands with CQuirPathIterator. From 0x101 on FormatPathText joins them into one text; below
 * that WritePathItem writes an element for each. PathDrawingLeftOut is asked before the element
 * form starts, because WritePathItem skips commands it has no element for.
 */
#include "serializers/PathWriter.h"

#include <cmath>
#include <string>

#include "base/TextFormat.h"
#include "base/XmlWriter.h"
#include "model/QuirGraphics.h"
#include "parts/PathGeometry.h"
#include "serializers/UnitWriters.h"
#include "serializers/XmlOut.h"
#include "zem/ZemResult.h"

namespace {

// Numbers of both forms pass through here, so they are rounded alike; only RotationAngle is
// written by another route.
std::u16string PathNumber(double value)
{
    CWideString text;
    FormatDecimal(3, text, value);
    return std::u16string(text.GetText());
}

CWideString PathPointText(double x, double y)
{
    return CWideString((PathNumber(x) + u" " + PathNumber(y)).c_str());
}

// Operands of an Arc in the text's order: rx, ry, angle, largeArc, sweep, x, y.
void ArcTextOrder(const double* operands, double out[7])
{
    // Compiled arcs hold x, y, rx, ry, angle, largeArc, sweep, so the end point moves from first
    // to last. Any nonzero flag becomes exactly 1.
    const double order[7] = {operands[2], operands[3], operands[4], operands[5] != 0 ? 1.0 : 0.0,
                             operands[6] != 0 ? 1.0 : 0.0, operands[0], operands[1]};
    for (int i = 0; i < 7; ++i)
        out[i] = order[i];
}

// One command as its 1.0 element (rectangles and ellipses have none).
void WritePathItem(CQuirXmlOut& out, int32_t code, const double* v)
{
    // The operand count is fixed by the code: two numbers per point, seven for an arc, one for a
    // close.
    switch (code) {
    case QUIR_PATH_START:
        out.TextElement(u"Start", PathPointText(v[0], v[1]));
        break;
    case QUIR_PATH_CURRENT:
        out.TextElement(u"Current", PathPointText(v[0], v[1]));
        break;
    case QUIR_PATH_LINE:
        out.TextElement(u"Line", PathPointText(v[0], v[1]));
        break;
    case QUIR_PATH_QUADRATIC:
        out.Start(u"QuadraticBezier");
        out.Text(u"Point1", PathPointText(v[0], v[1]));
        out.Text(u"Point2", PathPointText(v[2], v[3]));
        out.End(u"QuadraticBezier");
        break;
    case QUIR_PATH_CUBIC:
        out.Start(u"CubicBezier");
        out.Text(u"Point1", PathPointText(v[0], v[1]));
        out.Text(u"Point2", PathPointText(v[2], v[3]));
        out.Text(u"Point3", PathPointText(v[4], v[5]));
        out.End(u"CubicBezier");
        break;
    case QUIR_PATH_ARC: {
        out.Start(u"Arc");
        out.Text(u"EndPoint", PathPointText(v[0], v[1]));
        // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on u"[" + text.
        std::u16string size = u"[";
        size += PathNumber(v[2]);
        // Radii within 0.0001 of each other are written as one number: 5 and 5 give a single value
        // in the brackets, 5 and 3 give two. The negated test also writes both when either is NaN.
        if (!(std::fabs(v[2] - v[3]) <= 0.0001)) {
            size += u' ';
            size += PathNumber(v[3]);
        }
        size += u']';
        out.Text(u"EllipseSize", CWideString(size.c_str()));
        out.Double(u"RotationAngle", v[4]);
        out.Word(u"LargeArc", v[5] != 0 ? u"true" : u"false");
        out.Word(u"SweepDirection", v[6] != 0 ? u"true" : u"false");
        out.End(u"Arc");
        break;
    }
    case QUIR_PATH_CLOSE:
        // Only this form carries the operand of a close; FormatPathText writes just the letter.
        out.WordElement(u"Close", v[0] != 0 ? u"true" : u"false");
        break;
    default:
        break;
    }
}

}  // namespace

CWideString FormatPathText(const CQuirPath& path)
{
    // Indexed by command code, so the letters must stay in the order of the codes. The blank fills
    // index 0.
    static const char16_t kLetters[] = u" SMLQBACRE";
    std::u16string text;
    for (CQuirPathIterator it(path); !it.AtEnd(); it.Next()) {
        const double* operands = nullptr;
        const int32_t code = it.Current(&operands, nullptr);
        // Keeps the index inside kLetters and PathCommandCount; other codes add nothing to the
        // text.
        if (code < QUIR_PATH_START || code > QUIR_PATH_ELLIPSE)
            continue;
        text += kLetters[code];
        text += u' ';
        if (code == QUIR_PATH_CLOSE)
            continue;
        // Declared outside the if because operands may point into it until the number loop below
        // is done.
        double arc[7];
        if (code == QUIR_PATH_ARC) {
            ArcTextOrder(operands, arc);
            operands = arc;
        }
        for (int32_t i = 0; i < PathCommandCount[code]; ++i)
            text += PathNumber(operands[i]) + u" ";
    }
    // Each letter and number is followed by a space, so the last one has to go.
    if (text.size() >= 2 && text.back() == u' ')
        text.pop_back();
    return CWideString(text.c_str());
}

int32_t WritePathElement(IXmlWriter* writer, CQuirPath& path, const CQuirFileContext* context, int32_t subset,
                         int32_t version)
{
    if (!writer)
        return ZEM_E_INVALID_ARG;
    // A path read without commands (1.0 books hold them where the builder
    // had no element for a rectangle) is written back without commands.
    const bool readEmpty = !path.Compiled && (!path.AbbreviatedData || !path.AbbreviatedData->Text ||
                                              !*path.AbbreviatedData->Text) && path.Operations.empty();
    // Compiling fills path.Commands, which is why the path is not const. readEmpty has to be taken
    // before this call, as it depends on the path not being compiled yet. For such a path a
    // compile error is ignored.
    if (int32_t code = CompilePath(path); code != 0 && !readEmpty)
        return code;
    if (int32_t code = WriteGraphicAttributes(writer, path, context); code != 0)
        return code;
    // Keeps the first failure in its code, which is tested before the children are written.
    CQuirXmlOut out{writer};
    if (!path.Stroke)
        out.Word(u"Stroke", u"false");
    if (path.Fill) {
        out.Word(u"Fill", u"true");
        // Rule has a meaning only for a filled area, so an unfilled path loses it in the output.
        if (path.Rule == 2)
            out.Word(u"Rule", u"Even-Odd");
    }
    if (!out.Ok())
        return out.code;
    if (int32_t code = WriteGraphicChildren(writer, path, subset, version); code != 0)
        return code;
    if (path.Commands.empty())
        return out.code;
    if (version >= 0x101) {
        out.TextElement(u"AbbreviatedData", FormatPathText(path));
    } else {
        // Such a path is refused rather than drawn otherwise.
        if (PathDrawingLeftOut(path, subset, version))
            return ZEM_E_PENDING;
        // Stops at the first writer error; that code is returned below.
        for (CQuirPathIterator it(path); !it.AtEnd() && out.Ok(); it.Next()) {
            const double* operands = nullptr;
            const int32_t code = it.Current(&operands, nullptr);
            WritePathItem(out, code, operands);
        }
    }
    return out.code;
}

const char16_t* PathDrawingLeftOut(CQuirPath& path, int32_t subset, int32_t version)
{
    // A path that does not compile also answers null, so null alone does not prove that it can be
    // written. WritePathElement reports the compile error itself.
    if (version >= 0x101 || CompilePath(path) != 0)
        return nullptr;
    // 1.0 has no element for a rectangle or an ellipse, and arcs only in QUIR_Full.
    for (uint8_t code : path.Commands)
        if (code == QUIR_PATH_RECT || code == QUIR_PATH_ELLIPSE || (code == QUIR_PATH_ARC && subset != 16))
            return u"the rectangles, ellipses and arcs of paths";
    return nullptr;
}
