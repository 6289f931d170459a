/*
 * Builds the drawing content of an annotation as PDF operator text and runs it on a page. Begin
 * prepares the form stream and its resource dictionary. The drawing methods then turn their
 * arguments into operator lines, which Append collects in one growing buffer, while fonts and
 * graphics states also get an entry in the stream's resources. The current graphics state and a
 * stack of saved ones follow the q and Q operators in the text. Flush hands the buffer to the
 * stream, and InterpretInto does so itself when something was drawn before it runs the stream.
 */
#include "annotations/AnnotAppearance.h"

#include "document/AppearanceRun.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "annotations/Annot.h"
#include "hul/PdfStream.h"
#include "object/PdfValueHelpers.h"

namespace {

// First size of the content buffer in bytes. Append only doubles it, so capacities run 256, 512,
// 1024 and so on.
constexpr uint32_t kAppearanceFirstBlock = 256;
// SetDash writes nothing at all for an eleventh length; it does not cut the pattern short.
constexpr uint32_t kAppearanceMaxDashes = 10;

bool AppearanceIsDict(const CHULObjectHandle& value) { return value.GetType() == PDFOBJ_DICTIONARY; }

// BM may be a name or an array of names, and for an array only the first element counts. A missing
// BM is not a name and so reads as Normal.
bool AppearanceBlendIsOther(const CHULObjectHandle& bm)
{
    char buffer[kPdfNameBufferSize];
    CHULObjectHandle name = bm;
    if (bm.GetType() == PDFOBJ_ARRAY)
        name = bm.ArrayGetAt(0);
    return name.GetType() == PDFOBJ_NAME && PdfGetNameText(name, buffer) && std::strcmp(buffer, "Normal") != 0;
}

}  // namespace

// Works in whole thousandths with integer formatting, so the text has neither an exponent nor a
// decimal separator that depends on the locale. 1.5 becomes 1500, then "1.500", then "1.5".
std::string PdfAppearanceNumber(double value)
{
    double magnitude = std::fabs(value);
    // The comparison is negated because NaN fails every comparison and must enter this branch too.
    // The cap keeps the product below at 1e18, which fits 64 bits.
    if (!(magnitude < 1e15))  // NaN and huge values
        magnitude = std::isnan(value) ? 0 : 1e15;
    // Adding a half before the cast rounds to the nearest thousandth: 2.3456 gives 2346 and is
    // written as 2.346.
    const auto scaled = static_cast<unsigned long long>(magnitude * 1000 + 0.5);
    char text[48];
    // The sign depends on the rounded value, so -0.0004 is written as "0" and not "-0".
    std::snprintf(text, sizeof(text), "%s%llu.%03llu", value < 0 && scaled ? "-" : "", scaled / 1000, scaled % 1000);
    std::string out = text;
    // The point stops this loop, so zeros of the integer part survive: "100.000" shrinks to "100."
    // and then to "100".
    while (out.back() == '0')
        out.pop_back();
    if (out.back() == '.')
        out.pop_back();
    return out;
}

// The annotation is kept as a plain pointer and is not owned, so it has to outlive this object.
// The blend flag is worked out once here from the existing resources; after that only SetBlendMode
// raises it.
CPdfAnnotAppearance::CPdfAnnotAppearance(CPdfAnnot* annot, const CHULObjectHandle& stream)
    : m_stream(stream), m_annot(annot)
{
    const CHULObjectHandle resources = PdfDictGet(m_stream.GetStreamDict(), "Resources");
    if (AppearanceIsDict(resources))
        m_nonNormalBlend = UsesNonNormalBlend(resources);
}

CPdfAnnotAppearance::~CPdfAnnotAppearance() = default;

