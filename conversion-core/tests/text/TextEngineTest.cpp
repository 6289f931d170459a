// Plain-text sources through ConvertFileToQUIR: novels in GBK, UTF-8 and
// UTF-16 and an English text, read back with the independent book reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../CoreTestSupport.h"
#include "platform/CodePage.h"
#include "quircore/ConvertOptions.h"
#include "quircore/QUIRCore.h"

namespace {

// A novel of `chapters` chapters, each a heading "第N章 ..." and paragraphs
// of ordinary sentences, lines ending in CR LF.
std::u16string MakeNovel(int chapters, int paragraphs)
{
    // Indexed with c % 16 and the titles with c % 6, so both tables repeat in longer novels.
    // Chapter 12 (c = 11) takes 十二 and title 11 % 6 = 5, 灯火, which is the heading the outline test
    // looks for.
    static const char16_t* const kNumbers[] = {u"一", u"二", u"三", u"四", u"五", u"六", u"七", u"八", u"九", u"十",
                                               u"十一", u"十二", u"十三", u"十四", u"十五", u"十六"};
    static const char16_t* const kTitles[] = {u"风起", u"归途", u"夜雨", u"故人", u"远行", u"灯火"};
    static const char16_t* const kSentences[] = {
        u"他走进了院子，看见一棵老树静静地立在那里。", u"天色渐渐暗了下来，远处传来几声狗叫。",
        u"她笑着说：“明天我们一起去城里看看吧！”", u"屋里的灯还亮着，桌上放着一本没有读完的书。",
        u"雨下了整整一夜，第二天早上路面上全是积水。", u"老人慢慢地喝了一口茶，又把目光投向窗外。"};
    std::u16string text;
    // Runs on across paragraphs and chapters, so neighbouring paragraphs differ: the first takes
    // sentences 0 to 2, the second 3, 4, 5 and 0.
    int sentence = 0;
    for (int c = 0; c < chapters; ++c) {
        text += u"第";
        text += kNumbers[c % 16];
        text += u"章 ";
        text += kTitles[c % 6];
        text += u"\r\n";
        for (int p = 0; p < paragraphs; ++p) {
            // The indent is two ideographic spaces. Visible drops them, so comparisons do not
            // depend on how the engine lays out an indent.
            text += u"\u3000\u3000";
            // Paragraphs hold 3, 4 or 5 sentences in turn, which varies their line counts. Five
            // paragraphs give 3 + 4 + 5 + 3 + 4 = 19 sentences.
            for (int s = 0; s < 3 + p % 3; ++s)
                text += kSentences[sentence++ % 6];
            text += u"\r\n";
        }
    }
    return text;
}

// Writes each unit as two bytes by shifting, so the result does not depend on the byte order of
// the machine. 第 (U+7B2C) becomes 7B 2C when bigEndian is set and 2C 7B otherwise; `mark` puts
// U+FEFF in the same order in front.
std::string Utf16Bytes(const std::u16string& text, bool bigEndian, bool mark)
{
    std::string bytes;
    if (mark)
        bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
        const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
        // The braces build a string from a list of characters, so a zero byte, such as the high
        // half of CR (0x000D), is appended as data instead of ending a C string.
        bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
}

// Everything but blanks, in order.
std::u16string Visible(const std::u16string& text)
{
    std::u16string out;
    for (char16_t c : text)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != 0x3000)
            out.push_back(c);
    return out;
}

// A run of text with its page and position, from one CODE line of the reader. Positions are in the
// units of the page box, where a page 100 wide measures 1000.
struct BookCode {
    int page;
    double x, y;
    std::u16string text;
};

// The reader's output sorted by record. The other fields are filled even when the reader fails, so
// a test has to check `read` first; `output` keeps the raw text for failure messages.
struct TextBook {
    bool read = false;
    std::string output;
    int pages = 0;
    // Whole PAGE lines, because the tests search them for their "box=" field.
    std::vector<std::string> pageLines;
    std::vector<BookCode> codes;
    std::vector<std::string> outline;  // "<page> <title>"
    // Whole FONT lines, searched for their "embedded=", "missing=", "widths=" and "unwidthed="
    // fields.
    std::vector<std::string> fonts;
    int rules = 0;
    // Joins the runs in the reader's order with nothing between them. Line and page breaks leave
    // no trace, which is why tests pass both sides through Visible before comparing with a source.
    std::u16string Text() const
    {
        std::u16string all;
        for (const BookCode& code : codes)
            all += code.text;
        return all;
    }
};

