// A page whose text is set in an embedded font, reflowed: the story measures
// and draws it in the embedded face, not in the installed face of the same
// name. The embedded face is the installed one cut to three characters with
// "a" two em wide, so the advances tell the faces apart.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "BookMaker.h"
#include "ReflowBooks.h"
#include "RunCommand.h"
#include "fonts/FontManager.h"
#include "parts/DocumentObject.h"
#include "parts/ReflowStory.h"
#include "reflow/FlowLayout.h"
#include "render/RenderDevice.h"

namespace {

// DejaVu Sans cut to "a", "b" and the space, "a" advancing two em; empty
// when fontTools cannot make it.
std::string WideFont(const std::string& folder)
{
    const std::string out = folder + "/wide.ttf";
    const std::string script =
        "import sys\n"
        "from fontTools.ttLib import TTFont\n"
        "from fontTools import subset\n"
        "font = TTFont('/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf')\n"
        "options = subset.Options()\n"
        "sub = subset.Subsetter(options)\n"
        "sub.populate(text='ab ')\n"
        "sub.subset(font)\n"
        "name = font.getBestCmap()[ord('a')]\n"
        "width, lsb = font['hmtx'][name]\n"
        "font['hmtx'][name] = (2 * font['head'].unitsPerEm, lsb)\n"
        "font.save(sys.argv[1])\n";
    RunCommand("/usr/bin/python3 -c \"" + script + "\" '" + out + "' 2>&1");
    std::ifstream in(out, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// "abab" at 20 points in font 1, named as the installed face; embedded, the
// font's file is `font`.
BookItems WideTextBook(const std::string& font, bool embedded)
{
    const std::string fontXml = embedded ? R"(<Font ID="1" FontName="DejaVu Sans" FamilyName="DejaVu Sans">)"
                                           R"(<EmbeddedFont><Base FontName="DejaVu Sans"/>)"
                                           R"(<FontFile>Font_1.ttf</FontFile></EmbeddedFont></Font>)"
                                         : R"(<Font ID="1" FontName="DejaVu Sans" FamilyName="DejaVu Sans"/>)";
    BookItems items{{u"/__main.xml", BookMainHeader()},
                    {u"/Doc_0/Document.xml", OnePageDocument("0.35277777777777775", "0 0 200 200")},
                    {u"/Doc_0/Page_1/Content.xml",
                     R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
                     R"(<PageObject ID="51" BaseRef="3"/></PageBlock></Layer></Content></Page>)"},
                    {u"/Doc_0/Page_1/Res.xml", R"(<Res BaseLoc="Res"><Fonts>)" + fontXml +
                                                   R"(</Fonts><Texts><Text ID="3" Font="1" Size="20">)"
                                                   R"(<TextCode x="5" y="30">abab</TextCode></Text></Texts></Res>)"}};
    if (embedded)
        items[u"/Doc_0/Page_1/Res/Font_1.ttf"] = font;
    return items;
}

class ReflowEmbeddedFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0); }
    static void TearDownTestSuite() { DestroyZemFontManager(); }
    void SetUp() override
    {
        std::error_code error;
        folder = platform::CreateTempFolder("", "widefont", error);
        ASSERT_FALSE(folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    std::string folder;
};

}  // namespace

TEST_F(ReflowEmbeddedFontTest, TextIsMeasuredAndDrawnInTheEmbeddedFace)
{
    const std::string font = WideFont(folder);
    ASSERT_FALSE(font.empty()) << "fontTools did not make the font";
    // The advance of "a" over that of "b": 2048 / 1300 units embedded, about
    // 1 in the installed face.
    const struct {
        bool embedded;
        double minRatio, maxRatio;
    } cases[] = {{true, 2.9, 3.4}, {false, 0.8, 1.2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.embedded ? "embedded" : "installed");
        OpenBook book(WideTextBook(font, c.embedded));
        ASSERT_NE(book.Document(), nullptr);
        CQuirReflowStory story(static_cast<CQuirDocument*>(book.Document()));
        ASSERT_EQ(story.Load(), 0);
        ASSERT_EQ(story.LayoutPage({0, 0}, {-1, -1}, kWidth, kHeight, 1.0, 96), 0);
        const CZemFlowLayout& layout = *story.GetLayout();
        ASSERT_FALSE(layout.Lines().empty());
        double a = 0.0, b = 0.0;
        std::u16string text;
        for (const ZemFlowGlyph& glyph : layout.Glyphs()) {
            if (glyph.kind != 0 || !glyph.visible || glyph.character == u' ' || !glyph.character)
                continue;
            text += char16_t(glyph.character);
            (glyph.character == u'a' ? a : b) = glyph.box[2] - glyph.box[0];
        }
        EXPECT_EQ(text, u"abab");
        ASSERT_GT(b, 0.0);
        EXPECT_GE(a / b, c.minRatio);
        EXPECT_LE(a / b, c.maxRatio);

        // Ink under every glyph and only inside the line boxes.
        InkPicture picture = WhitePicture(kWidth, kHeight);
        const RenderTarget target = OpaqueBufferTarget(picture.pixels.data(), kWidth, kHeight, 96);
        ASSERT_EQ(story.DrawLayout(&target, 0, 0), 0);
        std::vector<uint8_t> allowed(size_t(kWidth) * kHeight, 0);
        for (const ZemFlowLine& line : layout.Lines())
            for (int y = std::max(0, int(line.y0) - 2); y < std::min(kHeight, int(line.y1) + 3); ++y)
                for (int x = std::max(0, int(line.x0) - 2); x < std::min(kWidth, int(line.x1) + 3); ++x)
                    allowed[size_t(y) * kWidth + size_t(x)] = 1;
        int ink = 0, outside = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (picture.Ink(x, y)) {
                    ++ink;
                    outside += !allowed[size_t(y) * kWidth + size_t(x)];
                }
        EXPECT_GT(ink, 0);
        EXPECT_EQ(outside, 0);
        for (const ZemFlowGlyph& glyph : layout.Glyphs())
            if (glyph.kind == 0 && glyph.visible && glyph.character > u' ') {
                EXPECT_GT(picture.InkIn(glyph.box[0], glyph.box[1], glyph.box[2], glyph.box[3]), 0)
                    << char(glyph.character);
            }
    }
}
