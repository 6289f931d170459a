// The EPUB kernel's test books of decorated layout (list markers, borders,
// rules and backgrounds, tables, floats; written by the kernel's
// make_books.py) through ConvertFileToQUIR, read back with the independent
// shape reader epub_shapes.py: markers before their items, decorations as
// paths in their colours and dash patterns, cells within their columns, no
// text on a float.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "../CoreTestSupport.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

// Positions are in the book's units, tenths of a millimetre.
struct PlacedText {
    int page = 0;
    double x = 0, y = 0;
    std::u16string text;
    std::vector<std::pair<double, double>> codes;
};

struct PlacedPath {
    int page = 0;
    std::string stroke, fill, dash, figures;
    double width = 0;
    double box[4] = {};
};

struct VerticalLine {
    int page = 0;
    double x = 0, top = 0, bottom = 0;
};

struct ShapeBook {
    std::string output;
    int pages = 0;
    std::vector<PlacedText> texts;
    std::vector<PlacedPath> paths;
    std::vector<std::pair<int, std::vector<double>>> images;  // page, x y width height
    std::vector<VerticalLine> vertical;

    const PlacedText* Find(const std::u16string& text) const
    {
        for (const PlacedText& t : texts)
            if (t.text == text)
                return &t;
        return nullptr;
    }
};

// "a,b,c" as its numbers.
std::vector<double> Numbers(const std::string& list)
{
    std::vector<double> values;
    std::istringstream in(list);
    std::string part;
    while (std::getline(in, part, ','))
        values.push_back(std::atof(part.c_str()));
    return values;
}

ShapeBook ReadShapes(const std::string& path)
{
    ShapeBook book;
    int status = -1;
    book.output = ReadBookWith({"conversion-core/tests/epub/epub_shapes.py"}, path, "", &status, false);
    EXPECT_EQ(status, 0) << book.output;
    std::istringstream lines(book.output);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream in(line);
        std::string word;
        int page = 0;
        in >> word >> page;
        if (word == "PAGE") {
            book.pages = page;
        } else if (word == "CODE" && !book.texts.empty()) {
            double x = 0, y = 0;
            in >> x >> y;
            book.texts.back().codes.emplace_back(x, y);
        } else if (word == "TEXT") {
            PlacedText text;
            text.page = page;
            in >> text.x >> text.y;
            std::string rest;
            std::getline(in, rest);
            text.text = U16(rest.empty() ? rest : rest.substr(1));
            book.texts.push_back(std::move(text));
        } else if (word == "IMAGE") {
            std::vector<double> box(4);
            in >> box[0] >> box[1] >> box[2] >> box[3];
            book.images.emplace_back(page, box);
        } else if (word == "VLINE") {
            VerticalLine v{page};
            in >> v.x >> v.top >> v.bottom;
            book.vertical.push_back(v);
        } else if (word == "PATH") {
            PlacedPath p;
            p.page = page;
            std::string field;
            while (in >> field) {
                const std::size_t eq = field.find('=');
                const std::string key = field.substr(0, eq), value = field.substr(eq + 1);
                if (key == "stroke")
                    p.stroke = value;
                else if (key == "fill")
                    p.fill = value;
                else if (key == "dash")
                    p.dash = value;
                else if (key == "width")
                    p.width = value == "-" ? 0 : std::atof(value.c_str());
                else if (key == "box" && value != "-")
                    std::copy_n(Numbers(value).begin(), 4, p.box);
                else if (key == "figures")
                    std::getline(in, p.figures), p.figures = value + p.figures;
            }
            book.paths.push_back(p);
        }
    }
    return book;
}

class EpubDecorationsTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        InitQUIRCoreDLL();
        int status = -1;
        const std::string out = CopyScriptFixtures("epub-kernel/tests/make_books.py", m_folder, &status);
        ASSERT_EQ(status, 0) << out;
    }
    void TearDown() override
    {
        DestroyQUIRCoreDLL();
        CoreTest::TearDown();
    }

    // The book converted on pages of 120 x 160 mm at 10 pt, read back.
    ShapeBook Converted(const std::string& name)
    {
        ConvertOptions options;
        options.PageSizeWidth = 120.0f;
        options.PageSizeHeight = 160.0f;
        options.FONTSIZE = 10.0f;
        const std::u16string source = WidePath(name + ".epub"), output = WidePath(name + ".quir");
        ConvertParams params{};
        params.SourcePath = source.c_str();
        params.FirstPage = 1;
        params.LastPage = -1;
        params.OutputPath = output.c_str();
        params.FirstPageNumber = 1;
        params.LastPageNumber = -1;
        params.Options = &options;
        EXPECT_EQ(ConvertFileToQUIR(&params), 0) << name;
        return ReadShapes(Path(name + ".quir"));
    }
};