// Runs the reader script on the book and sorts its lines by their first word. Lines with another
// first word, such as an error message, are skipped here but remain in `output`.
TextBook ReadTextBook(const std::string& path)
{
    TextBook book;
    int status = -1;
    book.output = ReadBookWith({"conversion-core/tests/text/text_book.py"}, path, "", &status);
    book.read = status == 0;
    std::istringstream lines(book.output);
    std::string line;
    while (std::getline(lines, line)) {
        // Each line gets its own stream, so a missing or extra field cannot shift the reading of
        // the next line.
        std::istringstream in(line);
        std::string word;
        in >> word;
        if (word == "PAGE") {
            ++book.pages;
            book.pageLines.push_back(line);
        } else if (word == "CODE") {
            BookCode code{};
            in >> code.page >> code.x >> code.y;
            // Reading y stops just before the separating blank, so `rest` starts with it. Only
            // that one character is cut, which keeps a blank that belongs to the text; the test
            // for empty is needed because substr(1) throws on an empty string.
            std::string rest;
            std::getline(in, rest);
            code.text = U16(rest.empty() ? rest : rest.substr(1));
            book.codes.push_back(code);
        } else if (word == "OUTLINE") {
            // `left` and `top` are read only to step over them. The title is taken with getline
            // because it contains blanks, and it keeps its leading blank, so page + title gives "1
            // 第一章 风起".
            std::string page, left, top, title;
            in >> page >> left >> top;
            std::getline(in, title);
            book.outline.push_back(page + title);
        } else if (word == "FONT") {
            book.fonts.push_back(line);
        } else if (word == "RULE") {
            ++book.rules;
        }
    }
    return book;
}

// Fixture for whole conversions: Convert writes a source file and turns it into a book, and the
// recorder keeps the callbacks made meanwhile. The library is initialised after the base fixture
// is set up and destroyed before the base is torn down, so it lives entirely within the base's
// lifetime.
class TextEngineTest : public CoreTest
{
protected:
    void SetUp() override
    {
        CoreTest::SetUp();
        InitQUIRCoreDLL();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the library goes first, while the base fixture still stands.
        DestroyQUIRCoreDLL();
        CoreTest::TearDown();
    }

    // Writes `bytes` to <name>.txt, converts it to <name>.quir and returns the library's result, 0
    // for success. `first` and `last` choose pages of the laid-out text, with -1 for no upper
    // limit, and `firstNumber` is the number given to the first page produced. Calls with the same
    // name overwrite each other's files; a second name keeps two books side by side.
    int Convert(const std::string& bytes, ConvertOptions* options, const std::string& name = "book",
                int32_t first = 1, int32_t last = -1, int32_t firstNumber = 1)
    {
        // These strings must outlive the conversion, since the parameters hold only raw pointers
        // into them.
        const std::u16string source = WidePath(name + ".txt"), output = WidePath(name + ".quir");
        WriteFile(Path(name + ".txt"), bytes);
        ConvertParams params{};
        params.SourcePath = source.c_str();
        params.FirstPage = first;
        params.LastPage = last;
        params.OutputPath = output.c_str();
        params.FirstPageNumber = firstNumber;
        params.LastPageNumber = -1;
        params.Options = options;
        // Starts from an empty recorder, so a test that converts several times sees the events of
        // its latest conversion only.
        recorder = CallbackRecorder{};
        recorder.Attach(params);
        return ConvertFileToQUIR(&params);
    }

    // Callbacks of the latest Convert call. A test that fills ConvertParams itself leaves it
    // untouched.
    CallbackRecorder recorder;
};

// Options of a book with every font embedded and chapters analysed.
std::unique_ptr<ConvertOptions> NovelOptions()
{
    auto options = std::make_unique<ConvertOptions>();
    options->QUIRFileType = 2;
    // Sizes are given in millimetres and read back in tenths: the header test sets 100 by 150 and
    // finds a box of 1000 by 1500.
    options->PageSizeWidth = 148.0f;
    options->PageSizeHeight = 210.0f;
    options->FONTSIZE = 12.0f;
    options->OutlineAnalyse = 1;
    options->IndentCharSize = 2.0f;
    return options;
}

// Relies on the ANSI code page being GBK, because the result is also read back by python as "gbk".
std::string Gbk(const std::u16string& text)
{
    return platform::Utf16ToAnsi(text).value();
}

// Adds no byte order mark; the test that wants one puts EF BB BF in front itself.
std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value();
}

// Every font of the book is embedded and maps every character set in it.
void ExpectFontsCover(const TextBook& book)
{
    // Without this an empty font list would pass, as the loop below would check nothing. ASSERT
    // leaves only this helper, so the calling test goes on after a failure here.
    ASSERT_FALSE(book.fonts.empty()) << book.output;
    for (const std::string& font : book.fonts) {
        EXPECT_NE(font.find("embedded=1"), std::string::npos) << font;
        // Everything from "missing=" to the end of the line must be the bare key, so the list of
        // unmapped characters has to be empty and the field has to come last on the line.
        EXPECT_EQ(font.substr(font.find("missing=")), "missing=") << font;
    }
}