std::unique_ptr<CPdfAnnotAppearance> CPdfAnnotAppearance::Begin(CPdfAnnot* annot)
{
    CDLDoc* doc = annot ? annot->GetDocument() : nullptr;
    CHULObjectHandle dict = PdfNewDictionary(doc, false, 0);
    if (!AppearanceIsDict(dict))
        return nullptr;
    double rect[4];
    annot->GetRect(rect);
    auto numbers = [doc](std::initializer_list<double> values) {
        CHULObjectHandle array = PdfNewArray(doc, 0);
        for (double v : values)
            array.ArrayAdd(CHULObjectHandle(v));
        return array;
    };
    PdfDictSetValue(dict, "Type", PdfMakeName(doc, "XObject"));
    PdfDictSetValue(dict, "Subtype", PdfMakeName(doc, "Form"));
    PdfDictSetValue(dict, "FormType", PdfMakeInteger(1));
    PdfDictSetValue(dict, "Filter", PdfMakeName(doc, "FlateDecode"));
    // The rectangle comes as left, top, right, bottom, while BBox wants the lower corner first.
    // {100, 700, 200, 650} gives BBox [100 650 200 700] and Matrix [1 0 0 1 -100 -650], which
    // moves the lower left corner to the origin and lets the content use page coordinates.
    PdfDictSetValue(dict, "BBox", numbers({rect[0], rect[3], rect[2], rect[1]}));
    PdfDictSetValue(dict, "Matrix", numbers({1, 0, 0, 1, -rect[0], -rect[3]}));
    // Resources exist from the start, so ResourceDict later only has to add the inner dictionaries
    // for fonts and graphics states.
    CHULObjectHandle resources = PdfNewDictionary(doc, false, 0);
    CHULObjectHandle procSet = PdfNewArray(doc, 0);
    procSet.ArrayAdd(PdfMakeName(doc, "PDF"));
    PdfDictSetValue(resources, "ProcSet", procSet);
    PdfDictSetValue(dict, "Resources", resources);
    const CHULObjectHandle stream = PdfCreateStreamObject(doc, nullptr, 0, 0, dict);
    if (stream.GetType() != PDFOBJ_STREAM)
        return nullptr;
    return std::make_unique<CPdfAnnotAppearance>(annot, stream);
}

// Append tests this for every operator line. Methods that also change resources or text state test
// it first themselves, so that a stream without memory data keeps its dictionary unchanged as
// well.
bool CPdfAnnotAppearance::IsLive() const
{
    return m_stream.GetType() == PDFOBJ_STREAM && m_stream.GetMemoryStream() != nullptr;
}

// Looks at every graphics state listed in the resources, whether or not the content selects it,
// and stops at the first one with another blend mode.
bool CPdfAnnotAppearance::UsesNonNormalBlend(const CHULObjectHandle& resources)
{
    const CHULObjectHandle states = PdfDictGet(resources, "ExtGState");
    if (!AppearanceIsDict(states))
        return false;
    for (int32_t i = 0; i < states.DictGetCount(); ++i) {
        const CHULObjectHandle state = PdfResolve(states.DictGetValueAt(i));
        if (AppearanceIsDict(state) && AppearanceBlendIsOther(PdfDictGet(state, "BM")))
            return true;
    }
    return false;
}

// Adds the line as a whole or not at all. With 250 bytes used, a line of 20 needs 270, so the
// capacity doubles from 256 to 512 and the old bytes are copied over.
void CPdfAnnotAppearance::Append(const std::string& line)
{
    if (!IsLive())
        return;
    // The block is made on the first line written, and again on the first line after Reset, which
    // frees it and sets the capacity to zero.
    if (!m_buffer) {
        m_buffer.reset(new char[kAppearanceFirstBlock]());
        m_capacity = kAppearanceFirstBlock;
    }
    // Counted in 64 bits so that doubling cannot wrap around before the limit is tested. The
    // largest capacity that passes is 2^31; the next doubling exceeds 32 bits, and the line is
    // dropped with the buffer left as it was.
    uint64_t capacity = m_capacity;
    while (m_used + line.size() > capacity)
        capacity *= 2;
    if (capacity > UINT32_MAX)
        return;  // content beyond 4 GiB is not written
    if (capacity != m_capacity) {
        std::unique_ptr<char[]> grown(new char[capacity]());
        std::memcpy(grown.get(), m_buffer.get(), m_used);
        m_buffer = std::move(grown);
        m_capacity = static_cast<uint32_t>(capacity);
    }
    std::memcpy(m_buffer.get() + m_used, line.data(), line.size());
    m_used += static_cast<uint32_t>(line.size());
    // Tells InterpretInto that the buffer has to reach the stream before a run. Only Reset clears
    // it.
    m_changed = true;
}

