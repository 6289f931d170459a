// Books the conversion makes from one image, drawn by the document kernel
// (`zemtool render` at 150 dpi) against pdftoppm -r 150 of the img2pdf PDF of
// the same image (for DjVu, of the page ddjvu decodes); ImageMagick's compare
// gives the normalised RMSE and the similarity 1 - RMSE must reach 0.97 (0.94
// for 1-bit pages).
#include <cstdlib>

#include "EngineTestSupport.h"

namespace {

struct RenderCase {
    const char* name;
    const char* file;
    const char* make;  // ImageMagick arguments and format prefix of the output
    // For a DjVu page: the encoder's command, given the file ImageMagick made
    // (`made`) and the output; the reference image comes from ddjvu.
    const char* encode;
    const char* made;
    // 1-bit pages are compared after thresholding, with a lower bound:
    // pdftoppm smooths the edges of 1-bit images, this kernel keeps them.
    bool bilevel;
};

const RenderCase kRenderCases[] = {
    {"Png", "page.png", "-size 120x90 gradient:yellow-navy -fill red -draw 'circle 60,45 60,20' png:", nullptr, nullptr, false},
    {"Jpeg", "page.jpg", "-size 120x90 gradient:yellow-navy -fill red -draw 'circle 60,45 60,20' -quality 90 jpg:", nullptr, nullptr, false},
    {"Bmp", "page.bmp", "-size 120x90 gradient:yellow-navy -fill red -draw 'circle 60,45 60,20' -type TrueColor bmp3:", nullptr, nullptr, false},
    {"TiffG4", "page.tif",
     "-size 120x90 gradient:white-black -fill black -draw 'circle 60,45 60,20' -threshold 50% -type bilevel "
     "-compress Group4 tif:", nullptr, nullptr, true},
    {"DjvuPhoto", "page.djvu", "-size 120x90 gradient:yellow-navy -fill red -draw 'circle 60,45 60,20' ppm:",
     "c44 -dpi 150", "page.ppm", false},
    {"DjvuBitonal", "page.djvu",
     "-size 120x90 gradient:white-black -fill black -draw 'circle 60,45 60,20' -threshold 50% -type bilevel pbm:",
     "cjb2 -dpi 150", "page.pbm", true},
};

class RenderedPageTest : public EngineTest, public testing::WithParamInterface<RenderCase> {};

}  // namespace

TEST_P(RenderedPageTest, MatchesPdftoppmOfImg2pdf)
{
#ifndef ZEMTOOL
    GTEST_SKIP() << "zemtool is not built";
#else
    if (!HasTool("img2pdf") || !HasTool("pdftoppm"))
        GTEST_SKIP() << "img2pdf or pdftoppm missing";
    const RenderCase& c = GetParam();
    if (c.encode && (!HasTool("ddjvu") || !HasTool("c44") || !HasTool("cjb2")))
        GTEST_SKIP() << "the DjVu tools are missing";
    const std::string source = Path(c.file);
    // At 150 dpi the page is as many pixels as the image on both sides.
    const std::string made = Path(c.encode ? c.made : c.file);
    RunOk(std::string("convert -units PixelsPerInch -density 150 ") + c.make + Quote(made));
    if (c.encode)
        RunOk(std::string(c.encode) + " " + Quote(made) + " " + Quote(source));
    ASSERT_EQ(Convert(source, Path("book.quir")), 0);
    RunOk(std::string(ZEMTOOL) + " render " + Quote(Path("book.quir")) + " --page 1 --dpi 150 --out " +
          Quote(Path("mine.png")));
    if (c.encode) {
        // The page as the DjVu decoder gives it, at the file's own resolution.
        RunOk("ddjvu -format=tiff " + Quote(source) + " " + Quote(Path("decoded.tif")));
        RunOk("convert " + Quote(Path("decoded.tif")) + " -units PixelsPerInch -density 150 " +
              Quote(Path("same.png")));
        RunOk("img2pdf -o " + Quote(Path("image.pdf")) + " " + Quote(Path("same.png")));
    } else if (std::system(("img2pdf -o " + Quote(Path("image.pdf")) + " " + Quote(source) + " >/dev/null 2>&1").c_str()) != 0) {
        RunOk("convert " + Quote(source) + " " + Quote(Path("same.png")));
        RunOk("img2pdf -o " + Quote(Path("image.pdf")) + " " + Quote(Path("same.png")));
    }
    RunOk("pdftoppm -r 150 -png -singlefile " + Quote(Path("image.pdf")) + " " + Quote(Path("pdf")));
    RunOk("convert " + Quote(Path("mine.png")) + " -resize \"$(identify -format '%wx%h' " + Quote(Path("pdf.png")) +
          ")!\" " + Quote(Path("mine_sized.png")));
    if (c.bilevel)
        for (const char* name : {"mine_sized.png", "pdf.png"})
            RunOk("convert " + Quote(Path(name)) + " -threshold 50% " + Quote(Path(name)));
    std::string output = RunCommand("compare -metric RMSE " + Quote(Path("mine_sized.png")) + " " + Quote(Path("pdf.png")) +
                                   " null: 2>&1");
    size_t open = output.find('(');
    ASSERT_NE(open, std::string::npos) << output;
    EXPECT_GE(1.0 - std::atof(output.c_str() + open + 1), c.bilevel ? 0.94 : 0.97) << c.name;
#endif
}

INSTANTIATE_TEST_SUITE_P(Formats, RenderedPageTest, testing::ValuesIn(kRenderCases),
                         [](const testing::TestParamInfo<RenderCase>& info) { return std::string(info.param.name); });
