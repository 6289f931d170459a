// hul_pdf annots list IN.pdf [--page N]
//   every annotation of every page (or of page N) as a JSON array
// hul_pdf annots edit IN.pdf OUT.pdf SCRIPT
//   the script's lines, in order, then a save to OUT.pdf. Lines:
//     page N                      the page the next lines work on (1-based; 1 first)
//     add SUBTYPE L B R T         a new annotation of that Subtype over the
//                                 rectangle, with a drawn appearance (its colour
//                                 as set before, or red); it takes the next index
//     remove INDEX | remove-all
//     set INDEX FIELD VALUE...    FIELD: contents, name, title, moddate,
//        creationdate, intent, da (text: the rest of the line, UTF-8);
//        flags, icon, quadding, symbol, highlight N; open 0|1; state N 0|1;
//        opacity, border-width, h, v X; rect L B R T; color, interior C...;
//        dash D...; points X1 Y1 X2 Y2; matrix A B C D E F; rd L T R B;
//        cloud 0|1 I; line-ending start|end STYLE; vertices, callout X Y ...;
//        quads X1 Y1 ... (8 each); stroke X Y ...; popup, irt, parent INDEX
//        (-1: none; irt takes "group" after the index)
//   A line that cannot be done ends the run with its number; nothing is saved.
#include "HulAnnots.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "hul/HULAnnot.h"
#include "hul/HULKernel.h"
#include "platform/CodePage.h"