// The document kernel's example program (its exports only) opens the book
// and reports the page count and outline entries the independent reader found.
void ExpectKernelReport(const std::string& path, const TextBook& book)
{
#ifdef ZEM_BOOK_INFO
    int status = -1;
    const std::string output = RunCommand("'" ZEM_BOOK_INFO "' '" + path + "' 2>&1", &status);
    EXPECT_EQ(status, 0) << output;
    // The line ends on both sides make this match a whole line, so a count of 12 cannot pass for
    // 1.
    EXPECT_NE(output.find("\nDOCUMENTS 1\n"), std::string::npos) << output;
    EXPECT_NE(output.find("\nPAGES " + std::to_string(book.pages) + "\n"), std::string::npos) << output;
    size_t outline = 0;
    // The line end that closes one OUTLINE line also opens the match for the next. Moving on by a
    // single character keeps it available, so consecutive entries are all counted.
    for (size_t at = output.find("\nOUTLINE "); at != std::string::npos; at = output.find("\nOUTLINE ", at + 1))
        ++outline;
    EXPECT_EQ(outline, book.outline.size()) << output;
#else
    (void)path, (void)book;
#endif
}

// Converts the same 12 chapters from six encodings and expects the same text, outline and fonts
// each time. The GBK and unmarked UTF-16 sources carry nothing that names their encoding, so it
// has to be detected from the bytes.
TEST_F(TextEngineTest, NovelInEveryEncodingBecomesPaginatedBookWithChapters)
{
    const std::u16string novel = MakeNovel(12, 5);
    const struct {
        const char* name;
        std::string bytes;
    } sources[] = {
        {"gbk", Gbk(novel)},
        {"utf8", Utf8(novel)},
        {"utf8 with mark", "\xEF\xBB\xBF" + Utf8(novel)},
        {"utf16le with mark", Utf16Bytes(novel, false, true)},
        {"utf16be with mark", Utf16Bytes(novel, true, true)},
        {"utf16le without mark", Utf16Bytes(novel, false, false)},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        auto options = NovelOptions();
        ASSERT_EQ(Convert(source.bytes, options.get()), 0);
        const TextBook book = ReadTextBook(Path("book.quir"));
        ASSERT_TRUE(book.read) << book.output;
        EXPECT_GT(book.pages, 2);
        EXPECT_EQ(Visible(book.Text()), Visible(novel));
        // One entry per chapter heading, in order, each on a page of the book.
        ASSERT_EQ(book.outline.size(), 12u) << book.output;
        EXPECT_EQ(book.outline[0], "1 第一章 风起");
        // Only the title is checked, since the page of the last chapter depends on the layout. The
        // leading blank makes the match start right after the page number.
        EXPECT_NE(book.outline[11].find(" 第十二章 灯火"), std::string::npos);
        for (const std::string& entry : book.outline)
            EXPECT_LE(std::atoi(entry.c_str()), book.pages) << entry;
        // The text check alone would not notice a font that is left out or lacks characters, so
        // the fonts are checked separately.
        ExpectFontsCover(book);
        // One page callback is expected for each page in the saved book.
        EXPECT_EQ(static_cast<int>(recorder.pageEvents.size()), book.pages);
        ExpectKernelReport(Path("book.quir"), book);
    }
}

// Forty numbered lines of ASCII with punctuation fill at least two pages. Outline analysis is
// switched off, so any outline entry would be an error.
TEST_F(TextEngineTest, EnglishTextUsesTheLatinFontWithItsWidths)
{
    std::string english;
    for (int p = 0; p < 40; ++p)
        english += "The quick brown fox jumps over the lazy dog, again and again (" + std::to_string(p) +
                   ")! Said she: \"Quite so.\"\n";
    auto options = NovelOptions();
    options->OutlineAnalyse = 0;
    ASSERT_EQ(Convert(english, options.get()), 0);
    const TextBook book = ReadTextBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.output;
    EXPECT_GE(book.pages, 2);
    EXPECT_EQ(Visible(book.Text()), Visible(U16(english)));
    EXPECT_TRUE(book.outline.empty());
    ExpectFontsCover(book);
    // Words are their own runs: no text code holds a blank.
    for (const BookCode& code : book.codes)
        EXPECT_EQ(code.text.find(u' '), std::u16string::npos) << U8(code.text);
    // The Latin font has a width for every character set in it.
    bool latin = false;
    // Fonts that report no widths are passed over. For the others the blank straight after
    // "unwidthed=" shows that the list of characters without a width is empty.
    for (const std::string& font : book.fonts)
        if (font.find(" widths=0 ") == std::string::npos) {
            latin = true;
            EXPECT_NE(font.find("unwidthed= "), std::string::npos) << font;
        }
    // Without this flag the loop above would also pass for a book in which no font has widths.
    EXPECT_TRUE(latin) << book.output;
}

