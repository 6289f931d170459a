// Form controls whose captions place units of the page's resources (a text
// and a picture on buttons), and text fields laid out vertically and from
// right to left, drawn against a golden picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "BookMaker.h"
#include "ImageCompare.h"
#include "OnePageBook.h"
#include "TestPictures.h"
#include "fonts/FontManager.h"

namespace {

// A page of 160 x 100 units (a unit is a pixel at 96 dpi).
const char kCaptionDocument[] =
    R"(<Document><CommonData><DefaultUnit>0.2645833333</DefaultUnit><MaxUnitID>90</MaxUnitID>)"
    R"(<PageArea><PhysicalBox>0 0 160 100</PhysicalBox><ApplicationBox>0 0 160 100</ApplicationBox>)"
    R"(<ContentBox>0 0 160 100</ContentBox></PageArea></CommonData><Pages><PageSet Count="1">)"
    R"(<Page ID="11" BaseLoc="Page_1/Content.xml"/></PageSet></Pages><Forms>Forms.xml</Forms></Document>)";

const char kCaptionForms[] =
    R"(<Forms><Form ID="80" Name="F"><DefaultFormData>F_Default.xml</DefaultFormData>)"
    R"(<FormData>F_Data.xml</FormData></Form></Forms>)";

std::string PlacedControl(int id, int unit, int x, int y, int w, int h)
{
    return "<PageObject ID=\"" + std::to_string(id) + "\" BaseRef=\"" + std::to_string(unit) + "\" CTM=\"[1 0 0 1 " +
           std::to_string(x) + " " + std::to_string(y) + "]\" Boundary=\"" + std::to_string(x) + " " +
           std::to_string(y) + " " + std::to_string(w) + " " + std::to_string(h) + "\"/>";
}

std::string Field(int id, int width, const char* binding, const char* direction)
{
    return "<TextField ID=\"" + std::to_string(id) + "\" Width=\"" + std::to_string(width) +
           "\" Height=\"20\" Binding=\"" + binding + "\" UIBoundary=\"0 0 " + std::to_string(width) + " 20\" " +
           direction + "><Caption/>" +
           R"(<UIBorder Appearance="Flat" LineWidth="1" Color="[R 0 0 0]"/>)"
           R"(<UIBackground><Color Value="[R 255 255 255]"/></UIBackground>)"
           R"(<TextStyle Font="DejaVu Sans" Size="10" Color="[R 0 0 0]"/></TextField>)";
}

// Button 31 (4, 4, 50 x 20) shows the text unit 51, button 32 (60, 4,
// 30 x 20) the picture 52 stretched over 20 x 10; field 33 (100, 4, 24 x 90)
// is vertical, 34 (4, 40, 90 x 20) right to left and 35 (4, 70) left to
// right, both holding "abc".
std::string CaptionResources(const std::string& extraControls)
{
    const std::string verticalField =
        R"(<TextField ID="33" Width="24" Height="90" Binding="F:v" UIBoundary="0 0 24 90" Vertical="true"><Caption/>)"
        R"(<UIBorder Appearance="Flat" LineWidth="1" Color="[R 0 0 0]"/>)"
        R"(<UIBackground><Color Value="[R 255 255 255]"/></UIBackground>)"
        R"(<TextStyle Font="AR PL UMing CN" Size="10" Color="[R 0 0 0]"/></TextField>)";
    return std::string(R"(<Res BaseLoc="."><Fonts><Font ID="1" FontName="DejaVu Sans" FamilyName="DejaVu Sans"/></Fonts>)") +
           R"(<Texts><Text ID="51" Font="1" Size="12"><TextCode x="14" y="15">OK</TextCode></Text></Texts>)"
           R"(<Images><Image ID="52" Width="2" Height="1"><Data><ImageFile>two.bmp</ImageFile></Data></Image></Images>)"
           R"(<Controls>)"
           R"(<Button ID="31" Width="50" Height="20"><Caption><TextObj ID="61" BaseRef="51"/></Caption>)"
           R"(<Border LineWidth="1" Color="[R 0 0 0]"/><Background><Color Value="[R 230 230 230]"/></Background></Button>)"
           R"(<Button ID="32" Width="30" Height="20"><Caption><TextObj ID="62" BaseRef="52" CTM="[20 0 0 10 5 5]"/></Caption>)"
           R"(<Border LineWidth="1" Color="[R 0 0 0]"/></Button>)" +
           verticalField + Field(34, 90, "F:r", R"(RightToLeft="true")") + Field(35, 90, "F:r", "") + extraControls +
           "</Controls></Res>";
}

// With `extraControls` placed by `extraObjects`.
BookItems CaptionBookItems(const std::string& extraControls = "", const std::string& extraObjects = "")
{
    const std::string page = "<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID=\"20\">" +
                             PlacedControl(21, 31, 4, 4, 50, 20) + PlacedControl(22, 32, 60, 4, 30, 20) +
                             PlacedControl(23, 33, 100, 4, 24, 90) + PlacedControl(24, 34, 4, 40, 90, 20) +
                             PlacedControl(25, 35, 4, 70, 90, 20) + extraObjects +
                             "</PageBlock></Layer></Content></Page>";
    return {{u"/__main.xml", kSecuredTestMain},
            {u"/Doc_0/Document.xml", kCaptionDocument},
            {u"/Doc_0/Page_1/Content.xml", page},
            {u"/Doc_0/Page_1/Res.xml", CaptionResources(extraControls)},
            {u"/Doc_0/Page_1/two.bmp", TwoPixelBmp()},
            {u"/Doc_0/Forms.xml", kCaptionForms},
            {u"/Doc_0/F_Data.xml", "<FormData><v>\u6587\u5b57ab</v><r>abc</r></FormData>"},
            {u"/Doc_0/F_Default.xml", "<FormData/>"}};
}

// The box of the pixels that are not white inside (x0, y0)-(x1, y1).
struct InkBox {
    int left = 1 << 20, top = 1 << 20, right = -1, bottom = -1;
    int Width() const { return right < left ? 0 : right - left + 1; }
    int Height() const { return bottom < top ? 0 : bottom - top + 1; }
    double CentreX() const { return (left + right) / 2.0; }
};

InkBox InkWithin(const PpmPicture& page, int x0, int y0, int x1, int y1)
{
    InkBox box;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            if (page.Dark(x, y, x + 1, y + 1)) {
                box.left = std::min(box.left, x);
                box.right = std::max(box.right, x);
                box.top = std::min(box.top, y);
                box.bottom = std::max(box.bottom, y);
            }
    return box;
}

class FormCaptionsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { ASSERT_EQ(CreateZemFontManager(u"/nonexistent/kernel/"), 0); }
    static void TearDownTestSuite() { DestroyZemFontManager(); }
};

}  // namespace

