// RasterInput through ipn-host on JPEGs made by cjpeg, ImageMagick and
// exiftool, in both methods, judged by Ghostscript against djpeg and by an
// independent ASCII85 reader (eps_check.py).
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

#include "PlugInTestSupport.h"

namespace {

using ipntest::Folder;
using ipntest::Quoted;
using ipntest::RunCommand;

// The script's standard error is merged into its output, so callers that compare the result with
// exactly "ok\n" also fail on a Python traceback or a shell error. The options reach the shell
// unquoted; a value with spaces, such as a bounding box, must be quoted by the caller.
std::string Check(const std::string& mode, const std::string& ps, const std::string& jpeg,
                  const std::string& options = "")
{
    return RunCommand("python3 " + Quoted(std::string(DRAVO_TEST_DATA) + "/eps_check.py") + " " + mode + " " +
                      Quoted(ps) + " " + Quoted(jpeg) + " " + options + " 2>&1");
}

// ASSERT_EQ leaves only this function, so a failed tool is recorded as a fatal failure while the
// calling test runs on to its own checks.
void RunOk(const std::string& command)
{
    int status = 0;
    std::string out = RunCommand(command + " 2>&1", &status);
    ASSERT_EQ(status, 0) << command << "\n" << out;
}

struct JpegCase {
    const char* name;
    // Makes f.jpg in the folder from the picture p.ppm.
    std::function<void(const Folder&)> make;
    // The expected box in PostScript points, which is pixels * 72 / dpi: the 640x480 picture gives
    // 320 by 240 at 144 dpi.
    const char* bbox;
    const char* dpi;
    const char* note;  // a note the writer must give, or ""
};

const JpegCase kCases[] = {
    {"grey progressive",
     [](const Folder& f) { RunOk("cjpeg -grayscale -progressive -quality 95 -outfile " + Quoted(f / "f.jpg") + " " + Quoted(f / "p.ppm")); },
     "0 0 640 480", "72", "compression method C2"},
    {"rgb baseline",
     [](const Folder& f) { RunOk("cjpeg -quality 95 -outfile " + Quoted(f / "f.jpg") + " " + Quoted(f / "p.ppm")); },
     "0 0 640 480", "72", "no resolution values"},
    {"cmyk with Adobe marker at 144 dpi",
     [](const Folder& f) {
         // The density is written in pixels per inch, so 640 * 72 / 144 = 320 and 480 * 72 / 144 =
         // 240 points.
         RunOk("convert " + Quoted(f / "p.ppm") + " -colorspace CMYK -quality 95 -units PixelsPerInch -density 144 " +
             Quoted(f / "f.jpg"));
     },
     "0 0 320 240", "144", "Adobe-conforming CMYK"},
    {"density in centimetres",
     [](const Folder& f) {
         // 100 pixels per centimetre are 254 dpi. 640 * 72 / 254 is about 181.4 points and 480 *
         // 72 / 254 about 136.06, for which a box of 182 by 136 is expected.
         RunOk("convert " + Quoted(f / "p.ppm") + " -quality 95 -units PixelsPerCentimeter -density 100 " +
             Quoted(f / "f.jpg"));
     },
     "0 0 182 136", "254", "Using resolution 254 dpi"},
    {"EXIF resolution without JFIF",
     [](const Folder& f) {
         RunOk("cjpeg -quality 95 -outfile " + Quoted(f / "f.jpg") + " " + Quoted(f / "p.ppm"));
         // Removing the JFIF segment that cjpeg wrote leaves EXIF as the source of the resolution,
         // so a box of 320 by 240 shows that those tags were read.
         RunOk("exiftool -q -overwrite_original -JFIF:all= -EXIF:XResolution=144 -EXIF:YResolution=144 "
             "-EXIF:ResolutionUnit=inches " + Quoted(f / "f.jpg"));
     },
     "0 0 320 240", "144", "Using resolution 144 dpi"},
    {"128-byte prefix",
     [](const Folder& f) {
         RunOk("cjpeg -quality 95 -outfile " + Quoted(f / "g.jpg") + " " + Quoted(f / "p.ppm"));
         // The zeros push the start-of-image marker to offset 128, and the note must name that
         // number of skipped bytes.
         RunOk("(head -c 128 /dev/zero; cat " + Quoted(f / "g.jpg") + ") > " + Quoted(f / "f.jpg"));
     },
     "0 0 640 480", "72", "skipped 128 bytes"},
};

// GoogleTest finds this overload by the argument's type and uses it to show the parameter; without
// it a failure would print the struct as raw bytes.
void PrintTo(const JpegCase& c, std::ostream* out)
{
    *out << c.name;
}

class JpegToEps : public testing::TestWithParam<JpegCase> {};

TEST_P(JpegToEps, StreamedAndBufferedPagesMatchTheDecodedImage)
{
    const JpegCase& c = GetParam();
    Folder folder;
    ipntest::MakePicture(folder / "p.ppm");
    c.make(folder);
    std::string jpeg = folder / "f.jpg";

    ipntest::HostRun streamed = ipntest::RunHost(jpeg, "--method 1 --piece 1000");
    ASSERT_EQ(streamed.status, 0) << streamed.messages;
    // An empty note is found at position 0, so a case without one passes this check.
    EXPECT_NE(streamed.messages.find(c.note), std::string::npos) << streamed.messages;
    ipntest::WriteFile(folder / "s.eps", streamed.output);
    // The box contains spaces and passes through the shell, hence the quoting.
    EXPECT_EQ(Check("stream", folder / "s.eps", jpeg, std::string("--bbox ") + Quoted(c.bbox) + " --dpi " + c.dpi),
              "ok\n");

    ipntest::HostRun buffered = ipntest::RunHost(jpeg, "--method 0 --piece 700");
    ASSERT_EQ(buffered.status, 0) << buffered.messages;
    ipntest::WriteFile(folder / "b.ps", buffered.output);
    // The progressive case is recognised by its note, the only one in the table that contains
    // "C2". It ends here because its buffered page draws no image that could be compared with the
    // JPEG.
    if (std::string(c.note).find("C2") != std::string::npos) {
        // The buffered method knows baseline frames only: no size to draw.
        EXPECT_NE(buffered.output.find(" CanOpen { closefile 0 0 tr 0 0  }if\r\n"), std::string::npos);
        return;
    }
    EXPECT_EQ(Check("buffered", folder / "b.ps", jpeg), "ok\n");
}

INSTANTIATE_TEST_SUITE_P(Sources, JpegToEps, testing::ValuesIn(kCases), [](const auto& info) {
    std::string name;
    // GoogleTest accepts only letters, digits and underscores in these names, so "128-byte prefix"
    // becomes "128_byte_prefix". The cast matters because isalnum is undefined for negative char
    // values. Two cases must not come out with the same name.
    for (const char* p = info.param.name; *p; ++p)
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return name;
});

TEST(JpegToEps, LargeImageAt300DpiGetsTheBoxOfItsPrintedSize)
{
    Folder folder;
    ipntest::MakePicture(folder / "p.ppm", 3000, 2000);
    RunOk("convert " + Quoted(folder / "p.ppm") + " -quality 90 -units PixelsPerInch -density 300 " +
        Quoted(folder / "f.jpg"));
    ipntest::HostRun run = ipntest::RunHost(folder / "f.jpg", "--piece 65536");
    ASSERT_EQ(run.status, 0) << run.messages;
    // 3000 * 72 / 300 = 720 and 2000 * 72 / 300 = 480 points; the scale operator must carry the
    // same size with two decimals.
    EXPECT_NE(run.output.find("%%BoundingBox: 0 0 720 480\n"), std::string::npos);
    EXPECT_NE(run.output.find("\n720.00 480.00 scale\n"), std::string::npos);
    ipntest::WriteFile(folder / "s.eps", run.output);
    EXPECT_EQ(Check("stream", folder / "s.eps", folder / "f.jpg", "--bbox '0 0 720 480' --dpi 300"), "ok\n");
}

// Files the writer cannot embed give an empty PostScript, never a hang.
TEST(JpegToEps, FilesThatCannotBeEmbeddedGiveAnEmptyOutput)
{
    Folder folder;
    ipntest::MakePicture(folder / "p.ppm", 64, 48);
    RunOk("cjpeg -outfile " + Quoted(folder / "g.jpg") + " " + Quoted(folder / "p.ppm"));
    std::string good = ipntest::ReadFile(folder / "g.jpg");
    // FF C0 is the baseline frame marker. Counted from it, the segment length is at +2, the sample
    // precision at +4, the height at +5, the width at +7 and the number of components at +9, which
    // is what the edits below rely on.
    size_t sof = good.find("\xFF\xC0");
    ASSERT_NE(sof, std::string::npos);
    struct Bad {
        const char* name;
        std::string bytes;
    };
    std::string twelveBit = good;
    twelveBit[sof + 4] = 12;
    std::string twoComponents = good;
    twoComponents[sof + 9] = 2;
    // Both segments go in right after the two bytes of the start marker. A segment length counts
    // its own two bytes, so 1 and 0 are impossible values. The explicit size 4 keeps the zero
    // bytes, at which a plain literal would end.
    std::string shortSegment = good.substr(0, 2) + std::string("\xFF\xE2\x00\x01", 4) + good.substr(2);
    std::string zeroSegment = good.substr(0, 2) + std::string("\xFF\xE5\x00\x00", 4) + good.substr(2);
    // The cut at sof + 6 keeps the marker, the length, the precision and only the first of the two
    // height bytes.
    const Bad bad[] = {
        {"12 bits", twelveBit},
        {"2 components", twoComponents},
        {"truncated", good.substr(0, 20)},
        {"cut in the frame header", good.substr(0, sof + 6)},
        {"segment length 1", shortSegment},
        {"segment length 0", zeroSegment},
        {"no SOI", std::string(300, 'x')},
    };
    for (const Bad& b : bad) {
        ipntest::WriteFile(folder / "bad.jpg", b.bytes);
        for (const char* method : {"--method 1"}) {
            ipntest::HostRun run = ipntest::RunHost(folder / "bad.jpg", method);
            // A refused file is no failed run: the exit status stays 0, and the refusal shows in
            // the empty output and the message.
            EXPECT_EQ(run.status, 0) << b.name << run.messages;
            EXPECT_EQ(run.output, "") << b.name;
            EXPECT_NE(run.messages.find("is not a proper JPEG file"), std::string::npos) << b.name << run.messages;
        }
    }
}

// Names with parentheses, backslashes and line breaks stay inside their
// PostScript strings and comments.
TEST(JpegToEps, SourcePathsAreEscapedInStringsAndComments)
{
    Folder folder;
    ipntest::MakePicture(folder / "p.ppm", 64, 48);
    // Unescaped, the closing parenthesis would end a PostScript string early, and the line break
    // would end a comment and leave "showpage" to be executed.
    std::string jpeg = folder / "a (b) \\c)\nshowpage (.jpg";
    RunOk("cjpeg -outfile " + Quoted(jpeg) + " " + Quoted(folder / "p.ppm"));
    for (const char* method : {"--method 1", "--method 0"}) {
        ipntest::HostRun run = ipntest::RunHost(jpeg, method);
        ASSERT_EQ(run.status, 0) << run.messages;
        // Each parenthesis and backslash gains a backslash, and the line break becomes the octal
        // escape \012. The folder's own path is expected unchanged, so it must hold none of these
        // characters.
        std::string body = folder.Path() + "/a \\(b\\) \\\\c\\)\\012showpage \\(.jpg";
        EXPECT_NE(run.output.find(body), std::string::npos) << method;
        // No line starts with the text after the line break.
        EXPECT_EQ(run.output.find("\nshowpage ("), std::string::npos) << method;
        // Output lines may also end in CR LF, so that form is searched for as well.
        EXPECT_EQ(run.output.find("\r\nshowpage ("), std::string::npos) << method;
    }
    ipntest::HostRun buffered = ipntest::RunHost(jpeg, "--method 0");
    ipntest::WriteFile(folder / "b.ps", buffered.output);
    EXPECT_EQ(Check("buffered", folder / "b.ps", jpeg), "ok\n");
}

}  // namespace