// Uses a page size other than that of NovelOptions, so margins fixed for one size would show.
// Header and body text are told apart by height alone and then compared separately with their
// sources.
TEST_F(TextEngineTest, HeaderAndMarginsFollowThePageSize)
{
    auto options = NovelOptions();
    options->PageSizeWidth = 100.0f;
    options->PageSizeHeight = 150.0f;
    options->FONTSIZE = 10.0f;
    const std::u16string header = u"测试页眉 Header";
    // copy() writes no terminating zero, so the end of the header rests on the rest of the buffer
    // being zero already.
    header.copy(options->HEADER, header.size());
    const std::u16string novel = MakeNovel(4, 4);
    ASSERT_EQ(Convert(Utf8(novel), options.get()), 0);
    const TextBook book = ReadTextBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.output;
    ASSERT_GE(book.pages, 2);
    // A page with a header carries one rule, so the two counts agree.
    EXPECT_EQ(book.rules, book.pages);

    const double width = 1000.0, height = 1500.0;
    // Margins grow with the page, from 200 at the sides and 250 at top and bottom of a 2100 by
    // 2970 page. Here side = 1000 * 200 / 2100 = 95.24 and top = 1500 * 250 / 2970 = 126.26.
    const double side = width * 200.0 / 2100.0, top = height * 250.0 / 2970.0;
    // The header takes one and a half times the font size of 10: 1.5 * 10 * 3.5278 = 52.92, so the
    // body starts at about 179.18.
    const double bodyTop = top + 1.5 * 10.0 * 3.5277777777777777;
    for (const std::string& page : book.pageLines)
        EXPECT_NE(page.find("box=0,0,1000,1500"), std::string::npos) << page;
    std::map<int, std::u16string> headers;
    std::u16string body;
    for (const BookCode& code : book.codes) {
        // The left edge may be cut to a whole unit, so 95 is accepted for 95.24; the 0.01 allows
        // for rounding in the printed number.
        EXPECT_GE(code.x, std::trunc(side) - 0.01) << U8(code.text);
        EXPECT_LE(code.x, width - side) << U8(code.text);
        // Runs above the body go to the header of their page, all others to the body. A header run
        // placed too low would therefore show up as extra body text.
        if (code.y < bodyTop) {
            headers[code.page] += code.text;
            EXPECT_GT(code.y, top);
        } else {
            EXPECT_LE(code.y, height - top + 0.01) << U8(code.text);
            body += code.text;
        }
    }
    ExpectFontsCover(book);
    // The map has a key only for pages where header text was found, so equal counts mean that no
    // page lacks its header.
    ASSERT_EQ(static_cast<int>(headers.size()), book.pages);
    for (const auto& [page, text] : headers)
        EXPECT_EQ(text, Visible(header)) << page;
    EXPECT_EQ(Visible(body), Visible(novel));
}

// Converts the novel whole and then only its pages 3 and 4, and compares the two books. Skipped
// pages must still be laid out, or page 3 would begin at a different place in the text.
TEST_F(TextEngineTest, PageRangeLaysOutEarlierPagesSilently)
{
    const std::u16string novel = MakeNovel(12, 5);
    auto options = NovelOptions();
    ASSERT_EQ(Convert(Utf8(novel), options.get(), "whole"), 0);
    const TextBook whole = ReadTextBook(Path("whole.quir"));
    // Pages 3 and 4 have to exist for the comparison below to mean anything.
    ASSERT_GE(whole.pages, 4) << whole.output;

    // Takes pages 3 to 4 and numbers them from 7, so the page callbacks report 7 and 8. The
    // separate name leaves the whole book in place.
    ASSERT_EQ(Convert(Utf8(novel), options.get(), "part", 3, 4, 7), 0);
    const TextBook part = ReadTextBook(Path("part.quir"));
    ASSERT_TRUE(part.read) << part.output;
    EXPECT_EQ(part.pages, 2);
    EXPECT_EQ(recorder.pageEvents, (std::vector<int32_t>{7, 8}));
    // The same text as pages 3 and 4 of the whole book.
    std::u16string expected;
    for (const BookCode& code : whole.codes)
        if (code.page == 3 || code.page == 4)
            expected += code.text;
    // Compared without Visible: the runs of the two books must join to exactly the same text,
    // blanks included.
    EXPECT_EQ(part.Text(), expected);
    // Chapters of the skipped pages leave no entry.
    for (const std::string& entry : part.outline)
        EXPECT_GE(std::atoi(entry.c_str()), 7) << entry;
    EXPECT_LT(part.outline.size(), whole.outline.size());
}

// Saves three subsets in three versions, less the one excluded pair, which makes eight books. Each
// must read back with the full text and both chapters in the outline.
TEST_F(TextEngineTest, EveryVersionAndSubsetIsSaved)
{
    const std::u16string text = MakeNovel(2, 2) + u"Latin words too.\r\n";
    for (int32_t type : {0, 2, 3})
        for (int32_t version : {0, 1, 2}) {
            if (type == 3 && version == 0)
                continue;  // subset M has no version 1.0
            SCOPED_TRACE("subset " + std::to_string(type) + " version " + std::to_string(version));
            auto options = NovelOptions();
            options->QUIRFileType = type;
            options->QUIRVersion = version;
            options->TXTSegmenta = 1;
            ASSERT_EQ(Convert(Utf8(text), options.get()), 0);
            const TextBook book = ReadTextBook(Path("book.quir"));
            ASSERT_TRUE(book.read) << book.output;
            EXPECT_EQ(Visible(book.Text()), Visible(text));
            EXPECT_EQ(book.outline.size(), 2u);
        }
}