constexpr double kPixel = 254.0 / 96;  // one CSS pixel in tenths of a millimetre

TEST_F(EpubDecorationsTest, MarkersStandBeforeTheirItems)
{
    const ShapeBook book = Converted("decorated");
    std::map<std::u16string, std::u16string> markerOf;  // item text -> marker text
    for (std::size_t k = 0; k + 1 < book.texts.size(); ++k) {
        const PlacedText& marker = book.texts[k];
        const PlacedText& item = book.texts[k + 1];
        const std::u16string& text = marker.text;
        if (text.size() != 5 || (text[3] != u'.' && text[2] != u'\u2022' && text != u"     "))
            continue;
        markerOf[item.text] = text;
        // On the item's first line (a bullet's smaller font sits a little higher), left of its text.
        EXPECT_EQ(marker.page, item.page) << U8(item.text);
        EXPECT_LT(marker.x, item.x) << U8(item.text);
        EXPECT_NEAR(marker.y, item.y, 15) << U8(item.text);
    }
    for (int n = 1; n <= 100; ++n)
        EXPECT_EQ(markerOf.count(U16("item " + std::to_string(n))), 1u) << n;
    const std::map<std::u16string, std::u16string> expected = {
        {u"item 3", u"  3. "}, {u"item 12", u" 12. "}, {u"item 99", u" 99. "}, {u"item 100", u"     "},
        {u"gamma", u" 03. "},  {u"r10", u"  \u2169. "}, {u"r12", u"  \u216B. "}, {u"inner", u"  \u2022  "}};
    for (const auto& [item, marker] : expected)
        EXPECT_EQ(markerOf[item], marker) << U8(item);
}

TEST_F(EpubDecorationsTest, BordersRulesAndBackgroundsArePathsInTheirColours)
{
    const ShapeBook book = Converted("decorated");
    // "stroke|fill|dash|width in px|figures" of each path but the dashed box's.
    std::map<std::string, int> count;
    std::vector<std::string> dashedBox;
    for (const PlacedPath& p : book.paths) {
        const std::vector<double> dash = Numbers(p.dash);
        std::string pattern = p.dash;
        if (dash.size() == 2 && std::fabs(dash[0] - p.width) < 0.01 && std::fabs(dash[1] - p.width) < 0.01)
            pattern = "dotted";
        else if (dash.size() == 2 && std::fabs(dash[0] - 3 * p.width) < 0.01 && std::fabs(dash[1] - 3 * p.width) < 0.01)
            pattern = "dashed";
        if (p.stroke == "0,0,255" && pattern == "dashed" && std::fabs(p.width - kPixel) < 0.01) {
            dashedBox.push_back(p.figures);
            continue;
        }
        if (p.stroke == "128,64,0") {  // the rule: its border round a line one pixel high
            EXPECT_NEAR(p.box[3] - p.box[1], kPixel, 0.01);
        }
        ++count[p.stroke + "|" + p.fill + "|" + pattern + "|" + std::to_string(std::lround(p.width / kPixel)) + "|" +
                p.figures];
    }
    const std::map<std::string, int> expected = {
        // Two boxes with identical borders: one path of two figures.
        {"0,0,0|-|-|2|m l l l l c1 m l l l l c1", 1},
        // 6 px double: two solid passes of 2 px.
        {"255,0,0|-|-|2|m l l l l c1 m l l l l c1", 1},
        {"128,64,0|-|dotted|1|m l l l l c1", 1},
        // The shaded paragraph (the transparent one gives nothing) and the inline span's background.
        {"-|0,255,0|-|0|m l l l c1", 1},
        {"-|255,0,255|-|0|m l l l c1", 1},
        // The inline span's border; its underline and line-through.
        {"0,128,0|-|-|1|m l l l l c1", 1},
        {"0,0,0|-|-|1|m l c0 m l c0", 1},
    };
    EXPECT_EQ(count, expected);
    // Open at the bottom on its first page, sides only between, open at the top on its last.
    ASSERT_GE(dashedBox.size(), 3u);
    EXPECT_EQ(dashedBox.front(), "m l l l c0");
    for (std::size_t k = 1; k + 1 < dashedBox.size(); ++k)
        EXPECT_EQ(dashedBox[k], "m l c0 m l c0");
    EXPECT_EQ(dashedBox.back(), "m l l l c0");
}