// Each operand is followed by a space, so {10, 20.5} with "m" gives "10 20.5 m".
void CPdfAnnotAppearance::Line(std::initializer_list<double> operands, const char* op)
{
    std::string line;
    for (double v : operands)
        line += PdfAppearanceNumber(v) + " ";
    line += op;
    line += '\n';
    Append(line);
}

void CPdfAnnotAppearance::SetLineWidth(double width) { Line({width}, "w"); }

// 0 is a butt cap, 1 round and 2 a projecting square; a value outside that range falls back to 0.
void CPdfAnnotAppearance::SetLineCap(int32_t cap)
{
    Append(std::to_string(cap >= 0 && cap <= 2 ? cap : 0) + " J\n");
}

// 0 is a miter join, 1 round and 2 bevel, with 0 again for a value out of range.
void CPdfAnnotAppearance::SetLineJoin(int32_t join)
{
    Append(std::to_string(join >= 0 && join <= 2 ? join : 0) + " j\n");
}

void CPdfAnnotAppearance::SetMiterLimit(double limit) { Append(PdfAppearanceNumber(limit) + " M \n"); }

// Lengths {3, 2} with phase 0 give "[ 3 2] 0 d". A count of zero is valid even with null lengths
// and writes an empty array, which means a solid line.
void CPdfAnnotAppearance::SetDash(double phase, const double* lengths, uint32_t count)
{
    if (count > kAppearanceMaxDashes || (count && !lengths))
        return;
    std::string line = "[";
    for (uint32_t i = 0; i < count; ++i) {
        line += ' ';
        line += PdfAppearanceNumber(lengths[i]);
    }
    line += "] ";
    line += PdfAppearanceNumber(phase);
    line += " d\n";
    Append(line);
}

void CPdfAnnotAppearance::SetFlatness(int32_t flatness) { Append(std::to_string(flatness) + " i\n"); }

// Finds the inner dictionary, or creates it and its parent on the way, and stores each in its
// owner before returning. Creation can fail, so callers test the type of the result.
CHULObjectHandle CPdfAnnotAppearance::ResourceDict(const char* key)
{
    CDLDoc* doc = m_annot ? m_annot->GetDocument() : nullptr;
    const CHULObjectHandle dict = m_stream.GetStreamDict();
    CHULObjectHandle resources = PdfDictGet(dict, "Resources");
    if (!AppearanceIsDict(resources)) {
        resources = PdfNewDictionary(doc, false, 0);
        PdfDictSetValue(dict, "Resources", resources);
    }
    CHULObjectHandle inner = PdfDictGet(resources, key);
    if (!AppearanceIsDict(inner)) {
        inner = PdfNewDictionary(doc, false, 0);
        PdfDictSetValue(resources, key, inner);
    }
    return inner;
}

// Copies the blend mode and both alphas of the current state, so each new state is complete by
// itself. SetOpacity(0.5) followed by SetBlendMode(1) leaves a second state with Multiply and both
// alphas at 0.5.
CHULObjectHandle CPdfAnnotAppearance::AddGraphicsState(const char* name)
{
    CDLDoc* doc = m_annot ? m_annot->GetDocument() : nullptr;
    CHULObjectHandle states = ResourceDict("ExtGState");
    CHULObjectHandle state = PdfNewDictionary(doc, false, 0);
    if (!AppearanceIsDict(states) || !AppearanceIsDict(state))
        return CHULObjectHandle();
    PdfDictSetValue(state, "Type", PdfMakeName(doc, "ExtGState"));
    PdfDictSetValue(state, "AIS", PdfMakeBool(false));
    // Before the first state has been made there is nothing to inherit, and the new dictionary
    // gets only its fixed entries.
    if (AppearanceIsDict(m_state)) {
        const CHULObjectHandle bm = PdfDictGet(m_state, "BM");
        if (bm.GetType() == PDFOBJ_NAME)
            PdfDictSetValue(state, "BM", bm);
        for (const char* key : {"CA", "ca"}) {
            const CHULObjectHandle value = PdfDictGet(m_state, key);
            if (value.IsNumber())
                PdfDictSetValue(state, key, value);
        }
    }
    PdfDictSetValue(states, name, state);
    m_state = state;
    return state;
}