TEST_F(FormCaptionsTest, CaptionsAndTextDirectionsDraw)
{
    OpenBook book(CaptionBookItems());
    ASSERT_NE(book.Document(), nullptr);
    const std::string ppm = book.Folder() + "/captions.ppm";
    ASSERT_TRUE(RenderToPpm(book.Document(), 1, 96, ppm));
    const PpmPicture page = ReadPpm(ppm);
    ASSERT_EQ(page.width, 160);
    ASSERT_EQ(page.height, 100);

    // The text caption inside the first button, on its grey background.
    EXPECT_GT(page.Dark(18, 8, 40, 22), 15);
    EXPECT_EQ(page.At(8, 20), 0xE6E6E6u);
    // The picture caption stretched over (65, 9)-(85, 19): its blue pixel
    // left, its green one right (filtered in between).
    EXPECT_EQ(page.At(66, 14), 0x0000FFu);
    EXPECT_EQ(page.At(84, 14), 0x00FF00u);
    EXPECT_EQ(page.At(75, 21), 0xFFFFFFu);

    // The vertical field's text runs down the field: taller than wide.
    const InkBox vertical = InkWithin(page, 102, 6, 122, 92);
    EXPECT_GT(vertical.Height(), 30);
    EXPECT_GT(vertical.Height(), 2 * vertical.Width());
    // Right to left, the text starts at the field's right edge; left to
    // right at its left edge; both have the same extent.
    const InkBox rightToLeft = InkWithin(page, 6, 42, 92, 58);
    const InkBox leftToRight = InkWithin(page, 6, 72, 92, 88);
    ASSERT_GT(rightToLeft.Width(), 5);
    ASSERT_GT(leftToRight.Width(), 5);
    EXPECT_GT(rightToLeft.CentreX(), 60);
    EXPECT_LT(leftToRight.CentreX(), 40);
    EXPECT_NEAR(rightToLeft.Width(), leftToRight.Width(), 2);

    const std::string golden = std::string(DRAVO_SOURCE_DIR) + "/document-kernel/tests/parts/goldens/form_captions.png";
    EXPECT_GE(GoldenSimilarity(ppm, golden), 0.97);
}

TEST_F(FormCaptionsTest, CaptionPlacingItsOwnControlIsBounded)
{
    // Button 36 (130, 60, 20 x 20) is its own caption, drawn a few levels deep
    // at (2, 2) further each time.
    OpenBook book(CaptionBookItems(R"(<Button ID="36" Width="20" Height="20"><Caption>)"
                                   R"(<TextObj ID="63" BaseRef="36" CTM="[1 0 0 1 2 2]"/></Caption>)"
                                   R"(<Border LineWidth="1" Color="[R 0 0 0]"/></Button>)",
                                   PlacedControl(26, 36, 130, 60, 20, 20)));
    ASSERT_NE(book.Document(), nullptr);
    const std::string ppm = book.Folder() + "/nested.ppm";
    ASSERT_TRUE(RenderToPpm(book.Document(), 1, 96, ppm));
    const PpmPicture page = ReadPpm(ppm);
    ASSERT_EQ(page.width, 160);
    // The left edges of the outer frame and of the three nested in it; the
    // fifth level is not drawn.
    for (int x : {130, 132, 134, 136})
        EXPECT_NE(page.At(x, 75), 0xFFFFFFu) << x;
    for (int x : {138, 140})
        EXPECT_EQ(page.At(x, 75), 0xFFFFFFu) << x;
}