namespace {

// The position in this table is the annotation kind: Describe looks a name up by kind, and
// Editor::Add searches the names to get a kind back. Slot 0 is null because kind 0 names no
// subtype, so both lookups start at 1. The order must agree with the kind numbers of the
// annotation interfaces.
const char* const kSubtypes[] = {nullptr,     "Text",  "Popup", "Link",  "FreeText", "Highlight", "Underline",
                                 "Squiggly",  "StrikeOut", "Caret", "Stamp", "Ink",  "Line", "FileAttachment",
                                 "Sound",     "Movie", "Screen", "Watermark", "Polygon", "PolyLine", "Square",
                                 "Circle"};
// Counts the null slot too, so the kinds with a name run from 1 to 21. It must grow together with
// the table, since both lookups use it as their bound.
constexpr int32_t kKinds = 22;

// Asks an object for one of its interfaces; a null object gives null, so the result of a failed
// lookup can be passed straight in. The cast is not checked at run time, so T has to be the
// interface that id stands for.
template <class T>
T* Query(IPdfAnnotUnknown* object, int32_t id)
{
    return object ? static_cast<T*>(object->QueryInterface(id)) : nullptr;
}

// Builds the members of one JSON object as text, without the outer braces, which Describe adds at
// the end. Members appear in the order of the calls.
struct Json {
    std::string out;
    // True until the first key is written; it decides whether Key puts a comma in front.
    bool first = true;
    // Writes the separator, the quoted key and the colon, and leaves the text ready for a value,
    // so a caller must append exactly one value next. The key is not escaped and has to be plain
    // text.
    void Key(const char* key)
    {
        out += first ? "" : ", ";
        first = false;
        out += "\"";
        out += key;
        out += "\": ";
    }
    void Number(const char* key, double value)
    {
        Key(key);
        char buffer[64];
        // JSON has no NaN or infinity, so those become 0. Six significant digits are kept:
        // 612.12345 is written as 612.123.
        std::snprintf(buffer, sizeof(buffer), "%.6g", std::isfinite(value) ? value : 0.0);
        out += buffer;
    }
    void Bool(const char* key, bool value)
    {
        Key(key);
        out += value ? "true" : "false";
    }
    void Null(const char* key)
    {
        Key(key);
        out += "null";
    }
    // A null pointer becomes the JSON value null, while an empty string stays "", so a reader can
    // tell the two apart.
    void Text(const char* key, const char16_t* text)
    {
        if (!text)
            return Null(key);
        // Text that does not convert to UTF-8 is written as an empty string instead of stopping
        // the listing.
        RawText(key, platform::Utf16ToUtf8(text).value_or(std::string()));
    }
    void RawText(const char* key, const std::string& text)
    {
        Key(key);
        out += '"';
        // The bytes are taken as unsigned so that UTF-8 bytes from 0x80 up are not seen as
        // negative, which would send them into the control character branch. They are copied as
        // they stand.
        for (unsigned char c : text) {
            if (c == '"' || c == '\\') {
                out += '\\';
                out += static_cast<char>(c);
            } else if (c < 0x20) {
                char buffer[8];
                std::snprintf(buffer, sizeof(buffer), "\\u%04x", c);
                out += buffer;
            } else {
                out += static_cast<char>(c);
            }
        }
        out += '"';
    }
    // Writes an array of count numbers. With a count of 0 the result is [] and values is not read,
    // so it may then be null. Values that are not finite become 0, as in Number.
    void Numbers(const char* key, const double* values, size_t count)
    {
        Key(key);
        out += "[";
        for (size_t i = 0; i < count; ++i) {
            char buffer[64];
            std::snprintf(buffer, sizeof(buffer), "%s%.6g", i ? ", " : "", std::isfinite(values[i]) ? values[i] : 0.0);
            out += buffer;
        }
        out += "]";
    }
    // Refers to another annotation by its position in the list, the same index that the edit
    // script takes; no annotation gives null.
    void Index(const char* key, IPdfAnnotList* list, const IPdfAnnot* annot)
    {
        if (!annot)
            return Null(key);
        Number(key, list->IndexOf(annot));
    }
};

// Adds the members that depend on the kind. The queried interfaces are used without a null test,
// so each case must ask for the interface that belongs to its kind. Getters that take &values hand
// back a pointer and return a count of items, not of numbers, so the count is multiplied by the
// numbers per item.
void DescribeKind(Json& json, IPdfAnnot* annot, IPdfAnnotList* list)
{
    const double* values = nullptr;
    uint32_t count = 0;
    switch (annot->GetKind()) {
    case PDFANNOT_TEXT: {
        auto* text = Query<IPdfTextAnnot>(annot, PDFANNOT_IID_TEXT);
        json.Bool("open", text->GetOpen());
        json.Number("icon", text->GetIcon());
        json.Number("state", text->GetState());
        json.Number("state_model", text->GetStateModel());
        break;
    }
    case PDFANNOT_POPUP: {
        auto* popup = Query<IPdfPopupAnnot>(annot, PDFANNOT_IID_POPUP);
        json.Index("parent", list, popup->GetParent());
        json.Bool("open", popup->GetOpen());
        break;
    }
    case PDFANNOT_LINK: {
        auto* link = Query<IPdfLinkAnnot>(annot, PDFANNOT_IID_LINK);
        json.Number("highlight", link->GetHighlightMode());
        // A quad is four points, so eight numbers: two quads give an array of 16.
        count = link->GetQuadPoints(&values);
        json.Numbers("quads", values, count * 8);
        break;
    }
    case PDFANNOT_FREETEXT: {
        auto* free = Query<IPdfFreeTextAnnot>(annot, PDFANNOT_IID_FREETEXT);
        json.Text("da", free->GetDefaultAppearance());
        json.Number("quadding", free->GetQuadding());
        count = free->GetCalloutLine(&values);
        json.Numbers("callout", values, count * 2);
        double rd[4];
        free->GetRectDifferences(rd);
        json.Numbers("rd", rd, 4);
        json.Bool("cloudy", free->GetCloudy());
        // The argument chooses the end of the line: true is the start and false the end, as in the
        // Line case below.
        json.Number("line_ending_end", free->GetLineEnding(false));
        break;
    }
    // The four text markup kinds share one interface, so one case reads the quads of them all.
    case PDFANNOT_HIGHLIGHT:
    case PDFANNOT_UNDERLINE:
    case PDFANNOT_SQUIGGLY:
    case PDFANNOT_STRIKEOUT:
        count = Query<IPdfTextMarkupAnnot>(annot, PDFANNOT_IID_TEXTMARKUP)->GetQuadPoints(&values);
        json.Numbers("quads", values, count * 8);
        break;
    case PDFANNOT_CARET:
        json.Number("symbol", Query<IPdfCaretAnnot>(annot, PDFANNOT_IID_CARET)->GetSymbol());
        break;
    case PDFANNOT_STAMP: json.Number("icon", Query<IPdfStampAnnot>(annot, PDFANNOT_IID_STAMP)->GetIcon()); break;
    case PDFANNOT_INK: {
        auto* ink = Query<IPdfInkAnnot>(annot, PDFANNOT_IID_INK);
        json.Key("strokes");
        json.out += "[";
        // The strokes form an array of arrays, which Json has no call for. Each stroke is
        // therefore written as a member of a temporary Json and its key is cut off again.
        for (uint32_t i = 0; i < ink->GetStrokeCount(); ++i) {
            Json stroke;
            const uint32_t points = ink->GetStroke(i, &values);
            stroke.Numbers("p", values, points * 2);
            // Removes the five characters of the key, so "p": [1, 2, 3, 4] leaves [1, 2, 3, 4].
            // The literal here must match the key passed to Numbers and the way Key formats it.
            json.out += (i ? ", " : "") + stroke.out.substr(std::strlen("\"p\": "));
        }
        json.out += "]";
        break;
    }
    case PDFANNOT_LINE: {
        auto* line = Query<IPdfLineAnnot>(annot, PDFANNOT_IID_LINE);
        // The points can be missing, and null is written then, because Numbers would read four
        // values from the pointer.
        if (line->GetPoints())
            json.Numbers("points", line->GetPoints(), 4);
        else
            json.Null("points");
        count = line->GetInteriorColor(&values);
        json.Numbers("interior", values, count);
        json.Number("line_ending_start", line->GetLineEnding(true));
        json.Number("line_ending_end", line->GetLineEnding(false));
        break;
    }
    case PDFANNOT_FILEATTACHMENT: {
        auto* file = Query<IPdfFileAttachmentAnnot>(annot, PDFANNOT_IID_FILEATTACHMENT);
        json.Number("icon", file->GetIcon());
        json.Text("file_name", file->GetFileName());
        json.Text("unicode_file_name", file->GetUnicodeFileName());
        json.Bool("embedded", file->HasEmbeddedFile());
        json.Text("mime_type", file->GetMimeType());
        json.Number("file_size", file->GetFileSize());
        // The pointer is needed for the call, but the bytes themselves are not listed, just their
        // length.
        const uint8_t* data = nullptr;
        json.Number("data_length", file->GetFileData(&data));
        break;
    }
    case PDFANNOT_SOUND: {
        auto* sound = Query<IPdfSoundAnnot>(annot, PDFANNOT_IID_SOUND);
        json.Number("rate", sound->GetRate());
        json.Number("channels", sound->GetChannels());
        json.Number("bits", sound->GetBitsPerSample());
        json.Number("encoding", sound->GetEncoding());
        break;
    }
    case PDFANNOT_MOVIE: {
        auto* movie = Query<IPdfMovieAnnot>(annot, PDFANNOT_IID_MOVIE);
        json.Text("title", movie->GetTitle());
        json.Text("file_name", movie->GetFileName());
        json.Number("rotation", movie->GetRotation());
        break;
    }
    case PDFANNOT_SCREEN:
        json.Bool("embedded", Query<IPdfScreenAnnot>(annot, PDFANNOT_IID_SCREEN)->HasEmbeddedFile());
        break;
    case PDFANNOT_WATERMARK: {
        auto* mark = Query<IPdfWatermarkAnnot>(annot, PDFANNOT_IID_WATERMARK);
        // As with the points of a line, a missing matrix is written as null and not read.
        if (mark->GetMatrix())
            json.Numbers("matrix", mark->GetMatrix(), 6);
        else
            json.Null("matrix");
        json.Number("h", mark->GetH());
        json.Number("v", mark->GetV());
        break;
    }
    case PDFANNOT_POLYGON:
    case PDFANNOT_POLYLINE: {
        auto* polygon = Query<IPdfPolygonAnnot>(annot, PDFANNOT_IID_POLYGON);
        count = polygon->GetVertices(&values);
        json.Numbers("vertices", values, count * 2);
        break;
    }
    case PDFANNOT_SQUARE:
    case PDFANNOT_CIRCLE: {
        auto* square = Query<IPdfSquareCircleAnnot>(annot, PDFANNOT_IID_SQUARECIRCLE);
        count = square->GetInteriorColor(&values);
        json.Numbers("interior", values, count);
        json.Bool("cloudy", square->GetCloudy());
        break;
    }
    default: break;
    }
}

// Makes the JSON object for one annotation: first the members common to every kind, then the
// markup ones if it has that interface, then those of its kind. The page is 1-based and the index
// is the 0-based position that edit scripts use.
std::string Describe(int32_t page, int32_t index, IPdfAnnot* annot, IPdfAnnotList* list)
{
    Json json;
    json.Number("page", page);
    json.Number("index", index);
    const int32_t kind = annot->GetKind();
    json.Number("kind", kind);
    // A kind outside the table gets a null subtype, but its number is still listed under "kind".
    if (kind > 0 && kind < kKinds)
        json.RawText("subtype", kSubtypes[kind]);
    else
        json.Null("subtype");
    double rect[4];
    annot->GetRect(rect);
    // GetRect fills left, top, right, bottom, while the output uses the PDF order left, bottom,
    // right, top. So 10, 100, 60, 40 is listed as 10, 40, 60, 100. Editor::Set does the reverse
    // swap.
    const double pdfRect[4] = {rect[0], rect[3], rect[2], rect[1]};
    json.Numbers("rect", pdfRect, 4);
    json.Number("flags", annot->GetFlags());
    json.Text("contents", annot->GetContents());
    json.Text("name", annot->GetName());
    json.Text("moddate", annot->GetModDate());
    const double* values = nullptr;
    uint32_t count = annot->GetColor(&values);
    json.Numbers("color", values, count);
    json.Number("border_width", annot->GetBorderWidth());
    count = annot->GetDashArray(&values);
    json.Numbers("dash", values, count);
    // Not every annotation has the markup interface; without it these members are left out, not
    // written as null.
    if (auto* markup = Query<IPdfMarkupAnnot>(annot, PDFANNOT_IID_MARKUP)) {
        json.Text("title", markup->GetTitle());
        json.Number("opacity", markup->GetOpacity());
        json.Text("creationdate", markup->GetCreationDate());
        json.Index("popup", list, markup->GetPopup());
        json.Index("irt", list, markup->GetInReplyTo());
        json.Number("reply_type", markup->GetReplyType());
    }
    // The editing interface may be absent. That is reported as "editable" false, and Editor::Set
    // refuses such an annotation.
    auto* common = Query<IHULAnnot>(annot, PDFANNOT_IID_PUBLIC_ANNOT);
    json.Bool("editable", common != nullptr);
    json.Bool("appearance", common && common->GetAppearance());
    DescribeKind(json, annot, list);
    return "{" + json.out + "}";
}

// The page's list (read and public), or false with a message.
bool PageList(CDLDoc* doc, int32_t page, IHULAnnotList** list, IPdfAnnotList** read)
{
    // Pages are 1-based, and a number below 1 is turned away here without asking the document.
    CDLPage* object = page >= 1 ? static_cast<IHULDoc*>(doc)->GetPage(page) : nullptr;
    // This call reports success as 1, unlike HUL_CreateDoc, where 0 is success.
    if (!object || HUL_GetPageAnnotations(object, list) != 1) {
        std::fprintf(stderr, "hul_pdf: page %d has no annotation list\n", page);
        return false;
    }
    *read = Query<IPdfAnnotList>(*list, PDFANNOT_IID_LIST);
    // Both results are views of the same list: one has the calls that change it, the other the
    // calls that read it.
    return *read != nullptr;
}

// Owns the document for the length of a command. Callers must test doc after construction, since a
// null doc is the sign that opening failed.
struct OpenDoc {
    CDLDoc* doc = nullptr;
    explicit OpenDoc(const std::string& path)
    {
        // The constructor cannot return a result, so on failure it leaves early with doc null.
        if (HUL_CreateDoc(&doc) != 0 || !doc)
            return;
        auto wide = platform::Utf8ToUtf16(path);
        if (!wide || !static_cast<IHULDoc*>(doc)->OpenFile(wide->c_str()) ||
            static_cast<IHULDoc*>(doc)->GetPageCount() <= 0) {
            std::fprintf(stderr, "hul_pdf: %s does not open\n", path.c_str());
            // The half-opened document is given up here. Callers then test doc for null, so this
            // relies on the call clearing the pointer whose address it gets.
            HUL_DestroyDoc(&doc);
        }
    }
    ~OpenDoc() { HUL_DestroyDoc(&doc); }
    // A copy would hold the same pointer, and both destructors would then destroy one document.
    OpenDoc(const OpenDoc&) = delete;
    OpenDoc& operator=(const OpenDoc&) = delete;
};

// Returns 0 when the array was printed, 1 when the document or a page fails, and 2 when the
// arguments do not fit the usage.
int List(const std::vector<std::string>& args)
{
    // 0 means that no single page was chosen and all pages are listed.
    int32_t only = 0;
    if (args.size() == 3 && args[1] == "--page")
        only = std::atoi(args[2].c_str());
    else if (args.size() != 1)
        return 2;
    OpenDoc open(args[0]);
    if (!open.doc)
        return 1;
    const int32_t pages = static_cast<IHULDoc*>(open.doc)->GetPageCount();
    if (only != 0 && (only < 1 || only > pages)) {
        std::fprintf(stderr, "hul_pdf: %s has no page %d\n", args[0].c_str(), only);
        return 1;
    }
    // The whole array is collected before anything is printed, so a page that fails halfway leaves
    // no cut-off JSON on standard output.
    std::string out = "[";
    bool first = true;
    // With a page chosen, both bounds are that page and the loop runs once: for --page 3 it goes
    // from 3 to 3.
    for (int32_t page = only ? only : 1; page <= (only ? only : pages); ++page) {
        IHULAnnotList* list = nullptr;
        IPdfAnnotList* read = nullptr;
        if (!PageList(open.doc, page, &list, &read))
            return 1;
        for (int32_t i = 0; i < read->GetCount(); ++i) {
            // The flag lives outside the page loop, so the comma is right between pages too, and a
            // page without annotations adds nothing.
            out += first ? "\n  " : ",\n  ";
            first = false;
            out += Describe(page, i, read->GetAnnot(i), read);
        }
    }
    out += "\n]\n";
    std::fputs(out.c_str(), stdout);
    return 0;
}

// One line of an edit script.
class ScriptLine {
public:
    explicit ScriptLine(const std::string& text) : m_text(text), m_in(text) {}
    // Takes the next word between blanks; false when the line has none left.
    bool Word(std::string* out) { return static_cast<bool>(m_in >> *out); }
    // Reads one whole number. The entire word must be used up, so "12a" and "10.5" fail; *out is
    // changed on success alone.
    bool Int(int32_t* out)
    {
        std::string word;
        if (!Word(&word))
            return false;
        char* end = nullptr;
        const long value = std::strtol(word.c_str(), &end, 10);
        // The limits keep the value well inside int32_t before the cast. A number too large for
        // long is clamped by strtol and fails here as well.
        if (*end || value < -1000000 || value > 1000000)
            return false;
        *out = static_cast<int32_t>(value);
        return true;
    }
    bool Number(double* out)
    {
        std::string word;
        if (!Word(&word))
            return false;
        char* end = nullptr;
        *out = std::strtod(word.c_str(), &end);
        // strtod also accepts "inf" and "nan", so the value is tested as well as the end of the
        // word.
        return !*end && std::isfinite(*out);
    }
    // Every number left; false when one is not a number.
    bool Numbers(std::vector<double>* out)
    {
        // Having no numbers left is a success with nothing added, so callers check the size they
        // need. Values are appended, so out should start empty.
        double value = 0;
        while (!AtEnd()) {
            if (!Number(&value))
                return false;
            out->push_back(value);
        }
        return true;
    }
    // Skips blanks before looking, so trailing spaces do not count as leftover input. It must not
    // be called before Rest, because the leading spaces of the text would be lost.
    bool AtEnd()
    {
        m_in >> std::ws;
        return m_in.eof();
    }
    // The rest of the line, one space after the field skipped.
    std::u16string Rest()
    {
        std::string rest;
        // Reading to the end of the line also sets the end-of-stream state, which is why the AtEnd
        // check after a text field holds.
        std::getline(m_in, rest);
        if (!rest.empty() && rest[0] == ' ')
            rest.erase(0, 1);
        // Text that is not valid UTF-8 gives an empty string, the same as a field with no value.
        return platform::Utf8ToUtf16(rest).value_or(std::u16string());
    }

private:
    std::string m_text;
    std::istringstream m_in;
};

// Carries out script lines against one open document. It keeps the chosen page's list and the
// current colour from line to line, and borrows the document, which has to outlive it. Changes
// stay in the open document until Edit saves it.
class Editor {
public:
    explicit Editor(CDLDoc* doc) : m_doc(doc) {}
    bool Run(ScriptLine& line);

private:
    bool Select(int32_t page) { return PageList(m_doc, page, &m_list, &m_read); }
    // Reads the index that follows "set" and finds its annotation; null when the word is not a
    // number, so the caller needs just one test.
    IPdfAnnot* At(ScriptLine& line)
    {
        int32_t index = 0;
        return line.Int(&index) ? m_read->GetAnnot(index) : nullptr;
    }
    bool Set(ScriptLine& line);
    bool SetKindValue(IPdfAnnot* annot, const std::string& field, ScriptLine& line);
    bool Add(ScriptLine& line);