// Sets the new entries after the inherited ones, so they replace the copies. The dictionary is
// filled before the gs operator that selects it is written.
void CPdfAnnotAppearance::GraphicsStateLine(const char* entry1, const CHULObjectHandle& value1, const char* entry2,
                                            const CHULObjectHandle& value2)
{
    if (!IsLive())
        return;
    char name[32];
    // The counter goes on across Reset, so a name is not used twice by the same object.
    std::snprintf(name, sizeof(name), "VemraGS_%d", m_stateCounter++);
    const CHULObjectHandle state = AddGraphicsState(name);
    if (!AppearanceIsDict(state))
        return;
    PdfDictSetValue(state, entry1, value1);
    if (entry2)
        PdfDictSetValue(state, entry2, value2);
    Append(std::string("/") + name + " gs\n");
}

// CA applies to strokes and ca to fills; both get the same value. Values are held to 0 to 1, and
// NaN fails both comparisons and becomes 0.
void CPdfAnnotAppearance::SetOpacity(double alpha)
{
    const double clamped = alpha > 1 ? 1 : (alpha > 0 ? alpha : 0);
    GraphicsStateLine("CA", CHULObjectHandle(clamped), "ca", CHULObjectHandle(clamped));
}

void CPdfAnnotAppearance::SetBlendMode(int32_t mode)
{
    CDLDoc* doc = m_annot ? m_annot->GetDocument() : nullptr;
    GraphicsStateLine("BM", PdfMakeName(doc, mode == 1 ? "Multiply" : "Normal"), nullptr, CHULObjectHandle());
    // A later change back to Normal leaves the flag set, since content already written may still
    // use Multiply.
    if (mode == 1 && IsLive())
        m_nonNormalBlend = true;
}

// Keeps the current state in step with the q operator. Without the stack, a state made after
// RestoreState would inherit an opacity that Q has already undone.
void CPdfAnnotAppearance::SaveState()
{
    if (!IsLive())
        return;
    m_saved.push_back(m_state);
    Append("q\n");
}

void CPdfAnnotAppearance::RestoreState()
{
    if (!IsLive())
        return;
    if (!m_saved.empty()) {
        m_state = m_saved.back();
        m_saved.pop_back();
    }
    Append("Q\n");
}

void CPdfAnnotAppearance::ConcatMatrix(double a, double b, double c, double d, double e, double f)
{
    Line({a, b, c, d, e, f}, "cm");
}

void CPdfAnnotAppearance::MoveTo(double x, double y) { Line({x, y}, "m"); }
void CPdfAnnotAppearance::LineTo(double x, double y) { Line({x, y}, "l"); }

// count is the number of points, not of doubles: 3 points read 6 values. The path is only built
// here and needs a painting call afterwards.
void CPdfAnnotAppearance::DrawPolyline(const double* points, uint32_t count)
{
    if (!points || count == 0)
        return;
    MoveTo(points[0], points[1]);
    for (uint32_t i = 1; i < count; ++i)
        LineTo(points[2 * i], points[2 * i + 1]);
}

void CPdfAnnotAppearance::CurveTo(double x1, double y1, double x2, double y2, double x3, double y3)
{
    Line({x1, y1, x2, y2, x3, y3}, "c");
}

void CPdfAnnotAppearance::ClosePath() { Append("h\n"); }

// The re operator takes the lower left corner, the width and the height. {100, 700, 200, 650}
// gives "100 650 100 50 re".
void CPdfAnnotAppearance::Rectangle(const double rect[4])
{
    Line({rect[0], rect[3], rect[2] - rect[0], rect[1] - rect[3]}, "re");
}

void CPdfAnnotAppearance::Stroke() { Append("S\n"); }
// The starred operators here and below use the even-odd rule, the plain ones the nonzero winding
// rule.
void CPdfAnnotAppearance::Fill(bool nonzero) { Append(nonzero ? "f\n" : "f*\n"); }
void CPdfAnnotAppearance::FillStroke(bool nonzero) { Append(nonzero ? "B\n" : "B*\n"); }
void CPdfAnnotAppearance::EndPath() { Append("n\n"); }
// W only marks the path as a clip; it takes effect with the next painting operator. Call this
// after building the path and before EndPath, Stroke or a fill.
void CPdfAnnotAppearance::Clip(bool nonzero) { Append(nonzero ? "W\n" : "W*\n"); }