TEST_F(TextEngineTest, MessagesComeInTheInterfaceLanguage)
{
    // InitQUIRCoreDLL has already run in SetUp, so this test also needs the language setting to be
    // read after initialisation.
    WriteSysParam("[LanguageVersion]\r\nLanguage=ENU\r\n");
    // U+0E01 is in neither font: reported once, with the page it is on.
    const std::u16string text = MakeNovel(6, 5) + u"\u0E01\u0E01\r\n";
    auto options = NovelOptions();
    ASSERT_EQ(Convert(Utf8(text), options.get()), 0);
    const TextBook book = ReadTextBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.output;
    ASSERT_GE(book.pages, 2);
    // Builds the expected order of messages. For a book of three pages it is "Generating
    // pages...", page 1, page 2, the warning for page 3, then page 3. The unknown characters end
    // the text, so the warning belongs to the last page and comes before that page's own message.
    std::vector<std::string> expected = {"Generating pages..."};
    for (int page = 1; page <= book.pages; ++page) {
        if (page == book.pages)
            expected.push_back("Detected on the " + std::to_string(page) +
                               "th page, character encoding is not recognized.");
        expected.push_back("Generating page " + std::to_string(page));
    }
    std::vector<std::string> texts;
    // Messages that start with "Saving" are left out, so the comparison does not depend on when or
    // how often they come.
    for (const RecordedMessage& message : recorder.messages)
        if (message.text.rfind("Saving", 0) != 0)
            texts.push_back(message.text);
    // Needed before the resize, which would otherwise fill a short list up with empty strings. The
    // resize itself drops whatever follows the last page's message.
    ASSERT_GE(texts.size(), expected.size());
    texts.resize(expected.size());
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(recorder.messages.front().kind, QUIR_MESSAGE_STATUS);
    EXPECT_EQ(recorder.CountText("Generating page 1"), 1u);
}

// A source of zero bytes, converted without options, still succeeds and gives a book that can be
// opened.
TEST_F(TextEngineTest, EmptyTextGivesOneEmptyPage)
{
    ASSERT_EQ(Convert("", nullptr), 0);
    const TextBook book = ReadTextBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.output;
    EXPECT_EQ(book.pages, 1);
    EXPECT_TRUE(book.codes.empty());
}

// A null options pointer is accepted. The text opens with a chapter heading, so the empty outline
// shows that chapter analysis is off by default.
TEST_F(TextEngineTest, WithoutOptionsTheDefaultsApply)
{
    const std::u16string text = u"第一章 开端\n这是一段没有任何选项的文字。Plain words.\n";
    ASSERT_EQ(Convert(Utf8(text), nullptr), 0);

    const TextBook book = ReadTextBook(Path("book.quir"));
    ASSERT_TRUE(book.read) << book.output;
    EXPECT_EQ(book.pages, 1);
    // The default page is A4, 210 by 297 mm, in tenths of a millimetre.
    EXPECT_NE(book.pageLines[0].find("box=0,0,2100,2970"), std::string::npos) << book.pageLines[0];
    EXPECT_EQ(Visible(book.Text()), Visible(text));
    EXPECT_TRUE(book.outline.empty());  // chapters only with OutlineAnalyse
}

TEST_F(TextEngineTest, TextAreaWithoutRoomStopsWithAnError)
{
    // The header leaves less than one line below it.
    auto options = NovelOptions();
    // By the rules of the header test a height of 100 units loses 8.4 at the top, 8.4 at the
    // bottom and 1.5 * 12 * 3.5278 = 63.5 to the header. The remaining 19.7 is less than the font
    // size alone, 42.3.
    options->PageSizeHeight = 10.0f;
    const std::u16string header = u"页眉";
    header.copy(options->HEADER, header.size());
    EXPECT_EQ(Convert(Utf8(MakeNovel(1, 2)), options.get()), 20994);
    bool reported = false;
    // The failure must also reach the caller as an error message, not only as the return value;
    // its place among the messages does not matter.
    for (const RecordedMessage& message : recorder.messages)
        reported = reported || message.kind == QUIR_MESSAGE_ERROR;
    EXPECT_TRUE(reported);
}

// Fills the parameters by hand because Convert would create the source file. No callbacks and no
// options are set, so refusal has to work without either, and no output file may be left behind.
TEST_F(TextEngineTest, UnreadableSourceIsRefused)
{
    const std::u16string source = WidePath("missing.txt"), output = WidePath("missing.quir");
    ConvertParams params{};
    params.SourcePath = source.c_str();
    params.FirstPage = 1;
    params.LastPage = -1;
    params.OutputPath = output.c_str();
    params.FirstPageNumber = 1;
    EXPECT_NE(ConvertFileToQUIR(&params), 0);
    EXPECT_FALSE(FileExists(Path("missing.quir")));
}

