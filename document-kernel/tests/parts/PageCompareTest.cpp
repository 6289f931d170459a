// Pages drawn by RenderPage against outside renderers: builder-style pages of
// paths, shadings and clip sets against rsvg-convert of an equivalent SVG,
// and pages of one image against pdftoppm of the img2pdf PDF of the image.
// ImageMagick's compare gives the normalised RMSE; similarity is 1 - RMSE.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "BookMaker.h"
#include "ImageCompare.h"
#include "TestPictures.h"
#include "render/RenderDevice.h"

namespace {


std::string Document(double width, double height, double unit)
{
    std::ostringstream text;
    text << R"(<Document><CommonData><DefaultUnit>)" << unit << R"(</DefaultUnit><MaxUnitID>900</MaxUnitID>)"
         << R"(<PageArea><PhysicalBox>0 0 )" << width << " " << height << R"(</PhysicalBox>)"
         << R"(<ApplicationBox>0 0 )" << width << " " << height << R"(</ApplicationBox></PageArea>)"
         << R"(</CommonData><Pages><PageSet Count="1"><Page ID="11" BaseLoc="Page_1/Content.xml"/>)"
         << R"(</PageSet></Pages></Document>)";
    return text.str();
}

// Puts the objects into a single block and names Res.xml, which the tests store beside the
// content. The block takes ID 500, so the cases number their page objects from 501.
std::string Page(const std::string& objects)
{
    return R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="500">)" + objects +
           R"(</PageBlock></Layer></Content></Page>)";
}

// One unit is one pixel at 96 dpi.
constexpr double kPixelUnit = 25.4 / 96;

// One page and the SVG that must look the same. The resources go into the page's Res element after
// kDrawParams and the objects into its only block. Both can use the SVG's coordinates unchanged,
// because a unit is a pixel at the 96 dpi of the test.
struct SvgCase {
    const char* name;
    std::string resources;
    std::string objects;
    std::string svg;
    // The lowest similarity that passes: 0.97 allows a normalised RMSE of 0.03.
    double minimum;
    BookItems extra;  // further items of the book
};

// Drawing parameters shared by the SVG cases. IDs 1 to 7, 9 and 99 are taken here, so the cases
// number their own resources from 10. The references show what the numbers must mean: Cap 1 is
// round and 2 square, Join 1 is round and 2 bevel. Widths and dashes are in units, so Width 4
// answers to a stroke-width of 4. A value changed here needs the same change in each SVG whose
// page draws with it.
const char kDrawParams[] =
    R"(<DrawParams><DrawParam ID="1"><FillColor Value="[R 255 0 0]"/><StrokeColor Value="[R 0 0 255]"/><Width>4</Width></DrawParam>)"
    R"(<DrawParam ID="2"><FillColor Value="[R 0 128 0]"/></DrawParam>)"
    R"(<DrawParam ID="3"><StrokeColor Value="[R 0 0 0]"/><Width>3</Width><Cap>1</Cap></DrawParam>)"
    R"(<DrawParam ID="4"><StrokeColor Value="[R 128 0 128]"/><Width>2</Width><Dash>[10 5]</Dash></DrawParam>)"
    R"(<DrawParam ID="5"><StrokeColor Value="[R 0 128 128]"/><Width>8</Width><Join>2</Join></DrawParam>)"
    R"(<DrawParam ID="6"><StrokeColor Value="[R 200 100 0]"/><Width>6</Width><Join>1</Join><Cap>2</Cap></DrawParam>)"
    R"(<DrawParam ID="7"><FillColor Value="[R 0 0 255]"/></DrawParam>)"
    R"(<DrawParam ID="9"><FillColor Value="[R 200 200 200]"/></DrawParam>)"
    R"(</DrawParams><ColorSpaces><ColorSpace ID="99" Type="RGB"/></ColorSpaces>)";

// The size must stay equal to the 200 x 150 units that the test gives the page. With a viewBox of
// the same numbers one SVG unit is one pixel, so both pictures come out equally large and can be
// compared without scaling.
std::string Svg(const std::string& body)
{
    return R"(<svg xmlns="http://www.w3.org/2000/svg" width="200" height="150" viewBox="0 0 200 150">)" + body +
           "</svg>";
}