TEST_F(EpubDecorationsTest, CellsKeepToTheirColumns)
{
    const ShapeBook book = Converted("tables");
    EXPECT_EQ(book.Find(u"hidden caption"), nullptr);
    // Every code of a line of a cell lies between the same two cell borders.
    int lines = 0;
    for (const PlacedText& text : book.texts) {
        std::map<double, std::pair<double, double>> columnOfLine;  // baseline -> borders
        for (const auto& [x, y] : text.codes) {
            double left = -1, right = 1e9;
            for (const VerticalLine& v : book.vertical)
                if (v.page == text.page && v.top <= y && y <= v.bottom) {
                    if (v.x < x)
                        left = std::max(left, v.x);
                    else
                        right = std::min(right, v.x);
                }
            ASSERT_GE(left, 0) << U8(text.text) << " at " << x << "," << y;
            ASSERT_LT(right, 1e9) << U8(text.text) << " at " << x << "," << y;
            const auto [at, added] = columnOfLine.emplace(y, std::make_pair(left, right));
            lines += added ? 1 : 0;
            EXPECT_EQ(at->second, std::make_pair(left, right)) << U8(text.text) << " at " << x << "," << y;
        }
    }
    EXPECT_GT(lines, 20);
    // 30 % + 30 % leave 40 % to the third column; the yellow cell is filled.
    const PlacedText* thirty = book.Find(u"thirty");
    const PlacedText* rest = book.Find(u"rest");
    ASSERT_TRUE(thirty && rest);
    EXPECT_NEAR(rest->x - thirty->x, 0.6 * 1100, 0.5);
    EXPECT_EQ(std::count_if(book.paths.begin(), book.paths.end(), [](const PlacedPath& p) { return p.fill == "255,255,0"; }),
              1);
    // The row over pages: its next row starts on a later page.
    const PlacedText* after = book.Find(u"after the long row");
    const PlacedText* end = book.Find(u"end");
    ASSERT_TRUE(after && end);
    EXPECT_GT(after->page, 2);
    EXPECT_EQ(end->page, after->page);
    EXPECT_NEAR(end->y, after->y, 0.01);
}

TEST_F(EpubDecorationsTest, NoTextStandsOnAFloat)
{
    const ShapeBook book = Converted("floats");
    ASSERT_EQ(book.images.size(), 7u);
    for (const PlacedText& text : book.texts)
        for (const auto& [x, y] : text.codes)
            for (const auto& [page, box] : book.images)
                EXPECT_FALSE(page == text.page && x > box[0] + 0.01 && x < box[0] + box[2] && y > box[1] &&
                             y < box[1] + box[3])
                    << U8(text.text) << " at " << x << "," << y << " on the image at " << box[0] << "," << box[1];
    // The floated phrase inside its red border; the text beside it starts 10 px after the border.
    const PlacedText* phrase = book.Find(u"phrase");
    ASSERT_TRUE(phrase);
    const auto border = std::find_if(book.paths.begin(), book.paths.end(),
                                     [](const PlacedPath& p) { return p.stroke == "255,0,0"; });
    ASSERT_NE(border, book.paths.end());
    EXPECT_EQ(border->figures, "m l l l l c1");
    EXPECT_GE(phrase->x, border->box[0]);
    EXPECT_LT(phrase->y, border->box[3]);
    EXPECT_GT(phrase->y, border->box[1]);
    const auto beside = std::find_if(book.texts.begin(), book.texts.end(), [](const PlacedText& t) {
        return t.text.compare(0, 8, u"floated ") == 0;
    });
    ASSERT_NE(beside, book.texts.end());
    EXPECT_NEAR(beside->x, border->box[2] + 10 * kPixel, 0.5);
    EXPECT_NEAR(beside->y, phrase->y, 0.01);
}

}  // namespace
