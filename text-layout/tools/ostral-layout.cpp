// Developer tool: lays out the content items of a JSON file with the complex
// processor and prints the glyph and line records as JSON; with --png it
// draws them for a person to look at.
//
//   ostral-layout --complex items.json [--png out.png]
//   ostral-layout --flow html|stream items.json
//
// The file holds {"block": [x0, y0, x1, y1], "unit", "dpi", "writingMode",
// "flags", "hyphenation", "punctuationStyle", "blankMode", "measureOnly",
// "overflow", "indentFirst", "items": [...]}. An item takes the field names
// of ComplexLayoutItem ("kind", "text", "fontSize", "boxRect", ...); "font"
// is a fontconfig pattern resolved to a font file, "fontName" a file path.
// Runs of kinds 6-8 are objects with the field names of LayoutRun under
// "runs" (and "secondRuns" for ruby groups).
//
// --flow pulls the items (field names of BlockContentItem, defaults of
// InitBlockContentItem; "itemNumber" is given by the characters before the
// item) through the HTML or stream processor's callback, block after block:
// each block starts after the last glyph number of the one before. It prints
// {"blocks": [{"result", "count", "transform", "glyphs", "lines"}]}.
#include <cairo.h>

#include <cmath>
#include <cstdio>
#include <deque>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "EnumeratorRecords.h"
#include "FlowContent.h"
#include "FontFiles.h"
#include "ostral/OstralProcessor.h"
#include "platform/CodePage.h"

namespace {

using nlohmann::json;
using namespace ostral;

// Owns the strings and run arrays that the item records point to with bare pointers, so it must
// outlive the layout calls. Deques are used because adding at the end never moves existing
// elements; in a growing vector, short strings would move together with their characters and leave
// the pointers dangling.
struct Storage {
    std::deque<std::u16string> strings;
    std::deque<std::vector<LayoutRun>> runs;