// Checks the logical structure stored with the text, in two subsets and two versions. The reader's
// dump of the book is searched for the expected names and then split into parts, each XML part
// going through xmllint.
TEST_F(TextEngineTest, TextStructureCarriesStoryParagraphsAndBodyStyles)
{
    const std::u16string text = MakeNovel(2, 3) + u"Latin words close the book.\r\n";
    for (int32_t type : {0, 3})
        for (int32_t version : {1, 2}) {
            SCOPED_TRACE("subset " + std::to_string(type) + " version " + std::to_string(version));
            auto options = NovelOptions();
            options->QUIRFileType = type;
            options->QUIRVersion = version;
            options->TXTSegmenta = 1;
            ASSERT_EQ(Convert(Utf8(text), options.get()), 0);
            int status = -1;
            const std::string dump =
                ReadBookWith({"conversion-core/tests/text/text_book.py"}, Path("book.quir"), " --dump", &status);
            ASSERT_EQ(status, 0) << dump;
            // The names end in running numbers, so finding 段落2 and 正文样式2 shows that there is more
            // than one paragraph and more than one body style.
            for (const char* name : {"文章1", "节1", "段落1", "段落2", "片段1", "块1", "正文样式1", "正文样式2"})
                EXPECT_NE(dump.find(name), std::string::npos) << name;
            // Every part is well-formed XML.
            std::istringstream parts(dump);
            std::string line, part;
            int checked = 0;
            // Checks the part gathered so far and empties it for the next. An empty part returns
            // early and is not counted, so the call at the first heading and those after non-XML
            // parts do nothing.
            auto check = [&]() {
                if (part.empty())
                    return;
                WriteFile(Path("part.xml"), part);
                int lint = -1;
                const std::string out = RunCommand("xmllint --noout '" + Path("part.xml") + "' 2>&1", &lint);
                EXPECT_EQ(lint, 0) << out;
                ++checked;
                part.clear();
            };
            bool xml = false;
            while (std::getline(parts, line)) {
                // A line that starts with "=== " heads a new part, so the previous one is complete
                // and is checked first. The ending of the heading then decides whether the
                // following lines are gathered.
                if (line.rfind("=== ", 0) == 0) {
                    check();
                    xml = line.size() > 4 && line.compare(line.size() - 4, 4, ".xml") == 0;
                } else if (xml) {
                    part += line + "\n";
                }
            }
            // No heading follows the last part, so it is checked here.
            check();
            // Keeps the test from passing on a dump in which few or no XML parts were recognised.
            EXPECT_GT(checked, 3);
            // The read-back book keeps its text.
            const TextBook book = ReadTextBook(Path("book.quir"));
            ASSERT_TRUE(book.read) << book.output;
            EXPECT_EQ(Visible(book.Text()), Visible(text));
        }
}

}  // namespace

#ifdef ZEMTOOL
// The document kernel's page text, through zemtool text: the pages in order,
// each page's text without the "PAGE n" lines.
std::u16string KernelText(const std::string& book, const std::string& options, int* status)
{
    // Standard error is mixed into the text, so a failing run shows its message. Source lines that
    // begin with "PAGE " would be dropped along with the page headings, so the test texts must not
    // contain any.
    const std::string output = RunCommand("'" ZEMTOOL "' text '" + book + "' " + options + " 2>&1", status);
    std::istringstream lines(output);
    std::string line, text;
    while (std::getline(lines, line))
        if (line.rfind("PAGE ", 0) != 0)
            text += line + "\n";
    return U16(text);
}

// Search hits over every page, through zemtool find; -1 when it fails.
long KernelHits(const std::string& book, const std::string& query, const std::string& options)
{
    int status = -1;
    const std::string output =
        RunCommand("'" ZEMTOOL "' find '" + book + "' '" + query + "' " + options + " 2>&1", &status);
    if (status != 0 || output.rfind("HITS ", 0) != 0)
        return -1;
    // Skips the five characters of "HITS " and reads the number after them.
    return std::atol(output.c_str() + 5);
}

// Occurrences python counts in the source file read in its encoding.
long PythonCount(const std::string& source, const std::string& encoding, const std::string& query)
{
    int status = -1;
    const std::string output = RunCommand(
        "/usr/bin/python3 -c 'import sys; print(open(sys.argv[1], encoding=sys.argv[2]).read().count(sys.argv[3]))' '" +
            source + "' '" + encoding + "' '" + query + "' 2>&1",
        &status);
    // Failure gives -2 where KernelHits gives -1, so two failing commands never compare as equal
    // counts.
    return status == 0 ? std::atol(output.c_str()) : -2;
}

// The pages of the document kernel's reflow of a book (zemtool reflow names
// the count when asked for a page past the last); 0 when it does not reflow.
int ReflowPageCount(const std::string& book)
{
    int status = -1;
    // Asks for a page far past the end on purpose: the refusal has the form "... of N", and the
    // number is read four characters on, after " of ".
    const std::string output = RunCommand("'" ZEMTOOL "' reflow '" + book + "' --page 100000000 2>&1", &status);
    const size_t of = output.find(" of ");
    return output.rfind("zemtool reflow: no page", 0) == 0 && of != std::string::npos ? std::atoi(output.c_str() + of + 4)
                                                                                     : 0;
}