// The count picks the colour space: 1 is grey, 3 is RGB and 4 is CMYK. Capital operators set the
// stroke colour, and the lower case ones in SetFillColor set the fill colour.
void CPdfAnnotAppearance::SetStrokeColor(const double* c, int32_t count)
{
    if (!c)
        return;
    if (count == 1)
        Line({c[0]}, "G");
    else if (count == 3)
        Line({c[0], c[1], c[2]}, "RG");
    else if (count == 4)
        Line({c[0], c[1], c[2], c[3]}, "K");
}

void CPdfAnnotAppearance::SetFillColor(const double* c, int32_t count)
{
    if (!c)
        return;
    if (count == 1)
        Line({c[0]}, "g");
    else if (count == 3)
        Line({c[0], c[1], c[2]}, "rg");
    else if (count == 4)
        Line({c[0], c[1], c[2], c[3]}, "k");
}

void CPdfAnnotAppearance::BeginText()
{
    if (!IsLive())
        return;
    // The position exists only inside a text object and doubles as the flag MoveText tests. It
    // starts at 0, 0 because BT puts the text position at the origin.
    if (!m_textPosition)
        m_textPosition.reset(new double[2]{0, 0});
    Append("BT \n");
}

void CPdfAnnotAppearance::EndText()
{
    if (!IsLive())
        return;
    m_textPosition.reset();
    Append("ET \n");
}

// Stores a font dictionary under one fixed name per kind, so calling it again replaces the entry
// instead of adding one. No font file is embedded; the viewer has to find the font by its name.
void CPdfAnnotAppearance::SetFont(bool chinese, int32_t size)
{
    if (!IsLive())
        return;
    CDLDoc* doc = m_annot ? m_annot->GetDocument() : nullptr;
    CHULObjectHandle fonts = ResourceDict("Font");
    CHULObjectHandle font = PdfNewDictionary(doc, false, 0);
    if (!AppearanceIsDict(fonts) || !AppearanceIsDict(font))
        return;
    auto name = [doc](const char* text) { return PdfMakeName(doc, text); };
    PdfDictSetValue(font, "Type", name("Font"));
    if (chinese) {
        PdfDictSetValue(font, "Subtype", name("Type0"));
        PdfDictSetValue(font, "BaseFont", name("SimSun"));
        // This encoding reads the string as GBK codes, which fits what ShowText writes where the
        // ANSI code page is GBK.
        PdfDictSetValue(font, "Encoding", name("GBK-EUC-H"));
        CHULObjectHandle cid = PdfNewDictionary(doc, false, 0);
        PdfDictSetValue(cid, "Type", name("Font"));
        PdfDictSetValue(cid, "Subtype", name("CIDFontType2"));
        PdfDictSetValue(cid, "BaseFont", name("SimSun"));
        // No separate width list is written, so this default applies to every glyph: 1000
        // thousandths, one full em.
        PdfDictSetValue(cid, "DW", PdfMakeInteger(1000));
        CHULObjectHandle info = PdfNewDictionary(doc, false, 0);
        PdfDictSetValue(info, "Ordering", PdfMakeString("GB1", 3));
        PdfDictSetValue(info, "Registry", PdfMakeString("Adobe", 5));
        PdfDictSetValue(info, "Supplement", PdfMakeInteger(2));
        PdfDictSetValue(cid, "CIDSystemInfo", info);
        CHULObjectHandle descriptor = PdfNewDictionary(doc, false, 0);
        PdfDictSetValue(descriptor, "Type", name("FontDescriptor"));
        PdfDictSetValue(descriptor, "Flags", PdfMakeInteger(32));
        PdfDictSetValue(descriptor, "FontName", name("SimSun"));
        // The box and the metrics below share one scale of 1000 units to the em, and its lower and
        // upper edges, -145 and 859, match Descent and Ascent.
        CHULObjectHandle box = PdfNewArray(doc, 0);
        for (int32_t v : {-8, -145, 1000, 859})
            box.ArrayAdd(PdfMakeInteger(v));
        PdfDictSetValue(descriptor, "FontBBox", box);
        PdfDictSetValue(descriptor, "Ascent", PdfMakeInteger(859));
        PdfDictSetValue(descriptor, "Descent", PdfMakeInteger(-145));
        PdfDictSetValue(descriptor, "CapHeight", PdfMakeInteger(500));
        PdfDictSetValue(descriptor, "ItalicAngle", PdfMakeInteger(0));
        PdfDictSetValue(descriptor, "StemV", PdfMakeInteger(80));
        PdfDictSetValue(cid, "FontDescriptor", descriptor);
        CHULObjectHandle descendants = PdfNewArray(doc, 0);
        descendants.ArrayAdd(cid);
        PdfDictSetValue(font, "DescendantFonts", descendants);
    } else {
        PdfDictSetValue(font, "Subtype", name("Type1"));
        // One of the standard PDF fonts, so it needs no widths or descriptor.
        PdfDictSetValue(font, "BaseFont", name("Helvetica"));
    }
    PdfDictSetValue(fonts, chinese ? "Song" : "Helv", font);
    Append(std::string(chinese ? "/Song " : "/Helv ") + std::to_string(size) + " Tf\n");
}