    // The pointer stays valid as long as the Storage does. Bad UTF-8 throws, which main turns into
    // exit code 2.
    const char16_t* Keep(const std::string& utf8) {
        auto wide = platform::Utf8ToUtf16(utf8);
        if (!wide)
            throw std::runtime_error("text is not UTF-8: " + utf8);
        strings.push_back(*wide);
        return strings.back().c_str();
    }
};

// A missing key leaves out untouched, so the record's default stands; a value of the wrong type
// throws.
template <typename T>
void Read(const json& j, const char* key, T& out) {
    if (j.contains(key))
        out = j.at(key).get<T>();
}

// All four numbers or none: a missing key keeps the values already there, and any other length is
// an error.
void ReadFour(const json& j, const char* key, double out[4]) {
    if (!j.contains(key))
        return;
    const json& a = j.at(key);
    if (!a.is_array() || a.size() != 4)
        throw std::runtime_error(std::string("\"") + key + "\" needs four numbers");
    for (int k = 0; k < 4; ++k)
        out[k] = a[static_cast<size_t>(k)].get<double>();
}

// Font fields shared by items and runs.
template <typename Record>
void ReadFont(const json& j, Record& r, Storage& s) {
    Read(j, "fontSource", r.fontSource);
    // "font" takes precedence over "fontName" and overrides any "fontSource", since the pattern
    // has been resolved to a file path by then. With "fontName" alone, the source read above stays
    // in force.
    if (j.contains("font")) {
        std::string file = test::FontFile(j.at("font").get<std::string>());
        if (file.empty())
            throw std::runtime_error("no font for " + j.at("font").get<std::string>());
        r.fontSource = 1;
        r.fontName = s.Keep(file);
    } else if (j.contains("fontName")) {
        r.fontName = s.Keep(j.at("fontName").get<std::string>());
    }
    Read(j, "fontSize", r.fontSize);
    Read(j, "fontParam1", r.fontParam1);
    Read(j, "fontParam2", r.fontParam2);
    Read(j, "subscript", r.subscript);
    Read(j, "superscript", r.superscript);
    Read(j, "scriptFontSize", r.scriptFontSize);
    ReadFour(j, "boxRect", r.boxRect);
    ReadFour(j, "boxMargins", r.boxMargins);
    Read(j, "baselineFree", r.baselineFree);
    Read(j, "baselineRatio", r.baselineRatio);
    Read(j, "rotateWithLine", r.rotateWithLine);
}

// Each call fills a new vector of its own, so arrays returned earlier keep their addresses. An
// empty list gives a count of 0 and a pointer that must not be read.
LayoutRun* ReadRuns(const json& j, int32_t* count, Storage& s) {
    s.runs.emplace_back();
    for (const json& r : j) {
        LayoutRun run;
        Read(r, "kind", run.kind);
        if (r.contains("text"))
            run.text = s.Keep(r.at("text").get<std::string>());
        ReadFont(r, run, s);
        s.runs.back().push_back(run);
    }
    *count = static_cast<int32_t>(s.runs.back().size());
    // Taken only after the last push_back, because growth would have moved the runs.
    return s.runs.back().data();
}

// Paragraph fields shared by both item records.
template <typename Item>
void ReadParagraph(const json& j, Item& item) {
    // The item readers choose where the runs go by item.kind, so this has to be filled before they
    // look at "runs".
    Read(j, "kind", item.kind);
    Read(j, "alignment", item.alignment);
    Read(j, "lineSpacingMode", item.lineSpacingMode);
    Read(j, "lineSpacing", item.lineSpacing);
    Read(j, "paragraphSpacing", item.paragraphSpacing);
    Read(j, "firstLineIndent", item.firstLineIndent);
    Read(j, "tabWidth", item.tabWidth);
    Read(j, "letterSpacing", item.letterSpacing);
    Read(j, "wordSpacing", item.wordSpacing);
}

ComplexLayoutItem ReadItem(const json& j, Storage& s) {
    ComplexLayoutItem item;
    ReadParagraph(j, item);
    if (j.contains("text"))
        item.text = s.Keep(j.at("text").get<std::string>());
    ReadFont(j, item, s);
    Read(j, "fitLine", item.fitLine);
    Read(j, "lineCount", item.lineCount);
    Read(j, "firstGlyph", item.firstGlyph);
    Read(j, "firstGroupSetting", item.firstGroupSetting);
    Read(j, "secondGroupSetting", item.secondGroupSetting);
    if (j.contains("runs")) {
        // A ruby group has two run lists, and "runs" is its first one; for other kinds the same
        // key fills the single list.
        if (item.kind == kContentRubyGroup)
            item.firstRuns = ReadRuns(j.at("runs"), &item.firstRunCount, s);
        else
            item.runs = ReadRuns(j.at("runs"), &item.runCount, s);
    }
    if (j.contains("secondRuns"))
        item.secondRuns = ReadRuns(j.at("secondRuns"), &item.secondRunCount, s);
    return item;
}

BlockContentItem ReadBlockItem(const json& j, Storage& s, test::FlowContent& content) {
    BlockContentItem item;
    // The defaults go in first, so that only keys present in the JSON replace them.
    InitBlockContentItem(&item);
    ReadParagraph(j, item);
    if (j.contains("text"))
        item.text = s.Keep(j.at("text").get<std::string>());
    ReadFont(j, item, s);
    Read(j, "boxAlignment", item.boxAlignment);
    Read(j, "boxPlacement", item.boxPlacement);
    Read(j, "lineHeight", item.lineHeight);
    Read(j, "spaceBefore", item.spaceBefore);
    // Here the item holds no runs itself but points to a separate list record, whose type depends
    // on the kind. For other kinds runGroup keeps its default and "runs" is ignored.
    if (item.kind == kContentRubyGroup) {
        RubyRunLists lists;
        if (j.contains("runs"))
            lists.firstRuns = ReadRuns(j.at("runs"), &lists.firstCount, s);
        if (j.contains("secondRuns"))
            lists.secondRuns = ReadRuns(j.at("secondRuns"), &lists.secondCount, s);
        Read(j, "firstGroupSetting", lists.firstSetting);
        Read(j, "secondGroupSetting", lists.secondSetting);
        // The list is finished before it is copied into content, and the item points to that copy,
        // not to the local. The pointer is good only while content keeps the element in place.
        content.rubyLists.push_back(lists);
        item.runGroup = &content.rubyLists.back();
    } else if (item.kind == kContentHorizontalInVertical || item.kind == kContentCombinedLines) {
        InlineRunList list;
        if (j.contains("runs"))
            list.runs = ReadRuns(j.at("runs"), &list.count, s);
        // The two kinds share one list record but use different fields of it: fitLine is 1 and
        // lineCount is 2 when the JSON does not say.
        if (item.kind == kContentHorizontalInVertical)
            list.fitLine = j.value("fitLine", 1);
        else
            list.lineCount = j.value("lineCount", 2);
        content.inlineLists.push_back(list);
        item.runGroup = &content.inlineLists.back();
    }
    return item;
}

// A unit that cannot be converted by itself prints as "?" instead of stopping the output.
std::string Utf8(char16_t ch) {
    return platform::Utf16ToUtf8(std::u16string(1, ch)).value_or("?");
}

// Draws the block's frame, the baselines, a box for each glyph and the inked characters. The
// characters come from one fixed face, so their shapes only hint at the fonts used for the layout;
// the boxes and positions are the real result.
void Draw(const std::string& path, const double block[2], const BlockTransform& t,
          const std::vector<ComplexLayoutGlyph>& glyphs, const std::vector<LayoutLine>& lines) {
    const double margin = 10;
    // A margin on both sides: a block of 300 by 200 gives an image of 320 by 220.
    const int w = static_cast<int>(std::ceil(block[0] + 2 * margin));
    const int h = static_cast<int>(std::ceil(block[1] + 2 * margin));
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, std::max(w, 1), std::max(h, 1));
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_translate(cr, margin, margin);
    cairo_set_source_rgb(cr, 0.6, 0.6, 0.6);
    cairo_set_line_width(cr, 0.5);
    // The frame is drawn in page coordinates, so it has to come before the block's transform is
    // applied.
    cairo_rectangle(cr, 0, 0, block[0], block[1]);
    cairo_stroke(cr);
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.e, t.f);
    // From here on coordinates are those of the layout records, and the matrix carries them to the
    // page, turned or not.
    cairo_transform(cr, &m);
    cairo_select_font_face(cr, "WenQuanYi Zen Hei", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_NORMAL);
    for (const LayoutLine& l : lines) {
        cairo_set_source_rgb(cr, 0.9, 0.5, 0.5);
        cairo_move_to(cr, l.left, l.baseline);
        cairo_line_to(cr, l.right, l.baseline);
        cairo_stroke(cr);
    }
    for (const ComplexLayoutGlyph& g : glyphs) {
        cairo_set_source_rgb(cr, 0.6, 0.75, 0.95);
        cairo_rectangle(cr, g.boxLeft, g.boxTop, g.boxRight - g.boxLeft, g.boxBottom - g.boxTop);
        cairo_stroke(cr);
        // Tested after the box is drawn, so blanks and other kinds of glyph still show their
        // outline.
        if (g.kind != 0 || !g.ink || !g.character)
            continue;
        // Keeps the move and the turn of one glyph from adding up in the next.
        cairo_save(cr);
        cairo_set_source_rgb(cr, 0, 0, 0);
        // The size is estimated from the box: 20 high gives 16. The lower bound of 1 covers flat
        // boxes.
        cairo_set_font_size(cr, std::max(1.0, (g.boxBottom - g.boxTop) * 0.8));
        cairo_translate(cr, g.x, g.y);
        // For a quarter turn with a = 0 and b = 1, atan2 gives 90 degrees, and the character is
        // turned back by as much.
        if (g.orientation == 3)  // upright on the page: turn back against the block
            cairo_rotate(cr, -std::atan2(t.b, t.a));
        cairo_move_to(cr, 0, 0);
        cairo_show_text(cr, Utf8(g.character).c_str());
        cairo_restore(cr);
    }
    cairo_destroy(cr);
    cairo_status_t status = cairo_surface_write_to_png(surface, path.c_str());
    cairo_surface_destroy(surface);
    // Thrown only after the context and the surface are released; the status string does not
    // depend on them.
    if (status != CAIRO_STATUS_SUCCESS)
        throw std::runtime_error("cannot write " + path + ": " + cairo_status_to_string(status));
}

