// The fake Word of a document description: every paragraph, table, shape,
// link and bookmark becomes the objects the Word passes reach, positions in
// points becoming screen pixels of a 96 dpi screen whose pages all start at
// one corner.
#include "WordModel.h"

#include <cmath>
#include <nlohmann/json.hpp>
#include <string>

#include "platform/automation/Dispatch.h"
#include "platform/automation/Protocol.h"

namespace platform::automation {
namespace {

using Json = nlohmann::json;

// The screen pixel of every page's top-left corner.
constexpr int kCornerX = 100;
// Neither coordinate is zero, so a pass that forgets to subtract the corner gets visibly shifted
// positions.
constexpr int kCornerY = 50;
// Description sizes a test model never needs more of.
constexpr size_t kMaxDescribed = 100000;

// This and the next helpers write model values in the protocol's form. An object is given by name
// and need not exist yet: the name is looked up when a client asks for it, so the objects can be
// built in whatever order suits.
Json Obj(const std::string& name)
{
    return Json{{"t", "obj"}, {"v", name}};
}

Json I4(int v)
{
    return Json{{"t", "i4"}, {"v", v}};
}

Json R4(double v)
{
    return Json{{"t", "r4"}, {"v", v}};
}

Json Str(const std::string& v)
{
    return Json{{"t", "bstr"}, {"v", v}};
}

// True is -1, as in the header's examples, and not 1.
Json Bool(bool v)
{
    return Json{{"t", "bool"}, {"v", v ? -1 : 0}};
}

Json Get(Json value)
{
    return Json{{"get", std::move(value)}};
}

// Answers with an empty value and makes its own object the selection, on which the "fromSelection"
// members then depend.
const Json kSelect = Json{{"call", Json{{"t", "empty"}}}, {"select", true}};

// "<prefix><number>", appended (GCC 12 warns wrongly on a literal plus a
// temporary string).
std::string Named(const char* prefix, size_t number)
{
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}

// There are 72 points and 96 pixels to the inch. 90 points give 120 pixels exactly; 14 points give
// 18.67 and round to 19, so positions measured on the screen can be off by up to half a pixel.
int Pixels(double points)
{
    return int(std::lround(points * 96.0 / 72.0));
}

// A value of the wrong type is treated like an absent one and gives the fallback. The same holds
// for Int and Text below, and Int also takes 3.0 as absent because it is not written as an
// integer.
double Num(const Json& at, const char* key, double fallback)
{
    return at.is_object() && at.contains(key) && at[key].is_number() ? at[key].get<double>() : fallback;
}

int Int(const Json& at, const char* key, int fallback)
{
    return at.is_object() && at.contains(key) && at[key].is_number_integer() ? at[key].get<int>() : fallback;
}

std::string Text(const Json& at, const char* key, const std::string& fallback = "")
{
    return at.is_object() && at.contains(key) && at[key].is_string() ? at[key].get<std::string>() : fallback;
}

// Returns a reference into the description, or to one shared empty list when the key is absent, so
// the description must outlive the result. A list longer than kMaxDescribed is refused with the
// same error as a value that is no list.
const Json& List(const Json& at, const char* key)
{
    static const Json empty = Json::array();
    if (!at.contains(key))
        return empty;
    if (!at[key].is_array() || at[key].size() > kMaxDescribed)
        throw AutomationError(kHostFailed, "fake host", std::string("the Word model's \"") + key + "\" is not a list");
    return at[key];
}

// Collects the object graph and, apart from it, the screen rectangles by object name. The passes
// hold references to entries while they add others; this works because the default JSON object is
// a std::map, whose entries stay in place on insertion.
class Builder {
public:
    Json objects = Json::object();
    Json rects = Json::object();