void CPdfAnnotAppearance::MoveText(double x, double y)
{
    if (!IsLive() || !m_textPosition)
        return;  // only between BeginText and EndText
    // Td moves relative to the start of the current line, so the last position is subtracted.
    // Moving to (100, 700) and then to (100, 680) writes "100 700 Td" and "0 -20 Td".
    Line({x - m_textPosition[0], y - m_textPosition[1]}, "Td");
    m_textPosition[0] = x;
    m_textPosition[1] = y;
}

// Escapes the encoded bytes and not the characters, so a backslash byte inside a double-byte code
// is escaped too and reads back intact. The text a(b) becomes (a\(b\)) Tj.
void CPdfAnnotAppearance::ShowText(const char16_t* text)
{
    if (!text || !IsLive())
        return;
    size_t length = 0;
    while (text[length])
        ++length;
    const std::string bytes = PdfEncodeAnsiText(text, length);
    std::string line = "(";
    for (const char c : bytes) {
        if (c == '\\' || c == '(' || c == ')')
            line += '\\';
        line += c;
    }
    Append(line + ") Tj\n");
}

void CPdfAnnotAppearance::ShowTextAt(const char16_t* text, double x, double y)
{
    MoveText(x, y);
    ShowText(text);
}

void CPdfAnnotAppearance::Reset()
{
    if (!IsLive())
        return;
    m_changed = false;
    m_textPosition.reset();
    m_buffer.reset();
    m_used = 0;
    m_capacity = 0;
    const CHULObjectHandle resources = PdfDictGet(m_stream.GetStreamDict(), "Resources");
    if (AppearanceIsDict(resources)) {
        // With the content gone nothing refers to these entries any more. ProcSet stays, and later
        // drawing creates both dictionaries again through ResourceDict.
        resources.DictRemoveByName("Font");
        resources.DictRemoveByName("ExtGState");
    }
}

// Length is updated together with the data, since the two have to agree. The buffer is kept, so
// drawing can go on and be flushed again with the full content.
bool CPdfAnnotAppearance::Flush()
{
    if (!IsLive())
        return false;
    m_stream.GetMemoryStream()->SetData(m_buffer.get(), m_used);
    PdfDictSetValue(m_stream.GetStreamDict(), "Length", PdfMakeInteger(static_cast<int32_t>(m_used)));
    return true;
}

// Needs a stream but not a live one, so an appearance from the file runs as well; only the flush
// is limited to drawn content. The rectangle is fetched at each run, so the current one decides
// the placement.
bool CPdfAnnotAppearance::InterpretInto(CDLDoc* document, const CSLState& page, CPdfContentContext* context,
                                        CPdfColorSpace* gray, int32_t mode, ISLGroupSink* groups,
                                        CPdfContentResources* collector, CPdfContentResourceRef* graphicList,
                                        CSLContentStream* run)
{
    if (m_stream.GetType() != PDFOBJ_STREAM || !m_annot)
        return false;
    // What was drawn shows before the save writes it (the bytes stay
    // unencoded in memory, as they are read).
    if (IsLive() && m_changed)
        Flush();
    double rect[4];
    m_annot->GetRect(rect);
    return PdfRunAppearance(document, m_stream, rect, page, context, gray, mode, groups, collector, graphicList, run);
}