// Shares exit code 2 with errors caught in main; code 1 is kept for layouts that did not succeed.
int Usage() {
    std::cerr << "usage: ostral-layout --complex items.json [--png out.png]\n"
                 "       ostral-layout --flow html|stream items.json\n";
    return 2;
}

json GlyphJson(const FlowGlyph& g) {
    // nlohmann::json turns a braced list of key and value pairs into an object, while the four
    // plain numbers of the box become an array.
    return {{"number", g.number}, {"kind", g.kind}, {"ink", g.ink}, {"character", Utf8(g.character)},
            {"x", g.x}, {"y", g.y}, {"verticalGlyph", g.verticalGlyph}, {"scale", g.scale},
            {"box", {g.boxLeft, g.boxTop, g.boxRight, g.boxBottom}}, {"orientation", g.orientation},
            {"followsLine", g.followsLine}};
}

json LineJson(const FlowLine& l) {
    return {{"firstNumber", l.firstNumber}, {"glyphCount", l.glyphCount}, {"start", l.start}, {"end", l.end},
            {"top", l.top}, {"bottom", l.bottom}, {"linesBeside", l.linesBeside}};
}

// One block's records as JSON.
template <class Enumerator>
json BlockJson(int result, Enumerator* e, std::vector<FlowGlyph>* glyphs) {
    json block;
    block["result"] = result;
    // Without an enumerator the transform is printed with its default values and "count" is left
    // out.
    BlockTransform t;
    if (e) {
        e->GetBlockSummary(&t);
        block["count"] = e->Count();
    }
    block["transform"] = {t.a, t.b, t.c, t.d, t.e, t.f};
    block["glyphs"] = json::array();
    block["lines"] = json::array();
    *glyphs = test::ReadGlyphs<FlowGlyph>(e);
    for (const FlowGlyph& g : *glyphs)
        block["glyphs"].push_back(GlyphJson(g));
    for (const FlowLine& l : test::ReadLines<FlowLine>(e))
        block["lines"].push_back(LineJson(l));
    return block;
}