    CDLDoc* m_doc;
    // Null until a page is chosen, which is how Run knows to select page 1. Select sets this and
    // m_read together.
    IHULAnnotList* m_list = nullptr;
    IPdfAnnotList* m_read = nullptr;
    // The colour for the next added annotation, red until a "set ... color" line changes it.
    std::vector<double> m_colour{1, 0, 0};
};

// Does one line and returns false if it cannot be done, which makes Edit stop without saving. A
// line may therefore fail after it has already changed something.
bool Editor::Run(ScriptLine& line)
{
    std::string command;
    // Blank lines and lines starting with # do nothing and succeed, though Edit still counts them.
    if (!line.Word(&command) || command[0] == '#')
        return true;
    // Page 1 is selected at the first command that needs a page. A script that starts with "page"
    // skips this, so it does not depend on page 1 having a list.
    if (!m_list && command != "page" && !Select(1))
        return false;
    if (command == "page") {
        int32_t page = 0;
        return line.Int(&page) && line.AtEnd() && Select(page);
    }
    if (command == "add")
        return Add(line);
    if (command == "remove") {
        int32_t index = 0;
        // The checks run from left to right, so extra words after the index stop the line before
        // anything is removed.
        return line.Int(&index) && line.AtEnd() && m_list->RemoveAnnot(index) >= 0;
    }
    if (command == "remove-all") {
        m_list->RemoveAll();
        return line.AtEnd();
    }
    if (command == "set")
        return Set(line);
    return false;
}

// Creates the annotation, then gives it its rectangle, colour and a simple drawing. Exactly four
// numbers are needed after the subtype.
bool Editor::Add(ScriptLine& line)
{
    std::string subtype;
    std::vector<double> box;
    if (!line.Word(&subtype) || !line.Numbers(&box) || box.size() != 4)
        return false;
    int32_t kind = 0;
    // A name not in the table leaves kind at 0. The names are compared with their exact case.
    for (int32_t k = 1; k < kKinds; ++k)
        if (subtype == kSubtypes[k])
            kind = k;
    IPdfAnnot* annot = m_list->AddAnnot(kind);
    auto* common = Query<IHULAnnot>(annot, PDFANNOT_IID_PUBLIC_ANNOT);
    if (!common)
        return false;
    // The corners may come in any order and are sorted into left, top, right, bottom. The box 60
    // 100 10 40 becomes 10, 100, 60, 40.
    const double rect[4] = {std::fmin(box[0], box[2]), std::fmax(box[1], box[3]), std::fmax(box[0], box[2]),
                            std::fmin(box[1], box[3])};
    common->SetRect(rect);
    common->SetColor(static_cast<uint32_t>(m_colour.size()), m_colour.data());
    IHULAnnotAppearance* drawing = common->BeginAppearance();
    if (!drawing)
        return false;
    // The appearance: the rectangle, a pale fill and a border of the colour,
    // with a diagonal mark.
    const double inset[4] = {rect[0] + 1, rect[1] - 1, rect[2] - 1, rect[3] + 1};
    // The inset above moves each side in by 1, so that a border 2 wide, centred on its path, stays
    // within the rectangle: 10, 100, 60, 40 becomes 11, 99, 59, 41. The fill maps components from
    // 0..1 to 0.75..1, so red 1, 0, 0 gives 1, 0.75, 0.75.
    std::vector<double> pale;
    for (double c : m_colour)
        pale.push_back(0.75 + c / 4);
    drawing->SetFillColor(pale.data(), static_cast<int32_t>(pale.size()));
    drawing->SetStrokeColor(m_colour.data(), static_cast<int32_t>(m_colour.size()));
    drawing->SetLineWidth(2);
    drawing->Rectangle(inset);
    drawing->FillStroke(true);
    // The diagonal goes from the lower left to the upper right corner of the inset.
    drawing->MoveTo(inset[0], inset[3]);
    drawing->LineTo(inset[2], inset[1]);
    drawing->Stroke();
    // Prints the index for later lines of the script, taking the new annotation to be the last in
    // the list.
    std::printf("added %d\n", m_read->GetCount() - 1);
    return true;
}

// Handles the fields that do not depend on the kind and passes the others to SetKindValue. In each
// condition the name is compared before the value is read, so words are taken from the line just
// for the field that matches. A value that does not parse falls through to SetKindValue, which
// knows none of these names and fails.
bool Editor::Set(ScriptLine& line)
{
    IPdfAnnot* annot = At(line);
    std::string field;
    if (!annot || !line.Word(&field))
        return false;
    auto* common = Query<IHULAnnot>(annot, PDFANNOT_IID_PUBLIC_ANNOT);
    auto* markup = Query<IHULMarkupAnnot>(annot, PDFANNOT_IID_PUBLIC_MARKUP);
    if (!common)
        return false;
    std::vector<double> values;
    double number = 0;
    int32_t integer = 0;
    if (field == "contents")
        common->SetContents(line.Rest().c_str());
    else if (field == "name")
        common->SetName(line.Rest().c_str());
    else if (field == "moddate")
        common->SetModDate(line.Rest().c_str());
    else if (field == "flags" && line.Int(&integer))
        common->SetFlags(integer);
    else if (field == "border-width" && line.Number(&number))
        common->SetBorderWidth(number);
    else if (field == "dash" && line.Numbers(&values))
        common->SetDashArray(values.data(), static_cast<uint32_t>(values.size()));
    else if (field == "color" && line.Numbers(&values) && values.size() <= 4) {
        // Up to four components are accepted, including none, which sets a colour without
        // components.
        common->SetColor(static_cast<uint32_t>(values.size()), values.data());
        // An empty colour is not remembered, so the next "add" still has components to draw with.
        // After "set 0 color 0 0 1" it draws in blue.
        if (!values.empty())
            m_colour = values;
    } else if (field == "rect" && line.Numbers(&values) && values.size() == 4) {
        // The script gives left, bottom, right, top, and SetRect takes left, top, right, bottom.
        const double rect[4] = {values[0], values[3], values[2], values[1]};
        common->SetRect(rect);
    } else if (markup && field == "title")
        markup->SetTitle(line.Rest().c_str());
    else if (markup && field == "creationdate")
        markup->SetCreationDate(line.Rest().c_str());
    else if (markup && field == "intent")
        markup->SetIntent(line.Rest().c_str());
    else if (markup && field == "opacity" && line.Number(&number))
        markup->SetOpacity(number);
    else if (markup && field == "popup" && line.Int(&integer))
        markup->SetPopup(m_read->GetAnnot(integer));
    else if (markup && field == "irt" && line.Int(&integer)) {
        // The word after the index is optional: if it is missing, group stays empty and the link
        // is a plain reply.
        std::string group;
        line.Word(&group);
        markup->SetInReplyTo(group == "group", m_read->GetAnnot(integer));
    } else if (!SetKindValue(annot, field, line))
        return false;
    // Words left over make the line fail even though the value has been set, as with "set 0 flags
    // 4 5"; the run then ends before the save.
    return line.AtEnd();
}

// Tries each editing interface that the annotation has and returns false if none knows the field.
// In "return call, true" the setter's result is dropped and the line succeeds; where the setter's
// result is returned directly, a refusal ends the run.
bool Editor::SetKindValue(IPdfAnnot* annot, const std::string& field, ScriptLine& line)
{
    std::vector<double> values;
    double number = 0;
    int32_t integer = 0;
    int32_t second = 0;
    // Turns the numbers read into a count of items: 16 values are count(8) == 2 quads or count(2)
    // == 8 points. It sees values by reference, so it must be called after Numbers has filled it.
    const auto count = [&values](size_t per) { return static_cast<uint32_t>(values.size() / per); };
    if (auto* text = Query<IHULTextAnnot>(annot, PDFANNOT_IID_PUBLIC_TEXT)) {
        if (field == "open" && line.Int(&integer))
            return text->SetOpen(integer), true;
        if (field == "icon" && line.Int(&integer))
            return text->SetIcon(integer), true;
        if (field == "state" && line.Int(&integer) && line.Int(&second))
            return text->SetState(integer, second != 0), true;
    }
    if (auto* popup = Query<IHULPopupAnnot>(annot, PDFANNOT_IID_PUBLIC_POPUP)) {
        if (field == "open" && line.Int(&integer))
            return popup->SetOpen(integer), true;
        if (field == "parent" && line.Int(&integer))
            return popup->SetParent(m_read->GetAnnot(integer)), true;
    }
    if (auto* link = Query<IHULLinkAnnot>(annot, PDFANNOT_IID_PUBLIC_LINK)) {
        if (field == "highlight" && line.Int(&integer))
            return link->SetHighlightMode(integer), true;
        // Whole quads are required, and none at all passes too. The quad setters take the count
        // first, while the setters for points and colours take the data first.
        if (field == "quads" && line.Numbers(&values) && values.size() % 8 == 0)
            return link->SetQuadPoints(count(8), values.data());
    }
    if (auto* free = Query<IHULFreeTextAnnot>(annot, PDFANNOT_IID_PUBLIC_FREETEXT)) {
        if (field == "da")
            return free->SetDefaultAppearance(line.Rest().c_str()), true;
        if (field == "quadding" && line.Int(&integer))
            return free->SetQuadding(integer), true;
        if (field == "callout" && line.Numbers(&values) && values.size() % 2 == 0)
            return free->SetCalloutLine(values.data(), count(2)), true;
        if (field == "rd" && line.Numbers(&values) && values.size() == 4)
            return free->SetRectDifferences(values[0], values[1], values[2], values[3]);
        if (field == "cloud" && line.Int(&integer) && line.Number(&number))
            return free->SetBorderEffect(integer != 0, number), true;
    }
    if (auto* markup = Query<IHULTextMarkupAnnot>(annot, PDFANNOT_IID_PUBLIC_TEXTMARKUP)) {
        if (field == "quads" && line.Numbers(&values) && values.size() % 8 == 0)
            return markup->SetQuadPoints(count(8), values.data()), true;
    }
    if (auto* caret = Query<IHULCaretAnnot>(annot, PDFANNOT_IID_PUBLIC_CARET)) {
        if (field == "symbol" && line.Int(&integer))
            return caret->SetSymbol(integer), true;
        if (field == "rd" && line.Numbers(&values) && values.size() == 4)
            return caret->SetRectDifferences(values[0], values[1], values[2], values[3]);
    }
    if (auto* stamp = Query<IHULStampAnnot>(annot, PDFANNOT_IID_PUBLIC_STAMP)) {
        if (field == "icon" && line.Int(&integer))
            return stamp->SetIcon(integer), true;
    }
    if (auto* ink = Query<IHULInkAnnot>(annot, PDFANNOT_IID_PUBLIC_INK)) {
        // Each line adds one stroke, so an ink drawing with several strokes needs several lines.
        if (field == "stroke" && line.Numbers(&values) && values.size() % 2 == 0)
            return ink->AddStroke(values.data(), count(2)), true;
    }
    if (auto* mark = Query<IHULWatermarkAnnot>(annot, PDFANNOT_IID_PUBLIC_WATERMARK)) {
        if (field == "matrix" && line.Numbers(&values) && values.size() == 6)
            return mark->SetMatrix(values[0], values[1], values[2], values[3], values[4], values[5]), true;
        if (field == "h" && line.Number(&number))
            return mark->SetH(number), true;
        if (field == "v" && line.Number(&number))
            return mark->SetV(number), true;
    }
    if (auto* polygon = Query<IHULPolygonAnnot>(annot, PDFANNOT_IID_PUBLIC_POLYGON)) {
        if (field == "vertices" && line.Numbers(&values) && values.size() % 2 == 0)
            return polygon->SetVertices(values.data(), count(2)), true;
        if (field == "interior" && line.Numbers(&values) && values.size() <= 4)
            return polygon->SetInteriorColor(values.data(), count(1)), true;
    }
    if (auto* square = Query<IHULSquareCircleAnnot>(annot, PDFANNOT_IID_PUBLIC_SQUARECIRCLE)) {
        if (field == "interior" && line.Numbers(&values) && values.size() <= 4)
            return square->SetInteriorColor(values.data(), count(1)), true;
        if (field == "cloud" && line.Int(&integer) && line.Number(&number))
            return square->SetBorderEffect(integer != 0, number), true;
        if (field == "rd" && line.Numbers(&values) && values.size() == 4)
            return square->SetRectDifferences(values[0], values[1], values[2], values[3]);
    }
    if (auto* shape = Query<IHULLineAnnot>(annot, PDFANNOT_IID_PUBLIC_LINE)) {
        if (field == "points" && line.Numbers(&values) && values.size() == 4)
            return shape->SetPoints(values[0], values[1], values[2], values[3]), true;
        if (field == "interior" && line.Numbers(&values) && values.size() <= 4)
            return shape->SetInteriorColor(values.data(), count(1)), true;
    }
    // Handled apart from the blocks above because three interfaces share the field. The side and
    // the style number are read once, before the interface is known; an annotation with none of
    // the three falls through to false.
    if (field == "line-ending") {
        std::string side;
        if (!line.Word(&side) || (side != "start" && side != "end") || !line.Int(&integer))
            return false;
        const bool start = side == "start";
        if (auto* free = Query<IHULFreeTextAnnot>(annot, PDFANNOT_IID_PUBLIC_FREETEXT))
            return free->SetLineEnding(integer, start), true;
        if (auto* polygon = Query<IHULPolygonAnnot>(annot, PDFANNOT_IID_PUBLIC_POLYGON))
            return polygon->SetLineEnding(integer, start), true;
        if (auto* shape = Query<IHULLineAnnot>(annot, PDFANNOT_IID_PUBLIC_LINE))
            return shape->SetLineEnding(integer, start), true;
    }
    return false;
}

// Runs the script against the document in memory and saves as the last step, so any earlier
// failure returns without writing OUT. The results are 0, 1 and 2 as in List.
int Edit(const std::vector<std::string>& args)
{
    if (args.size() != 3)
        return 2;
    std::ifstream script(args[2]);
    if (!script) {
        std::fprintf(stderr, "hul_pdf: %s cannot be read\n", args[2].c_str());
        return 1;
    }
    OpenDoc open(args[0]);
    if (!open.doc)
        return 1;
    Editor editor(open.doc);
    std::string text;
    // Each line gets its own ScriptLine, while the editor keeps the page and colour between them.
    // The number starts at 1 and counts blank and comment lines, so it matches a text editor's.
    for (int number = 1; std::getline(script, text); ++number) {
        ScriptLine line(text);
        if (!editor.Run(line)) {
            std::fprintf(stderr, "hul_pdf: %s line %d cannot be done: %s\n", args[2].c_str(), number, text.c_str());
            return 1;
        }
    }
    auto out = platform::Utf8ToUtf16(args[1]);
    if (!out || !static_cast<IHULDoc*>(open.doc)->SaveToPath(out->c_str())) {
        std::fprintf(stderr, "hul_pdf: %s cannot be saved\n", args[1].c_str());
        return 1;
    }
    return 0;
}

}  // namespace

// Takes the arguments from "list" or "edit" onward and returns the command's result; 2 stands for
// a missing or unknown command.
int HulAnnots(const std::vector<std::string>& args)
{
    if (args.empty())
        return 2;
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "list")
        return List(rest);
    if (args[0] == "edit")
        return Edit(rest);
    return 2;
}