// The lines of reflow page `page`, white space removed.
std::vector<std::u16string> ReflowPageLines(const std::string& book, int page, int* status)
{
    const std::string output =
        RunCommand("'" ZEMTOOL "' reflow '" + book + "' --page " + std::to_string(page) + " --lines 2>/dev/null",
                   status);
    std::istringstream lines(output);
    std::string line;
    std::vector<std::u16string> texts;
    while (std::getline(lines, line))
        if (const size_t tab = line.find('\t'); tab != std::string::npos)
            if (std::u16string text = Visible(U16(line.substr(tab + 1))); !text.empty())
                texts.push_back(text);
    return texts;
}

// The lines that do not occur in `all`.
std::vector<std::u16string> LinesNotIn(const std::u16string& all, const std::vector<std::u16string>& lines)
{
    // `all` must have its white space removed like the lines themselves. A line that runs over a
    // paragraph end is then still found, since the paragraphs join directly.
    std::vector<std::u16string> missing;
    for (const std::u16string& line : lines)
        if (all.find(line) == std::u16string::npos)
            missing.push_back(line);
    return missing;
}

// A book of a few hundred pages whose structure was written as it grew (the
// pages flushed as they were made): its fragments and pieces name the book's
// own pages and blocks, and the document kernel reflows it from the first
// word to the last.
TEST_F(TextEngineTest, LongStructuredBookReflowsInTheKernel)
{
    const std::u16string novel = MakeNovel(16, 110);
    auto options = NovelOptions();
    options->QUIRFileType = 3;
    options->QUIRVersion = 2;
    options->TXTSegmenta = 1;
    ASSERT_EQ(Convert(Utf8(novel), options.get()), 0);
    int status = -1;
    const std::string check = ReadBookWith({"conversion-core/tests/structure_book.py"}, Path("book.quir"), "", &status);
    ASSERT_EQ(status, 0) << check;
    int pages = 0, paragraphs = 0, withPieces = 0;
    // The %*d fields are read but not stored, so a full match returns 3, one for each variable.
    ASSERT_EQ(std::sscanf(check.c_str(), "PAGES %d PARAGRAPHS %d FRAGMENTS %*d PIECES %*d BLOCKS %*d PAGES_WITH_PIECES %d",
                          &pages, &paragraphs, &withPieces),
              3)
        << check;
    EXPECT_GE(pages, 200);
    EXPECT_EQ(withPieces, pages);
    // Each of the 16 chapters has a heading and 110 paragraphs, so at least 16 * 111 = 1776
    // paragraphs are expected.
    EXPECT_GE(paragraphs, 16 * 111);
    // The kernel reflows the book: its first and last pages show lines of the text.
    const std::u16string all = Visible(novel);
    const int count = ReflowPageCount(Path("book.quir"));
    ASSERT_GT(count, 1);
    for (const int page : {1, count}) {
        const std::vector<std::u16string> lines = ReflowPageLines(Path("book.quir"), page, &status);
        ASSERT_EQ(status, 0) << page;
        EXPECT_GT(lines.size(), 1u) << page;
        const std::vector<std::u16string> missing = LinesNotIn(all, lines);
        EXPECT_TRUE(missing.empty()) << "page " << page << ": " << U8(missing.empty() ? u"" : missing.front());
        if (page == 1 && !lines.empty()) {
            // The first page opens the text, its lines in the text's order.
            size_t at = 0;
            for (const std::u16string& line : lines) {
                const size_t found = all.find(line, at);
                ASSERT_NE(found, std::u16string::npos) << U8(line);
                // Only the first line is tied to position 0, the start of the novel. Later lines
                // need only follow the one before, and moving `at` past each match makes repeated
                // sentences match their next occurrence.
                EXPECT_TRUE(&line != &lines.front() || found == 0) << U8(line);
                at = found + line.size();
            }
        }
    }
}

// Compares the kernel's page text with the independent reader, and its search hits with python's
// count in the source file. The encoding column is the name python uses to open the same bytes.
TEST_F(TextEngineTest, PageTextAndSearchRecoverTheSource)
{
    const std::u16string novel = MakeNovel(6, 4) + u"Latin words, well-formed lines and a last word.\r\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
    } sources[] = {
        {"gbk", Gbk(novel), "gbk"},
        {"utf8", Utf8(novel), "utf-8"},
        {"utf16le with mark", Utf16Bytes(novel, false, true), "utf-16"},
    };
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        auto options = NovelOptions();
        ASSERT_EQ(Convert(source.bytes, options.get()), 0);
        const TextBook book = ReadTextBook(Path("book.quir"));
        ASSERT_TRUE(book.read) << book.output;
        // Both modes give every character of the book, in order.
        for (const char* mode : {"--mode 1", "--mode 2", "--mode 1 --lines", "--mode 2 --lines"}) {
            SCOPED_TRACE(mode);
            int status = -1;
            const std::u16string text = KernelText(Path("book.quir"), mode, &status);
            ASSERT_EQ(status, 0);
            EXPECT_EQ(Visible(text), Visible(book.Text()));
        }
        // Hits as python counts them in the source; folded search finds the
        // simplified text from its traditional form.
        const struct {
            const char* query;
            const char* options;
            const char* counted;
        } searches[] = {
            {"老人", "", "老人"},
            {"院子", "", "院子"},
            {"灯火", "", "灯火"},
            {"LATIN", "", "Latin"},
            {"Latin", "--case", "Latin"},
            {"LATIN", "--case", "LATIN"},
            {"word", "--word", "last word"},
            {"wor", "--word", "wor "},
            {"燈火", "--fold", "灯火"},
            {"老樹", "--fold", "老树"},
            {"院子 老人", "--any", "院子"},
        };
        for (const auto& search : searches) {
            SCOPED_TRACE(search.query);
            long expected = PythonCount(Path("book.txt"), source.encoding, search.counted);
            // A search for any of the words hits 院子 and 老人 alike, so both counts are added.
            if (std::strcmp(search.options, "--any") == 0)
                expected += PythonCount(Path("book.txt"), source.encoding, "老人");
            EXPECT_EQ(KernelHits(Path("book.quir"), search.query, search.options), expected);
        }
    }
}
#endif