// Lays out block after block until the text is done, the block limit is reached or a block makes
// no progress. Storage and content must live until the processor is destroyed, because it pulls
// its items from content through the callback.
int RunFlow(const std::string& kind, const json& doc) {
    if (kind != "html" && kind != "stream")
        throw std::runtime_error("--flow takes html or stream, not " + kind);
    Storage storage;
    test::FlowContent content;
    for (const json& j : doc.value("items", json::array()))
        content.Add(ReadBlockItem(j, storage, content));
    double rect[4] = {0, 0, 300, 300};
    ReadFour(doc, "block", rect);
    const int unit = doc.value("unit", 0), dpi = doc.value("dpi", 96);
    IHTMLBlockProcessor* html = nullptr;
    IStreamBlockProcessor* stream = nullptr;
    // Settings common to both processors go through the base pointer. Just one of html and stream
    // is set, and it later selects the layout call and the matching destroy function.
    IOstralPart* part;
    if (kind == "html")
        part = html = CreateHTMLBlockProcessor(rect, unit, dpi, &content, &test::FlowContent::Next, nullptr);
    else
        part = stream = CreateStreamBlockProcessor(rect, unit, dpi, &content, &test::FlowContent::Next, nullptr);
    part->SetWritingMode(doc.value("writingMode", 0));
    part->SetFlags(doc.value("flags", 0));
    part->SetHyphenation(doc.value("hyphenation", 0));
    part->SetPunctuationStyle(doc.value("punctuationStyle", 0));
    part->SetBlankMode(doc.value("blankMode", 1));
    const int measureOnly = doc.value("measureOnly", false) ? 1 : 0;
    // Caps the number of blocks, so that content which never ends still gives finite output.
    const int limit = doc.value("blockLimit", 1000);
    json out;
    out["blocks"] = json::array();
    // Starting with kLayoutBlockFull lets the loop enter its first round.
    int start = 0, result = kLayoutBlockFull;
    uint8_t indent = doc.value("indentFirst", true) ? 1 : 0;
    for (int block = 0; block < limit && result == kLayoutBlockFull; ++block) {
        // The callback has to deliver from the first character not yet laid out, so content is
        // moved there before each block.
        content.StartAt(start);
        std::vector<FlowGlyph> glyphs;
        if (html) {
            result = html->LayoutPulledEx(&indent, measureOnly);
            out["blocks"].push_back(BlockJson(result, html->GetLayoutEnumerator(), &glyphs));
        } else {
            result = stream->LayoutPulledEx(&indent, measureOnly);
            out["blocks"].push_back(BlockJson(result, stream->GetLayoutEnumerator(), &glyphs));
        }
        // If the start does not move, the next round would lay out the same block again. Leaving
        // here keeps result at kLayoutBlockFull if that was the answer, and the exit code is then
        // 1.
        const int next = test::NextStart(glyphs, start);
        if (next == start)
            break;
        // The next block is indented only if this one ended with a line feed, that is, if a new
        // paragraph begins there; a paragraph carried over goes on without an indent.
        indent = !glyphs.empty() && glyphs.back().kind == 0 && glyphs.back().character == u'\n';
        start = next;
    }
    std::cout << out.dump(1) << "\n";
    if (html)
        DestroyHTMLBlockProcessor(html);
    else
        DestroyStreamBlockProcessor(stream);
    // Only finished text counts as success: stopping at the limit or for lack of progress gives 1.
    return result == kLayoutDone ? 0 : 1;
}

} // namespace