    // The keys are positions of by-reference arguments: left, top, width and height at 0 to 3. A
    // place of 90, 72 with size 432 by 14 points becomes 220, 146, 576 and 19: the corner is added
    // to the position but not to the size.
    void Rect(const std::string& name, double x, double y, double width, double height)
    {
        rects[name] = Json{{"0", I4(kCornerX + Pixels(x))}, {"1", I4(kCornerY + Pixels(y))}, {"2", I4(Pixels(width))},
                           {"3", I4(Pixels(height))}};
    }
    // A range at a place: selectable, with its page and position, one
    // paragraph, start and end, font and borders, one character, the page
    // setup, and its screen rectangle.
    Json& Range(const std::string& name, int page, double x, double y, double width, double height, int start = 0,
                int end = 1)
    {
        // The returned reference lets callers replace single members afterwards. Until then 59, 5,
        // 1100, 53, 1101 and 68 lead to objects shared by many ranges, so a put on one of those
        // would show in the others; a range that differs must be given its own object.
        Json& r = objects[name];
        r["65535"] = kSelect;
        r["313"] = Json{{"byArg", Json{{"3", I4(page)}, {"5", R4(x)}, {"6", R4(y)}, {"12", Bool(false)}}}};
        r["59"] = Get(Obj("oneParagraph"));
        r["3"] = Get(I4(start));
        r["4"] = Get(I4(end));
        r["5"] = Get(Obj("font"));
        r["1100"] = Get(Obj("borders"));
        r["53"] = Get(Obj("oneChar"));
        r["1101"] = Get(Obj("setup"));
        r["68"] = Get(Obj("noList"));
        Rect(name, x, y, width, height);
        return r;
    }
};

// Paragraph k becomes a family of objects with the same number: "p1" leads to its range "r1" and
// its format "f1", and the range leads to its characters "c1" and its list data "lf1". The
// characters lead to "first1", "second1" and "last1", which carry places of their own.
void Paragraphs(Builder& b, const Json& list, const std::string& version)
{
    Json& collection = b.objects["paragraphs"];
    // The count comes from the list, while the items below start with "p1" even for an empty list.
    // Then the count is 0 and asking for item 1 fails, as no object "p1" exists.
    collection["2"] = Get(I4(int(list.size())));
    // Every paragraph by its number: the last one's range tells the page count.
    Json items = Json::array({Obj("p1")});
    for (size_t k = 1; k < list.size(); ++k) {
        // Built by appending (GCC's restrict check misreads "p" + text here).
        std::string name = "p";
        name += std::to_string(k + 1);
        items.push_back(Obj(name));
    }
    collection["0"] = Json{{"items", std::move(items)}};
    for (size_t k = 0; k < list.size(); ++k) {
        const Json& p = list[k];
        const std::string n = std::to_string(k + 1);
        const std::string text = Text(p, "text");
        // The whole range reports the page it ends on, while its first two characters report the
        // page it begins on. With "page" 1 and "lastPage" 2, "r1" and "last1" answer 2 and
        // "first1" answers 1, which is how a page break inside a paragraph shows.
        const int page = Int(p, "page", 1), lastPage = Int(p, "lastPage", page);
        const double x = Num(p, "x", 90), y = Num(p, "y", 72), width = Num(p, "width", 432), height = Num(p, "height", 14);
        const int level = Int(p, "level", 10);
        Json& paragraph = b.objects["p" + n];
        paragraph["0"] = Get(Obj("r" + n));
        paragraph["1102"] = Get(Obj("f" + n));
        paragraph["202"] = Get(I4(level));
        // The link to the next paragraph is left out for the last one, so a client that walks on
        // past the end gets a member-not-found error.
        if (k + 1 < list.size())
            paragraph["324"] = Json{{"call", Obj(Named("p", k + 2))}};
        Json& range = b.Range("r" + n, lastPage, x, y, width, height);
        range["313"]["byArg"]["12"] = Bool(p.value("inTable", false));
        // The text ends with the paragraph mark, and the character count below includes it: "abc"
        // gives 4, and an empty paragraph gives 1.
        range["0"] = Get(Str(text + "\r"));
        range["53"] = Get(Obj("c" + n));
        range["68"] = Get(Obj("lf" + n));
        range["346"] = Get(Obj(p.value("equation", false) ? "oneEquation" : "noMath"));
        // By default the last character is 6 points wide at the right end of the bottom line: x 90
        // and width 432 give 516, and y 72 and height 14 give 72. A paragraph of several lines
        // needs "lastX" if its last line ends earlier.
        const double lastX = Num(p, "lastX", x + width - 6), lastY = Num(p, "lastY", y + height - 14);
        b.Range("first" + n, page, x, y, width, Num(p, "firstHeight", height));
        // Six points to the right of the first character and on the same line, unless "secondY"
        // moves it to another height.
        b.Range("second" + n, page, x + 6, Num(p, "secondY", y), 6, 14);
        b.Range("last" + n, lastPage, lastX, lastY, 6, Num(p, "lastHeight", 14));
        b.objects["c" + n] = Json{{"2", Get(I4(int(text.size()) + 1))}, {"3", Get(Obj("first" + n))},
                                  {"4", Get(Obj("last" + n))},
                                  {"0", Json{{"items", Json::array({Obj("first" + n), Obj("second" + n)})}}}};
        b.objects["f" + n] = Json{{"101", Get(I4(Int(p, "align", 0)))}, {"128", Get(R4(Num(p, "indent", 0)))},
                                  {"202", Get(I4(level))}, {"108", Get(R4(Num(p, "firstIndent", 0)))},
                                  {"111", Get(R4(Num(p, "spaceBefore", 0)))}};
        b.objects["lf" + n] = Json{{"75", Get(Str(Text(p, "list")))},
                                   {"187", Json{{"call", I4(p.value("numbered", false) ? 1 : 0)}}}};
    }
    (void)version;
}

// A table is modelled by its range and two cells, the first and the last, whatever its real number
// of cells; the cell count therefore reads 2. Row and column structure cannot be described.
void Tables(Builder& b, const Json& list)
{
    b.objects["tables"] = Json{{"2", Get(I4(int(list.size())))}, {"0", Json{{"items", Json::array()}}}};
    for (size_t k = 0; k < list.size(); ++k) {
        const Json& t = list[k];
        const std::string n = std::to_string(k + 1);
        b.objects["tables"]["0"]["items"].push_back(Obj("t" + n));
        const int page = Int(t, "page", 1), lastPage = Int(t, "lastPage", page);
        const double x = Num(t, "x", 90), y = Num(t, "y", 72), width = Num(t, "width", 432), height = Num(t, "height", 40);
        const Json padding = t.contains("padding") ? t["padding"] : Json::object();
        b.objects["t" + n] = Json{{"0", Get(Obj("tr" + n))}, {"113", Get(R4(Num(padding, "top", 0)))},
                                  {"114", Get(R4(Num(padding, "bottom", 0)))}, {"115", Get(R4(Num(padding, "left", 5.4)))},
                                  {"116", Get(R4(Num(padding, "right", 5.4)))}};
        // The range is made first and then gets its cells as an extra member, which ordinary
        // ranges do not have.
        b.Range("tr" + n, page, x, y, width, height)["57"] = Get(Obj("cells" + n));
        const Json last = t.contains("lastCell") ? t["lastCell"] : Json::object();
        // One width serves both cells and comes from "lastCell", even though the first cell is
        // described nowhere else.
        const double cellWidth = Num(last, "width", 100);
        b.objects["cells" + n] =
            Json{{"2", Get(I4(2))}, {"0", Json{{"items", Json::array({Obj("cf" + n), Obj("cl" + n)})}}}};
        b.objects["cf" + n] = Json{{"0", Get(Obj("crf" + n))}, {"6", Get(R4(cellWidth))}};
        b.objects["cl" + n] = Json{{"0", Get(Obj("crl" + n))}, {"6", Get(R4(cellWidth))}};
        b.Range("crf" + n, page, x, y, cellWidth, 14)["59"] = Get(Obj("cp" + n));
        // Unless placed by the description, the last cell sits in the table's lower right corner.
        // With the defaults that is x 90 + 432 - 100 = 422 and y 72 + 40 - 14 = 98.
        b.Range("crl" + n, lastPage, Num(last, "x", x + width - cellWidth), Num(last, "y", y + height - 14), cellWidth,
                Num(last, "height", 14));
        // The first cell's paragraph has an alignment of its own instead of the shared
        // "oneParagraph". It can be put, and the new value is what later reads return, so a client
        // can change it and set it back.
        b.objects["cp" + n] = Json{{"101", Json{{"get", I4(Int(t, "alignment", 0))}, {"put", true}}}};
    }
}

void Shapes(Builder& b, const Json& list)
{
    Json& shapes = b.objects["shapes"];
    shapes["2"] = Get(I4(int(list.size())));
    shapes["0"] = Json{{"items", Json::array()}};
    // Gives out one fixed "marker" whatever the arguments are. Its rectangle is the page corner
    // with no size, so measuring it yields 100 and 50, the offset to subtract from other
    // measurements.
    shapes["17"] = Json{{"call", Obj("marker")}};
    b.objects["marker"] = Json{{"11", Json{{"call", Json{{"t", "empty"}}}}}};
    b.rects["marker"] = Json{{"0", I4(kCornerX)}, {"1", I4(kCornerY)}, {"2", I4(0)}, {"3", I4(0)}};
    for (size_t k = 0; k < list.size(); ++k) {
        const Json& s = list[k];
        const std::string n = Named("s", k + 1);
        shapes["0"]["items"].push_back(Obj(n));
        // A shape answers 313 for its page alone; asking for its position that way (5 or 6) fails.
        // Where it lies can be learned from its rectangle, which is why just Rect is called for it
        // and not Range.
        b.objects[n] = Json{{"21", kSelect}, {"313", Json{{"byArg", Json{{"3", I4(Int(s, "page", 1))}}}}},
                            {"400", Get(Obj("anchor"))}};
        b.Rect(n, Num(s, "x", 90), Num(s, "y", 72), Num(s, "width", 100), Num(s, "height", 100));
    }
    // One anchor serves the shapes together. It lies on page 1 whatever page a shape is on.
    b.Range("anchor", 1, 90, 72, 1, 1);
}

void Links(Builder& b, const Json& word)
{
    const Json& hyperlinks = List(word, "hyperlinks");
    // Hyperlinks, like the fields further down, give their count at member 1, where paragraphs,
    // tables and shapes give it at 2.
    b.objects["hyperlinks"] = Json{{"1", Get(I4(int(hyperlinks.size())))}, {"0", Json{{"items", Json::array()}}}};
    for (size_t k = 0; k < hyperlinks.size(); ++k) {
        const Json& h = hyperlinks[k];
        const std::string n = std::to_string(k + 1);
        b.objects["hyperlinks"]["0"]["items"].push_back(Obj("h" + n));
        b.objects["h" + n] = Json{{"1004", Get(Str(Text(h, "address")))}, {"1003", Get(Str(Text(h, "subAddress")))},
                                  {"1006", Get(Obj("hr" + n))}};
        b.Range("hr" + n, Int(h, "page", 1), Num(h, "x", 90), Num(h, "y", 72), Num(h, "width", 60), Num(h, "height", 12));
    }
    Json& bookmarks = b.objects["bookmarks"];
    // Accepts a put without having a value beforehand.
    bookmarks["4"] = Json{{"put", true}};
    bookmarks["0"] = Json{{"byName", Json::object()}};
    if (word.contains("bookmarks") && word["bookmarks"].is_object()) {
        size_t k = 0;
        // JSON objects are walked in the order of their sorted keys, so the numbers do not follow
        // the description: with "b" written before "a", "a" becomes "bm1". Clients reach bookmarks
        // by name, and a name not listed fails.
        for (const auto& [name, at] : word["bookmarks"].items()) {
            if (++k > kMaxDescribed)
                break;
            const std::string object = Named("bm", k);
            bookmarks["0"]["byName"][name] = Obj(object);
            b.Range(object, Int(at, "page", 1), Num(at, "x", 90), Num(at, "y", 72), 6, 12);
        }
    }
    const Json& fields = List(word, "fields");
    // Just the first field can be fetched by index; the others are reached through member 6 of the
    // one before, and the last has no such member. "fld1" is listed even without fields, so the
    // count has to be read first.
    b.objects["fields"] = Json{{"1", Get(I4(int(fields.size())))}, {"0", Json{{"items", Json::array({Obj("fld1")})}}}};
    for (size_t k = 0; k < fields.size(); ++k) {
        const Json& f = fields[k];
        const std::string n = std::to_string(k + 1);
        Json& field = b.objects["fld" + n];
        field["1"] = Get(I4(Int(f, "type", 3)));
        field["4"] = Get(Obj("fr" + n));
        // Selecting a field selects its result range, so that the selection's page and position
        // are those of the visible text.
        field["65535"] = Json{{"call", Json{{"t", "empty"}}}, {"select", "fr" + n}};
        field["0"] = Get(Obj("code" + n));
        if (k + 1 < fields.size())
            field["6"] = Get(Obj(Named("fld", k + 2)));
        b.objects["code" + n] = Json{{"0", Get(Str(Text(f, "code")))}};
        b.Range("fr" + n, Int(f, "page", 1), Num(f, "x", 90), Num(f, "y", 72), Num(f, "width", 40), Num(f, "height", 12));
    }
}

}  // namespace

// Returns the "progIds" and "objects" that FromText puts into the model. The fixed objects come
// first, then the passes over the lists, and the window last because it needs what they collect.
Json ExpandWordDocument(const Json& word)
{
    if (!word.is_object())
        throw AutomationError(kHostFailed, "fake host", "the Word model is not an object");
    Builder b;
    const std::string version = Text(word, "version", "16.0");
    Json& objects = b.objects;
    objects["app"] = Json{{"0", Get(Str("Microsoft Word"))},
                          {"6", Get(Obj("documents"))}, {"3", Get(Obj("doc"))}, {"5", Get(Obj("selection"))},
                          {"23", Json{{"get", Bool(false)}, {"put", true}}}, {"24", Get(Str(version))},
                          {"1105", Json{{"call", Json{{"t", "empty"}}}}},
                          {"66", Json{{"get", Str(Text(word, "activePrinter", "Korrind QUIR Converter"))}, {"put", true}}},
                          {"41", Json{{"printOut", true}}}, {"42", Json{{"sameAs", 66}}}, {"43", Json{{"sameAs", 66}}}};
    // Word opens with 12, the WPS writer with 18.
    objects["documents"] = Json{{"12", Json{{"call", Obj("doc")}}}, {"18", Json{{"call", Obj("doc")}}},
                                {"2", Get(I4(Int(word, "documentsLeft", 0)))}};
    // "doc" is the hub of the graph: its members lead to the collections filled in by the passes
    // below. Members 109 and 446 carry "printOut" and go to the same drawing code as the
    // application's member 41.
    objects["doc"] = Json{{"3", Get(Str(Text(word, "path", "/home/user")))}, {"0", Get(Str(Text(word, "name", "document.docx")))},
                          {"42", Get(Obj("window"))}, {"16", Get(Obj("paragraphs"))}, {"6", Get(Obj("tables"))},
                          {"62", Get(Obj("shapes"))}, {"61", Get(Obj("hyperlinks"))}, {"4", Get(Obj("bookmarks"))},
                          {"20", Get(Obj("fields"))}, {"1000", Get(Obj("properties"))},
                          {"1105", Json{{"call", Json{{"t", "empty"}}}}}, {"109", Json{{"printOut", true}}},
                          {"446", Json{{"printOut", true}}}};
    // Holds nothing itself. Before something is selected these members fail, and afterwards they
    // answer for the selected object if it has the member: 400 works for a shape but not for a
    // range, and 59 the other way round.
    objects["selection"] = Json{{"401", Json{{"fromSelection", 313}}}, {"59", Json{{"fromSelection", 59}}},
                                {"3", Json{{"fromSelection", 3}}},     {"4", Json{{"fromSelection", 4}}},
                                {"5", Json{{"fromSelection", 5}}},     {"1100", Json{{"fromSelection", 1100}}},
                                {"400", Json{{"fromSelection", 400}}}};
    objects["view"] = Json{{"0", Json{{"put", true}}}, {"10", Get(Obj("zoom"))}};
    objects["zoom"] = Json{{"0", Json{{"put", true}}}};
    objects["font"] = Json{{"141", Get(R4(12))}};
    objects["borders"] = Json{{"4", Get(I4(0))}, {"20", Get(I4(0))}, {"21", Get(I4(0))}, {"22", Get(I4(0))}};
    objects["oneChar"] = Json{{"2", Get(I4(1))}};
    objects["oneParagraph"] = Json{{"2", Get(I4(1))}};
    objects["noList"] = Json{{"75", Get(Str(""))}, {"187", Json{{"call", I4(0)}}}};
    objects["noMath"] = Json{{"103", Get(I4(0))}};
    objects["oneEquation"] = Json{{"103", Get(I4(1))}, {"0", Json{{"items", Json::array({Obj("equation")})}}}};
    objects["equation"] = Json{{"105", Get(I4(0))}};

    // Kept as a named copy because the column list below is a reference into it.
    const Json setup = word.contains("pageSetup") ? word["pageSetup"] : Json::object();
    objects["setup"] = Json{{"100", Get(R4(Num(setup, "top", 72)))},   {"101", Get(R4(Num(setup, "bottom", 72)))},
                            {"102", Get(R4(Num(setup, "left", 90)))},  {"103", Get(R4(Num(setup, "right", 90)))},
                            {"105", Get(R4(Num(setup, "width", 612)))}, {"106", Get(R4(Num(setup, "height", 792)))},
                            {"119", Get(Obj("columns"))}};
    const Json& columns = List(setup, "columns");
    // Without described columns the count is 1 but there is no item to fetch, so a client may ask
    // for a column's width just when "columns" is given.
    objects["columns"] = Json{{"2", Get(I4(columns.empty() ? 1 : int(columns.size())))}, {"0", Json{{"items", Json::array()}}}};
    for (size_t k = 0; k < columns.size(); ++k) {
        const std::string n = Named("column", k + 1);
        objects["columns"]["0"]["items"].push_back(Obj(n));
        objects[n] = Json{{"100", Get(R4(Num(columns[k], "width", 200)))}, {"101", Get(R4(Num(columns[k], "spaceAfter", 0)))}};
    }
    Json properties = Json{{"byName", Json::object()}};
    for (const char* name : {"Title", "Author", "Subject", "Keywords"}) {
        const std::string object = std::string("property") + name;
        const Json described = word.contains("properties") ? word["properties"] : Json::object();
        properties["byName"][name] = Obj(object);
        // A property that is not described still exists and reads as an empty value, while a name
        // outside the four listed fails as an unknown item.
        objects[object] = Json{{"0", Get(described.contains(name) && described[name].is_string()
                                             ? Str(described[name].get<std::string>())
                                             : Json{{"t", "empty"}})}};
    }
    objects["properties"] = Json{{"0", properties}};

    Paragraphs(b, List(word, "paragraphs"), version);
    Tables(b, List(word, "tables"));
    Shapes(b, List(word, "shapes"));
    Links(b, word);
    // Must come after the passes: the rectangles are copied here, and one added later would be
    // missing from the window. Member 112 finds the rectangle by the name of the object it is
    // given and writes it to the by-reference arguments 0 to 3.
    objects["window"] = Json{{"14", Get(Obj("view"))}, {"11", Json{{"put", true}}},
                             {"25", Json{{"get", Bool(false)}, {"put", true}}},
                             {"112", Json{{"call", Json{{"t", "empty"}}}, {"outByObject", b.rects}}}};
    return Json{{"progIds", Json{{"Word.Application", "app"}, {"WPS.Application", "app"}}}, {"objects", std::move(objects)}};
}

// The graph holds the number of slides but no slide objects. Titles stay in the description, which
// is handed over whole when member 2034 prints.
Json ExpandPresentation(const Json& presentation)
{
    if (!presentation.is_object())
        throw AutomationError(kHostFailed, "fake host", "the presentation model is not an object");
    const Json& slides = List(presentation, "slides");
    Json objects = Json::object();
    // Name, Build and the active presentation are what the Office add-in reads.
    objects["app"] = Json{{"2001", Get(Obj("presentations"))}, {"2021", Json{{"call", Json{{"t", "empty"}}}}},
                          {"0", Get(Str("Microsoft PowerPoint"))}, {"2014", Get(Str(Text(presentation, "version", "16.0")))},
                          {"2005", Get(Obj("presentation"))}};
    // PowerPoint opens with 2004, the WPS presentation program with 2005.
    objects["presentations"] = Json{{"2004", Json{{"call", Obj("presentation")}}},
                                    {"2005", Json{{"call", Obj("presentation")}}},
                                    {"11", Get(I4(Int(presentation, "presentationsLeft", 0)))}};
    objects["presentation"] = Json{{"2033", Get(Obj("printOptions"))}, {"2011", Get(Obj("slides"))},
                                   {"2012", Get(Obj("slideSetup"))}, {"2034", Json{{"printSlides", true}}},
                                   {"2039", Json{{"call", Json{{"t", "empty"}}}}},
                                   {"2025", Get(Str(Text(presentation, "name", "slides.pptx")))},
                                   {"2026", Get(Str(Text(presentation, "path", "/home/user")))}};
    // The printer starts out empty and is writable; AnswerMember reads this entry when printing.
    // Member 2010 can be put and has no value of its own to begin with.
    objects["printOptions"] = Json{{"2015", Json{{"get", Str("")}, {"put", true}}}, {"2010", Json{{"put", true}}}};
    objects["slides"] = Json{{"11", Get(I4(int(slides.size())))}};
    // Width is at 2005 and height at 2004, in points; the default of 720 by 540 is 10 by 7.5
    // inches.
    objects["slideSetup"] = Json{{"2005", Get(R4(Num(presentation, "width", 720)))},
                                 {"2004", Get(R4(Num(presentation, "height", 540)))}};
    return Json{{"progIds", Json{{"PowerPoint.Application", "app"}, {"WPP.Application", "app"}}},
                {"objects", std::move(objects)}};
}

Json ExpandDrawing(const Json& drawing)
{
    if (!drawing.is_object())
        throw AutomationError(kHostFailed, "fake host", "the Visio model is not an object");
    Json objects = Json::object();
    const Json empty = Json{{"call", Json{{"t", "empty"}}}};
    // Members are looked up by the decimal text of their number, so hexadecimal ids have to be
    // converted: 0x60020070 becomes "1610743920".
    const std::string activePrinter = std::to_string(0x60020070), printOut = std::to_string(0x600200D0);
    objects["app"] = Json{{"67", Json{{"get", Bool(true)}, {"put", true}}},
                          {"14", Get(Str(Text(drawing, "version", "15.0")))},
                          {"4", Get(Obj("documents"))},
                          {activePrinter, Json{{"get", Str(Text(drawing, "activePrinter", "Office Printer"))}, {"put", true}}},
                          {"9", empty}};
    objects["documents"] = Json{{"5", Json{{"call", Obj("drawing")}}}};
    objects["drawing"] = Json{{printOut, Json{{"printDrawing", true}}}, {"23", empty}};
    return Json{{"progIds", Json{{"Visio.Application", "app"}}}, {"objects", std::move(objects)}};
}

// Builds one of two graphs with the same shape but different member numbers, chosen by "host"; a
// value other than "et" gives Excel. The object names are the same in both, apart from the numbers
// under which clients reach them.
Json ExpandWorkbook(const Json& workbook)
{
    if (!workbook.is_object())
        throw AutomationError(kHostFailed, "fake host", "the workbook model is not an object");
    const bool et = Text(workbook, "host", "excel") == "et";
    const auto id = [](int32_t dispId) { return std::to_string(dispId); };
    const Json& sheets = List(workbook, "sheets");
    Json objects = Json::object();
    const Json empty = Json{{"call", Json{{"t", "empty"}}}};
    Json items = Json::array();
    for (size_t k = 0; k < sheets.size(); ++k) {
        const Json& sheet = sheets[k];
        const std::string n = Named("sheet", k + 1);
        items.push_back(Obj(n));
        const bool visible = sheet.value("visible", true);
        Json& object = objects[n];
        // Stored under a word instead of a number for AnswerMember, which uses it to find the
        // sheet's description when printing. An unnamed sheet takes its object name, such as
        // "sheet1".
        object["name"] = Get(Str(Text(sheet, "name", n)));
        if (et) {
            object[id(0x51100F)] = Get(Bool(visible));
            object[id(0x511005)] = Get(Obj(Named("used", k + 1)));
            object[id(0x511016)] = Get(Obj(Named("sheetShapes", k + 1)));
            object[id(0x512002)] = Json{{"printSheet", true}};
            // The used range answers with its size in rows and columns here, whereas the Excel
            // branch answers with the row and column it starts at; the two read different fields
            // of the description.
            objects[Named("used", k + 1)] = Json{{id(0xC11025), Get(I4(Int(sheet, "rows", 1)))},
                                                 {id(0xC11026), Get(I4(Int(sheet, "columns", 1)))},
                                                 {id(0xC11024), Json{{"call", Obj(Named("firstCell", k + 1))}}}};
            objects[Named("firstCell", k + 1)] = Json{{id(0xC11005), Get(Str(Text(sheet, "firstCell")))}};
            objects[Named("sheetShapes", k + 1)] = Json{{id(0x1002), Get(I4(Int(sheet, "shapes", 0)))}};
        } else {
            // Excel's visibility is a number, -1 or 0, where the other host answers with a
            // boolean.
            object["558"] = Get(I4(visible ? -1 : 0));
            object["1772"] = Json{{"printSheet", true}};
            // The used range and shapes the Office add-in's empty-sheet test reads.
            const std::string used = Named("used", k + 1), cell = Named("firstCell", k + 1);
            object["412"] = Get(Obj(used));
            object["1377"] = Get(Obj(Named("sheetShapes", k + 1)));
            objects[used] = Json{{"257", Get(I4(Int(sheet, "row", 1)))}, {"240", Get(I4(Int(sheet, "column", 1)))},
                                 {"170", Get(Obj(cell))}};
            objects[cell] = Json{{"138", Get(Str(Text(sheet, "firstCell")))}};
            objects[Named("sheetShapes", k + 1)] = Json{{"118", Get(I4(Int(sheet, "shapes", 0)))}};
        }
    }
    const int left = Int(workbook, "workbooksLeft", 0);
    if (et) {
        objects["app"] = Json{{id(0x111000), Get(Obj("workbooks"))}, {id(0x112000), empty}};
        objects["workbooks"] = Json{{id(0x222002), Json{{"call", Obj("workbook")}}}, {id(0x221000), Get(I4(left))}};
        objects["workbook"] = Json{{id(0x311003), Get(Obj("worksheets"))}, {"277", empty}};
        objects["worksheets"] = Json{{id(0x421001), Get(I4(int(sheets.size())))},
                                     {id(0x421002), Json{{"items", items}}}};
    } else {
        objects["app"] = Json{{"392", Get(Str(Text(workbook, "version", "16.0")))}, {"572", Get(Obj("workbooks"))},
                              {"302", empty}, {"0", Get(Str("Microsoft Excel"))}, {"308", Get(Obj("workbook"))}};
        objects["workbooks"] = Json{{"682", Json{{"call", Obj("workbook")}}}, {"118", Get(I4(left))}};
        objects["workbook"] = Json{{"485", Get(Obj("worksheets"))}, {"277", empty},
                                   {"110", Get(Str(Text(workbook, "name", "book.xlsx")))},
                                   {"291", Get(Str(Text(workbook, "path", "/home/user")))}};
        // The active sheet is the first one. A workbook without sheets lacks the member
        // altogether, so asking for it fails instead of naming an object that does not exist.
        if (!sheets.empty())
            objects["workbook"]["307"] = Get(Obj(Named("sheet", 1)));
        objects["worksheets"] = Json{{"118", Get(I4(int(sheets.size())))}, {"170", Json{{"items", items}}},
                                     {"1772", Json{{"printSheets", true}}}};
    }
    // Just the program id of the chosen host is registered, so creating the other one fails as an
    // unknown program.
    return Json{{"progIds", Json{{et ? "ET.Application" : "Excel.Application", "app"}}}, {"objects", std::move(objects)}};
}

}  // namespace platform::automation