#ifdef ZEMTOOL
// Share of the source's visible characters found in order in the OCR text;
// -1 when python fails.
double RecoveredShare(const std::string& source, const std::string& encoding, const std::string& ocr)
{
    // Removes white space from both texts and divides the length of the matching blocks by the
    // length of the source. Extra characters in the OCR text do not lower the share; max(len(a),
    // 1) avoids a division by zero. autojunk is off because difflib otherwise ignores frequent
    // characters in longer texts.
    int status = -1;
    const std::string output = RunCommand(
        "/usr/bin/python3 -c 'import sys, difflib\n"
        "a = \"\".join(open(sys.argv[1], encoding=sys.argv[2]).read().split())\n"
        "b = \"\".join(open(sys.argv[3], encoding=\"utf-8\").read().split())\n"
        "m = difflib.SequenceMatcher(None, a, b, autojunk=False)\n"
        "print(sum(x.size for x in m.get_matching_blocks()) / max(len(a), 1))' '" +
            source + "' '" + encoding + "' '" + ocr + "' 2>&1",
        &status);
    return status == 0 ? std::atof(output.c_str()) : -1.0;
}

// Draws page 1 and checks where its ink lies, which shows that the embedded fonts really draw.
// Reading the picture back by OCR is added only where tesseract has both languages; the ink checks
// run without it.
TEST_F(TextEngineTest, PagesRenderTheirTextWithTheEmbeddedFonts)
{
    const std::u16string text = u"Hello world and the quick brown fox\r\n老人在院子里看灯火\r\n"
                                u"Jumps over the lazy dog\r\n春天的早晨天气很好\r\n";
    const struct {
        const char* name;
        std::string bytes;
        const char* encoding;
    } sources[] = {{"gbk", Gbk(text), "gbk"}, {"utf8", Utf8(text), "utf-8"}};
    int langStatus = -1;
    const std::string langs = RunCommand("tesseract --list-langs 2>&1", &langStatus);
    const bool ocr = langStatus == 0 && langs.find("chi_sim") != std::string::npos &&
                     langs.find("eng") != std::string::npos;
    for (const auto& source : sources) {
        SCOPED_TRACE(source.name);
        auto options = NovelOptions();
        ASSERT_EQ(Convert(source.bytes, options.get()), 0);
        ExpectFontsCover(ReadTextBook(Path("book.quir")));
        int status = -1;
        const std::string rendered = RunCommand("'" ZEMTOOL "' render '" + Path("book.quir") +
                                                    "' --page 1 --dpi 300 --out '" + Path("page.png") + "' 2>&1",
                                                &status);
        ASSERT_EQ(status, 0) << rendered;
        // Ink lies inside the page, in its upper half where the four lines stand.
        const std::string ink = RunCommand("convert '" + Path("page.png") +
                                               "' -colorspace Gray -threshold 50% -format '%@ %h' info: 2>&1",
                                           &status);
        int width = 0, height = 0, left = 0, top = 0, pageHeight = 0;
        // The picture is described as width x height + left + top, then the page height, so five
        // numbers must be read. At 300 dpi the 210 mm page is about 2480 pixels high, and the ink
        // must end above 1240.
        ASSERT_EQ(std::sscanf(ink.c_str(), "%dx%d+%d+%d %d", &width, &height, &left, &top, &pageHeight), 5) << ink;
        EXPECT_GT(width, 300) << ink;
        EXPECT_GT(height, 100) << ink;
        EXPECT_GT(left, 0) << ink;
        EXPECT_LT(top + height, pageHeight / 2) << ink;
        if (!ocr)
            continue;
        // tesseract adds ".txt" to the output name it is given, hence the "ocr.txt" read below.
        RunCommand("tesseract '" + Path("page.png") + "' '" + Path("ocr") + "' -l chi_sim+eng --psm 6 2>&1", &status);
        ASSERT_EQ(status, 0);
        EXPECT_GE(RecoveredShare(Path("book.txt"), source.encoding, Path("ocr.txt")), 0.97);
    }
    // Skipping comes last, so the render checks of both sources have already run by then.
    if (!ocr)
        GTEST_SKIP() << "tesseract with chi_sim missing: the OCR check did not run";
}
#endif