// Exits with 0 for a good layout, 1 for one that failed and 2 for bad arguments or an exception.
// With --flow it returns before the drawing code, so --png has no effect there.
int main(int argc, char** argv) {
    std::string input, png, flow;
    // An option without its values falls through to the usage text, as does an unknown one; a
    // repeated option replaces the earlier value.
    for (int k = 1; k < argc; ++k) {
        std::string a = argv[k];
        if (a == "--complex" && k + 1 < argc)
            input = argv[++k];
        else if (a == "--flow" && k + 2 < argc)
            flow = argv[++k], input = argv[++k];
        else if (a == "--png" && k + 1 < argc)
            png = argv[++k];
        else
            return Usage();
    }
    if (input.empty())
        return Usage();
    try {
        std::ifstream file(input);
        if (!file)
            throw std::runtime_error("cannot read " + input);
        const json doc = json::parse(file);
        if (!flow.empty()) {
            OP_Initialize(nullptr);
            const int status = RunFlow(flow, doc);
            OP_Destroy();
            return status;
        }
        // Must stay alive as long as items, whose text and run pointers lead into it.
        Storage storage;
        std::vector<ComplexLayoutItem> items;
        for (const json& j : doc.value("items", json::array()))
            items.push_back(ReadItem(j, storage));
        double rect[4] = {0, 0, 300, 300};
        ReadFour(doc, "block", rect);

        OP_Initialize(nullptr);
        IComplexBlockProcessor* p =
            CreateComplexBlockProcessor(rect, doc.value("unit", 0), doc.value("dpi", 96), nullptr);
        p->SetWritingMode(doc.value("writingMode", 0));
        p->SetFlags(doc.value("flags", 0));
        p->SetHyphenation(doc.value("hyphenation", 0));
        p->SetPunctuationStyle(doc.value("punctuationStyle", 0));
        p->SetBlankMode(doc.value("blankMode", 1));
        // Points straight into items, so the vector must not grow from here on.
        ComplexItemArray array{items.data(), static_cast<int32_t>(items.size())};
        const uint8_t indent = doc.value("indentFirst", true) ? 1 : 0;
        const int result = p->LayoutItemsEx(&array, &indent, doc.value("measureOnly", false) ? 1 : 0,
                                            doc.value("overflow", false) ? 1 : 0);

        json out;
        out["result"] = result;
        std::vector<ComplexLayoutGlyph> glyphs;
        std::vector<LayoutLine> lines;
        // Used by both the JSON and the drawing; it keeps its defaults if there is no enumerator.
        BlockTransform t;
        if (auto* e = p->GetLayoutEnumerator()) {
            out["count"] = e->Count();
            e->GetBlockSummary(&t);
            // The records are copied into vectors of our own, so that printing and drawing need no
            // further enumerator calls.
            glyphs = test::ReadGlyphs<ComplexLayoutGlyph>(e);
            lines = test::ReadLines(e);
        }
        out["transform"] = {t.a, t.b, t.c, t.d, t.e, t.f};
        out["lines"] = json::array();
        for (const LayoutLine& l : lines)
            out["lines"].push_back({{"firstCharacter", l.firstCharacter}, {"firstGlyph", l.firstGlyph},
                                    {"glyphCount", l.glyphCount}, {"left", l.left}, {"right", l.right},
                                    {"baseline", l.baseline}, {"ascent", l.ascent}, {"descent", l.descent}});
        out["glyphs"] = json::array();
        for (const ComplexLayoutGlyph& g : glyphs)
            out["glyphs"].push_back({{"character", Utf8(g.character)}, {"ink", g.ink}, {"added", g.added},
                                     {"x", g.x}, {"y", g.y}, {"verticalGlyph", g.verticalGlyph},
                                     {"scale", g.scale}, {"kind", g.kind},
                                     {"box", {g.boxLeft, g.boxTop, g.boxRight, g.boxBottom}}, {"item", g.item},
                                     {"orientation", g.orientation}, {"followsLine", g.followsLine}});
        std::cout << out.dump(1) << "\n";
        if (!png.empty()) {
            // The corners may come in any order: {300, 0, 0, 200} is still 300 wide and 200 high.
            const double block[2] = {std::fabs(rect[2] - rect[0]), std::fabs(rect[3] - rect[1])};
            Draw(png, block, t, glyphs, lines);
        }
        DestroyComplexBlockProcessor(p);
        OP_Destroy();
        // A full block is a success here, unlike with --flow, because only one block is asked for
        // and the rest of the text has nowhere to go.
        return result == kLayoutDone || result == kLayoutBlockFull ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "ostral-layout: " << e.what() << "\n";
        return 2;
    }
}

// fontconfig and cairo keep process-long caches that the leak checker of the
// sanitizer builds would report.
extern "C" __attribute__((visibility("default"))) const char* __lsan_default_suppressions() {
    // One rule per line; a leak is left out of the report when its stack passes through a module
    // whose name matches.
    return "leak:libfontconfig.so\nleak:libcairo.so\n";
}