// Each SVG repeats the page's objects at their places after the CTM. Path 73, 50 units square,
// under [1 0 0 1 120 10] covers x 120 to 170 and y 10 to 60. The second instance, moved to 100,
// 40, overlaps it at x 120 to 150 and y 40 to 60. There the alpha of 0.5 counts twice and takes
// the red channel of the white page from 255 to about 128 and then 64, as the two half-opaque SVG
// squares do.
std::vector<SvgCase> SvgCases()
{
    // Shadings get their shape from the clip area, so the SVG fills that shape. The two mask bytes
    // spread over 40 units: 0xFF keeps x 120 to 140 opaque, 0x80 makes x 140 to 160 about half.
    // The book holds no none.png, and the SVG shows nothing for the composite masked by it. In
    // table 90 column 2 starts at 60 + 30 = 90, which the CTM moves to x 100. Table 91's alpha
    // applies to the finished table, hence the SVG group: no blue shows through the red cell.
    return {
        {"PathsArcsEllipsesDashesJoinsCaps",
         R"(<Paths><Path ID="10" Fill="true"><AbbreviatedData>R 10 10 60 40</AbbreviatedData></Path>)"
         R"(<Path ID="11" Fill="true" Stroke="false"><AbbreviatedData>E 50 100 20 0 0</AbbreviatedData></Path>)"
         R"(<Path ID="12"><AbbreviatedData>S 100 120 A 30 30 0 0 1 160 120</AbbreviatedData></Path>)"
         R"(<Path ID="13"><AbbreviatedData>S 100 20 L 190 20</AbbreviatedData></Path>)"
         R"(<Path ID="14"><AbbreviatedData>S 100 80 L 140 50 L 180 80</AbbreviatedData></Path>)"
         R"(<Path ID="15"><AbbreviatedData>S 20 140 L 60 130 L 90 140</AbbreviatedData></Path></Paths>)",
         R"(<PageObject ID="501" BaseRef="10" DrawParam="1"/><PageObject ID="502" BaseRef="11" DrawParam="2"/>)"
         R"(<PageObject ID="503" BaseRef="12" DrawParam="3"/><PageObject ID="504" BaseRef="13" DrawParam="4"/>)"
         R"(<PageObject ID="505" BaseRef="14" DrawParam="5"/><PageObject ID="506" BaseRef="15" DrawParam="6"/>)",
         Svg(R"(<rect width="200" height="150" fill="white"/>)"
             R"(<rect x="10" y="10" width="60" height="40" fill="red" stroke="blue" stroke-width="4"/>)"
             R"(<circle cx="50" cy="100" r="20" fill="#008000"/>)"
             R"(<path d="M100 120 A30 30 0 0 1 160 120" fill="none" stroke="black" stroke-width="3" stroke-linecap="round"/>)"
             R"(<path d="M100 20 L190 20" fill="none" stroke="#800080" stroke-width="2" stroke-dasharray="10 5"/>)"
             R"(<path d="M100 80 L140 50 L180 80" fill="none" stroke="#008080" stroke-width="8" stroke-linejoin="bevel"/>)"
             R"(<path d="M20 140 L60 130 L90 140" fill="none" stroke="#c86400" stroke-width="6" stroke-linejoin="round" stroke-linecap="square"/>)"),
         0.97,
         {}},
        {"AxialAndRadialShadingsInClipSets",
         R"(<Paths><Path ID="30" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 80 50</AbbreviatedData></Path>)"
         R"(<Path ID="31" Fill="true" Stroke="false"><AbbreviatedData>E 150 50 40 0 0</AbbreviatedData></Path>)"
         R"(<Path ID="40" Fill="true" Stroke="false"><AbbreviatedData>R 20 90 160 50</AbbreviatedData></Path>)"
         R"(<Path ID="41" Fill="true" Stroke="false"><AbbreviatedData>E 100 115 30 0 0</AbbreviatedData></Path></Paths>)"
         R"(<Shadings><AxialShd ID="20" StartPoint="10 10" EndPoint="90 10"><ColorSpace>99</ColorSpace>)"
         R"(<StartColor Value="[R 255 0 0]"/><EndColor Value="[R 0 0 255]"/></AxialShd>)"
         R"(<RadialShd ID="21"><ColorSpace>99</ColorSpace><Ellipse Center="150 50" Radius="0"><Color Value="[R 255 255 255]"/></Ellipse>)"
         R"(<Ellipse Center="150 50" Radius="40"><Color Value="[R 0 0 0]"/></Ellipse></RadialShd></Shadings>)",
         R"(<PageObject ID="501" BaseRef="20"><Clips><Area PageObject="30"/></Clips></PageObject>)"
         R"(<PageObject ID="502" BaseRef="21"><Clips><Area PageObject="31"/></Clips></PageObject>)"
         R"(<PageObject ID="503" BaseRef="40" DrawParam="1"><Clips><Area PageObject="41"/></Clips></PageObject>)",
         Svg(R"(<defs><linearGradient id="a" gradientUnits="userSpaceOnUse" x1="10" y1="10" x2="90" y2="10">)"
             R"(<stop offset="0" stop-color="red"/><stop offset="1" stop-color="blue"/></linearGradient>)"
             R"(<radialGradient id="r" gradientUnits="userSpaceOnUse" cx="150" cy="50" r="40">)"
             R"(<stop offset="0" stop-color="white"/><stop offset="1" stop-color="black"/></radialGradient>)"
             R"(<clipPath id="c"><circle cx="100" cy="115" r="30"/></clipPath></defs>)"
             R"(<rect width="200" height="150" fill="white"/>)"
             R"x(<rect x="10" y="10" width="80" height="50" fill="url(#a)"/>)x"
             R"x(<circle cx="150" cy="50" r="40" fill="url(#r)"/>)x"
             R"x(<rect x="20" y="90" width="160" height="50" fill="red" clip-path="url(#c)"/>)x"),
         0.97,
         {}},
        {"PatternsAndCompositeUnits",
         R"(<Paths><Path ID="63" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 5 5</AbbreviatedData></Path>)"
         R"(<Path ID="73" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 50 50</AbbreviatedData></Path></Paths>)"
         R"(<Patterns><Pattern ID="60" Width="100" Height="60"><CellContent CellWidth="10" CellHeight="10"><Layer>)"
         R"(<PageBlock ID="61"><PageObject ID="62" BaseRef="63" DrawParam="1"/></PageBlock></Layer></CellContent>)"
         R"(</Pattern></Patterns><CompositeGraphicUnits><CompositeGraphicUnit ID="70" Width="50" Height="50" Alpha="0.5">)"
         R"(<Content><Layer><PageBlock ID="71"><PageObject ID="72" BaseRef="73" DrawParam="7"/></PageBlock></Layer>)"
         R"(</Content></CompositeGraphicUnit></CompositeGraphicUnits>)",
         R"(<PageObject ID="501" BaseRef="60" CTM="[1 0 0 1 10 10]"/>)"
         R"(<PageObject ID="502" BaseRef="70" CTM="[1 0 0 1 120 10]"/>)"
         R"(<PageObject ID="503" BaseRef="70" CTM="[1 0 0 1 100 40]"/>)",
         Svg(R"x(<defs><pattern id="p" patternUnits="userSpaceOnUse" x="10" y="10" width="10" height="10">)x"
             R"x(<rect width="5" height="5" fill="red"/></pattern></defs>)x"
             R"x(<rect width="200" height="150" fill="white"/>)x"
             R"x(<rect x="10" y="10" width="100" height="60" fill="url(#p)"/>)x"
             R"x(<rect x="120" y="10" width="50" height="50" fill="blue" fill-opacity="0.5"/>)x"
             R"x(<rect x="100" y="40" width="50" height="50" fill="blue" fill-opacity="0.5"/>)x"),
         0.97,
         {}},
        {"CompositeOwnResourcesAndMasks",
         R"(<Paths><Path ID="86" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 40 20</AbbreviatedData></Path></Paths>)"
         R"(<Images><Image ID="87"><Data><ImageFile>none.png</ImageFile></Data></Image></Images>)"
         R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="70" Width="50" Height="50" Alpha="0.5"><Res>Own.xml</Res>)"
         R"(<Content><Layer><PageBlock ID="71"><PageObject ID="72" BaseRef="85" DrawParam="7"/></PageBlock></Layer>)"
         R"(</Content></CompositeGraphicUnit><CompositeGraphicUnit ID="75" Width="40" Height="20"><Mask><Image>87</Image>)"
         R"(</Mask><Content><Layer><PageBlock ID="76"><PageObject ID="77" BaseRef="86" DrawParam="7"/></PageBlock>)"
         R"(</Layer></Content></CompositeGraphicUnit><CompositeGraphicUnit ID="78" Width="40" Height="20"><Mask>)"
         R"(<AlphaArray Width="2" Height="1" BitsPerChannel="8" Data="mask.bin"/></Mask><Content><Layer>)"
         R"(<PageBlock ID="79"><PageObject ID="80" BaseRef="86" DrawParam="7"/></PageBlock></Layer></Content>)"
         R"(</CompositeGraphicUnit></CompositeGraphicUnits>)",
         R"(<PageObject ID="501" BaseRef="70" CTM="[1 0 0 1 10 10]"/>)"
         R"(<PageObject ID="502" BaseRef="75" CTM="[1 0 0 1 80 10]"/>)"
         R"(<PageObject ID="503" BaseRef="78" CTM="[1 0 0 1 120 80]"/>)",
         Svg(R"(<rect width="200" height="150" fill="white"/>)"
             R"(<circle cx="35" cy="35" r="20" fill="blue" fill-opacity="0.5"/>)"
             R"(<rect x="120" y="80" width="20" height="20" fill="blue"/>)"
             R"(<rect x="140" y="80" width="20" height="20" fill="blue" fill-opacity="0.5"/>)"),
         0.97,
         {{u"/Doc_0/Page_1/Own.xml",
           R"(<Res BaseLoc="Own"><Paths><Path ID="85" Fill="true" Stroke="false"><AbbreviatedData>E 25 25 20 0 0)"
           R"(</AbbreviatedData></Path></Paths></Res>)"},
          {u"/Doc_0/Page_1/Res/mask.bin", std::string("\xFF\x80", 2)}}},
        // Table 90: columns by the weights 1, 0.5, 0.5 (60, 30, 30), two rows of
        // 30. Table 91 (alpha 0.5, equal columns of 30) clips its cell's square.
        {"TablesThroughTheirGrid",
         R"(<Paths><Path ID="81" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 120 60</AbbreviatedData></Path>)"
         R"(<Path ID="82" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 20 20</AbbreviatedData></Path>)"
         R"(<Path ID="83" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 60 40</AbbreviatedData></Path>)"
         R"(<Path ID="84" Fill="true" Stroke="false"><AbbreviatedData>R 0 0 50 50</AbbreviatedData></Path></Paths>)"
         R"(<Tables><Table ID="90" Width="120" Height="60" GridV="3" GridH="2" GridVGroup="[1 0.5 0.5]">)"
         R"(<Content><Layer><PageBlock ID="901"><PageObject ID="902" BaseRef="81" DrawParam="9"/></PageBlock></Layer></Content>)"
         R"(<Row StartGridH="0"><Cell StartGridV="0"><Content><Layer><PageBlock ID="903">)"
         R"(<PageObject ID="904" BaseRef="82" DrawParam="1"/></PageBlock></Layer></Content></Cell>)"
         R"(<Cell StartGridV="2"><Content><Layer><PageBlock ID="905">)"
         R"(<PageObject ID="906" BaseRef="82" DrawParam="7"/></PageBlock></Layer></Content></Cell></Row>)"
         R"(<Row StartGridH="1"><Cell StartGridV="1"><Content><Layer><PageBlock ID="907">)"
         R"(<PageObject ID="908" BaseRef="82" DrawParam="2"/></PageBlock></Layer></Content></Cell></Row></Table>)"
         R"(<Table ID="91" Width="60" Height="40" GridV="2" GridH="1" Alpha="0.5">)"
         R"(<Content><Layer><PageBlock ID="911"><PageObject ID="912" BaseRef="83" DrawParam="7"/></PageBlock></Layer></Content>)"
         R"(<Row StartGridH="0"><Cell StartGridV="1"><Content><Layer><PageBlock ID="913">)"
         R"(<PageObject ID="914" BaseRef="84" DrawParam="1"/></PageBlock></Layer></Content></Cell></Row></Table></Tables>)",
         R"(<PageObject ID="501" BaseRef="90" CTM="[1 0 0 1 10 10]"/>)"
         R"(<PageObject ID="502" BaseRef="91" CTM="[1 0 0 1 20 90]"/>)",
         Svg(R"(<rect width="200" height="150" fill="white"/>)"
             R"(<rect x="10" y="10" width="120" height="60" fill="#c8c8c8"/>)"
             R"(<rect x="10" y="10" width="20" height="20" fill="red"/>)"
             R"(<rect x="100" y="10" width="20" height="20" fill="blue"/>)"
             R"(<rect x="70" y="40" width="20" height="20" fill="#008000"/>)"
             R"(<g opacity="0.5"><rect x="20" y="90" width="60" height="40" fill="blue"/>)"
             R"(<rect x="50" y="90" width="30" height="40" fill="red"/></g>)"),
         0.97,
         {}},
        // Video 95 stretches its poster (a blue and a green pixel) over 40 x 20;
        // a video with a local poster and an audio draw nothing.
        {"VideoPostersAndAudio",
         R"(<Images><Image ID="20" Width="2" Height="1"><Data><ImageFile>two.bmp</ImageFile></Data></Image></Images>)"
         R"(<Media><Video ID="95" Type="video/mp4" UnitWidth="40" UnitHeight="20"><File>clip.mp4</File>)"
         R"(<Poster><Image>20</Image></Poster></Video>)"
         R"(<Video ID="96" Type="video/mp4" UnitWidth="40" UnitHeight="20"><File>clip.mp4</File>)"
         R"(<Poster><Local>true</Local></Poster></Video>)"
         R"(<Audio ID="97" Type="audio/mpeg" IconType="Song" UnitWidth="30" UnitHeight="30"><File>tune.mp3</File></Audio></Media>)",
         R"(<PageObject ID="501" BaseRef="95" CTM="[1 0 0 1 20 30]"/>)"
         R"(<PageObject ID="502" BaseRef="96" CTM="[1 0 0 1 100 30]"/>)"
         R"(<PageObject ID="503" BaseRef="97" CTM="[1 0 0 1 100 90]"/>)",
         Svg(R"(<rect width="200" height="150" fill="white"/>)"
             R"(<rect x="20" y="30" width="20" height="20" fill="blue"/>)"
             R"(<rect x="40" y="30" width="20" height="20" fill="#00ff00"/>)"),
         0.97,
         {{u"/Doc_0/Page_1/Res/two.bmp", TwoPixelBmp()}}},
    };
}

// Keeps no state of its own; each test builds its book from the case it is given.
class PageAgainstSvg : public ::testing::TestWithParam<SvgCase> {};

// Stores the case as a book, draws its page to a PPM file, has rsvg-convert draw the SVG to a PNG
// file, and compares the two files.
TEST_P(PageAgainstSvg, MatchesRsvgConvert)
{
    // A machine without the tools skips the test instead of failing it, so a run that shows no
    // failure may have compared nothing.
    if (!HasTool("rsvg-convert") || !HasTool("compare"))
        GTEST_SKIP() << "rsvg-convert or ImageMagick missing";
    const SvgCase& c = GetParam();
    // A copy, because the parameter is const and the common items have to be added to the case's
    // own.
    BookItems items = c.extra;
    // The Res element's BaseLoc makes file names in the resources relative to /Doc_0/Page_1/Res,
    // which is why the cases store mask.bin and two.bmp in that folder.
    items.insert({{u"/__main.xml", BookMainHeader()},
                  {u"/Doc_0/Document.xml", Document(200, 150, kPixelUnit)},
                  {u"/Doc_0/Page_1/Content.xml", Page(c.objects)},
                  {u"/Doc_0/Page_1/Res.xml", R"(<Res BaseLoc="Res">)" + std::string(kDrawParams) + c.resources + "</Res>"}});
    // The book has to outlive both drawings and the comparison, since the document comes from it
    // and the pictures are written to its folder.
    OpenBook book(items);
    ASSERT_NE(book.Document(), nullptr);
    const std::string mine = book.Folder() + "/page.ppm", svg = book.Folder() + "/page.svg",
                      theirs = book.Folder() + "/svg.png";
    // The second drawing culls by the boundaries the first one computed.
    ASSERT_TRUE(RenderToPpm(book.Document(), 1, 96, mine));
    // Writes over the first picture, so the comparison judges this one. A boundary computed too
    // small would drop an object here and lower the similarity, while the first drawing would
    // still look right.
    ASSERT_TRUE(RenderToPpm(book.Document(), 1, 96, mine));
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before rsvg-convert reads it.
    std::ofstream(svg) << c.svg;
    // A command that fails returns a value other than 0, and the test stops here instead of
    // comparing with a picture that is not there. The single quotes keep a folder name with spaces
    // in one piece.
    ASSERT_EQ(std::system(("rsvg-convert -b white -o '" + theirs + "' '" + svg + "'").c_str()), 0);
    double similarity = Similarity(mine, theirs);
    // The two renderers smooth edges differently, so equality cannot be asked for. The limit is
    // still tight: with an RMSE of 0.03 the mean square is 0.0009, and of the 30000 pixels only 27
    // may be wrong by the full range in all channels.
    EXPECT_GE(similarity, c.minimum) << c.name;
}

// The case name becomes the end of the test name, as in
// Pages/PageAgainstSvg.MatchesRsvgConvert/TablesThroughTheirGrid. GoogleTest therefore needs the
// names to be unique and made of letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Pages, PageAgainstSvg, ::testing::ValuesIn(SvgCases()),
                         [](const ::testing::TestParamInfo<SvgCase>& info) { return std::string(info.param.name); });

// One image format: the same drawing is written with these options, then read by the kernel on one
// side and by the PDF tools on the other.
struct ImageCase {
    const char* name;
    const char* file;     // the item's name, its extension chooses the format
    const char* options;  // ImageMagick options before the output name
    // Goes directly before the path, inside its quotes, as in 'BMP3:folder/page.bmp'; when empty,
    // the extension alone decides the format.
    const char* writer;   // ImageMagick's format prefix of the output name
};

// Keeps no state either; the files of a test live in a temporary folder that the test makes for
// itself.
class PageAgainstPdf : public ::testing::TestWithParam<ImageCase> {};

// A page of one 120 x 90 image at 96 dpi, drawn at 150 dpi.
TEST_P(PageAgainstPdf, MatchesPdftoppmOfImg2pdf)
{
    // Checked before the temporary folder is made, so a skipped test leaves nothing on the disk.
    if (!HasTool("img2pdf") || !HasTool("pdftoppm") || !HasTool("convert"))
        GTEST_SKIP() << "img2pdf, pdftoppm or ImageMagick missing";
    const ImageCase& c = GetParam();
    std::error_code error;
    std::string folder = platform::CreateTempFolder("", "quirimage", error);
    ASSERT_FALSE(folder.empty());
    // Removes the folder however the test ends, since a failed ASSERT returns from the middle of
    // the function. It is declared before the book, so the book is destroyed first.
    struct RemoveFolder {
        std::string path;
        ~RemoveFolder() { std::filesystem::remove_all(path); }
    } removeFolder{folder};
    const std::string image = folder + "/" + c.file, png = folder + "/same.png", pdf = folder + "/image.pdf";
    // The picture has no symmetry: yellow runs to navy from top to bottom and the white box sits
    // in the upper left corner, so a flipped or mirrored drawing lowers the similarity. The
    // density makes img2pdf's page 120 / 96 = 1.25 inches wide, the same as 120 units of
    // kPixelUnit in the book.
    const std::string draw = "convert -size 120x90 gradient:yellow-navy -fill red -draw 'circle 60,45 60,20' "
                             "-fill white -draw 'rectangle 5,5 30,20' -density 96 -units PixelsPerInch ";
    // The options stand after the drawing commands and before the output name, so they act on the
    // finished picture.
    ASSERT_EQ(std::system((draw + c.options + " '" + c.writer + image + "'").c_str()), 0);
    // The PDF is made from the image itself, or from the same pixels as PNG
    // where img2pdf does not take the format.
    ASSERT_EQ(std::system(("convert '" + image + "' -density 96 -units PixelsPerInch '" + png + "'").c_str()), 0);
    // A refusal is an expected outcome here, so its messages are dropped and the PNG copy is
    // taken; the second call keeps its messages, because its failure ends the test.
    if (std::system(("img2pdf -o '" + pdf + "' '" + image + "' >/dev/null 2>&1").c_str()) != 0) {
        ASSERT_EQ(std::system(("img2pdf -o '" + pdf + "' '" + png + "'").c_str()), 0);
    }
    // With -singlefile pdftoppm adds no page number to the name, so the picture is pdf.png, the
    // name read below.
    ASSERT_EQ(std::system(("pdftoppm -r 150 -png -singlefile '" + pdf + "' '" + folder + "/pdf'").c_str()), 0);

    std::ifstream in(image, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // An image fills the unit square, and the CTM stretches it over the page: the corner (1, 1)
    // goes to (120, 90).
    const std::string objects = R"(<PageObject ID="501" BaseRef="20" CTM="[120 0 0 90 0 0]"/>)";
    const std::string res = std::string(R"(<Res BaseLoc="Res"><Images><Image ID="20" Width="120" Height="90"><Data><ImageFile>)") +
                            c.file + "</ImageFile></Data></Image></Images></Res>";
    // The image's bytes are stored unchanged under the name that the ImageFile element gives, in
    // the Res folder that BaseLoc points to.
    OpenBook book({{u"/__main.xml", BookMainHeader()},
                   {u"/Doc_0/Document.xml", Document(120, 90, kPixelUnit)},
                   {u"/Doc_0/Page_1/Content.xml", Page(objects)},
                   {u"/Doc_0/Page_1/Res.xml", res},
                   {u"/Doc_0/Page_1/Res/" + platform::Utf8ToUtf16(c.file).value_or(u""), bytes}});
    ASSERT_NE(book.Document(), nullptr);
    const std::string mine = folder + "/mine.ppm", theirs = folder + "/pdf.png";
    // At 150 dpi each image pixel covers 150 / 96 = 1.5625 page pixels, so the drawing has to
    // scale the image and cannot just copy it.
    ASSERT_TRUE(RenderToPpm(book.Document(), 1, 150, mine));
    // The page measures 187.5 x 140.625 pixels at 150 dpi, and two renderers may round that
    // differently, so the size is taken from the reference picture.
    std::string size = RunOutput("identify -format '%wx%h' '" + theirs + "'");
    // The exclamation mark makes convert take exactly this size and ignore the aspect ratio, so
    // both pictures have the same number of pixels when they are compared.
    ASSERT_EQ(std::system(("convert '" + mine + "' -resize '" + size + "!' '" + folder + "/mine.png'").c_str()), 0);
    // The margin covers the different ways in which the two renderers interpolate between pixels,
    // and the resizing above.
    EXPECT_GE(Similarity(folder + "/mine.png", theirs), 0.97) << c.name;
}

// JPEG loses detail at quality 90, but the reference is made from the same file, so that loss does
// not count against the drawing. Group 4 compression holds only black and white pixels, so the
// TIFF options first turn the picture grey and cut it at half brightness.
INSTANTIATE_TEST_SUITE_P(Images, PageAgainstPdf,
                         // BMP files with the 40-byte header, the one the shared reader takes.
                         ::testing::Values(ImageCase{"Png", "page.png", "", ""},
                                           ImageCase{"Jpeg", "page.jpg", "-quality 90", ""},
                                           ImageCase{"Bmp", "page.bmp", "-type TrueColor", "BMP3:"},
                                           ImageCase{"Gif", "page.gif", "", ""},
                                           ImageCase{"TiffG4", "page.tif",
                                                     "-colorspace Gray -threshold 50% -type bilevel -compress Group4", ""}),
                         [](const ::testing::TestParamInfo<ImageCase>& info) { return std::string(info.param.name); });

}  // namespace
