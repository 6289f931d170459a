/*
 * Tests saving a PDF with substitute fonts embedded or with its images re-encoded, along with font
 * name lookup and temporary font files. Source documents are assembled as text from numbered
 * objects and opened from memory. The save tests write into a folder made for that test, then
 * search the raw bytes or reopen them and follow the pages' resources. Image tests pass in a fake
 * encoder that records its calls in globals, so these are cleared before a run.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PdfTestSupport.h"
#include "document/RecodeImages.h"
#include "fonts/FontEmbedder.h"
#include "hul/PdfBodies.h"
#include "writer/FontEmbedRewriter.h"
#include "writer/TempFontFiles.h"

namespace {

// The /Length comes from the data itself, so NUL bytes count too; "xx" gives /Length 2. The extra
// entries land right after that number, which is why callers begin them with a space. The line
// break before endstream is not part of the length.
std::string EmbedStream(const std::string& data, const std::string& extra = "")
{
    return "<< /Length " + std::to_string(data.size()) + extra + " >>\nstream\n" + data + "\nendstream";
}

// Gives each test its own folder. GoogleTest calls TearDown even when a test stops at a failed
// ASSERT, so the folder is removed then too.
class EmbedTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder("embed");
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Path(const char* name) const { return m_folder + "/" + name; }
    // Widens byte by byte, which gives the right path only while it is plain ASCII.
    static std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }
    // Binary mode keeps carriage returns and other bytes as written, which the searches depend on.
    // A file that cannot be opened reads as an empty string.
    static std::string ReadFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    size_t Entries(const std::string& folder) const
    {
        size_t n = 0;
        for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
            ++n;
        return n;
    }
    std::string m_folder;
};

TEST_F(EmbedTest, TemporaryFontFilesAreExclusiveAndRemoved)
{
    // Declared outside the block so that the paths can still be checked after the destructors have
    // run.
    std::string first, second, third;
    {
        CPdfTempFontFiles a(m_folder);
        CPdfTempFontFiles b(m_folder);
        ASSERT_FALSE(a.GetFolder().empty());
        EXPECT_NE(a.GetFolder(), b.GetFolder());
        ASSERT_EQ(a.NewTempFontFile(&first), 0);
        ASSERT_EQ(a.NewTempFontFile(&second), 0);
        ASSERT_EQ(b.NewTempFontFile(&third), 0);
        EXPECT_NE(first, second);
        EXPECT_NE(first, third);
        // With position 0, rfind can match only at the start, making this a prefix test.
        EXPECT_EQ(first.rfind(a.GetFolder() + "/FontFile-1-", 0), 0u);
        EXPECT_TRUE(std::filesystem::exists(first));
        // The counter belongs to the object: b's file does not raise it.
        EXPECT_EQ(a.GetCounter(), 2);
    }
    // Both objects gone: their files and folders with them.
    EXPECT_FALSE(std::filesystem::exists(first));
    EXPECT_FALSE(std::filesystem::exists(third));
    EXPECT_EQ(Entries(m_folder), 0u);
    {
        CPdfTempFontFiles a(m_folder);
        std::string kept;
        ASSERT_EQ(a.NewTempFontFile(&kept), 0);
        {
            CPdfTempFontFiles other(m_folder);
            std::string gone;
            ASSERT_EQ(other.NewTempFontFile(&gone), 0);
        }
        // Destroying one object leaves the other's files in place.
        EXPECT_TRUE(std::filesystem::exists(kept));
        // Deleting before the destructor runs also sets the counter back to 0.
        a.DeleteTempFontFiles();
        EXPECT_FALSE(std::filesystem::exists(kept));
        EXPECT_EQ(a.GetCounter(), 0);
    }
    // A folder that cannot be made reports the failure; nothing is "kept".
    CPdfTempFontFiles broken(m_folder + "/missing/deeper");
    // Starts non-empty to show that a failed call clears the output path.
    std::string none = "x";
    EXPECT_NE(broken.NewTempFontFile(&none), 0);
    EXPECT_TRUE(none.empty());
    EXPECT_NE(broken.NewTempFontFile(nullptr), 0);
}

TEST(FontNameTest, NormalisesToFaceNames)
{
    // Pairs of input and expected face name. A prefix of six capitals and a plus sign is dropped,
    // so ABCDEF+ goes while AbCDEF+ stays. Matching is case-sensitive: ArialMT becomes Arial, but
    // arialmt does not change. Some results follow no common pattern: Arial-BoldItalicMT stays
    // whole while its Times New Roman counterpart is spelled out.
    const std::pair<const char*, const char*> cases[] = {
        {"CourierNew,Bold", "Courier New Bold"},
        {"TimesNewRoman,Bold", "Times New Roman Bold"},
        {"Arial,Bold", "Arial Bold"},
        {"Arial,BoldItalic", "Arial Bold Italic"},
        {"Arial-BoldItalicMT", "Arial-BoldItalicMT"},
        {"ErasBoldITC", "Eras,BoldITC"},
        {"ArialMT", "Arial"},
        {"TimesNewRomanPS-BoldItalicMT", "Times New Roman Bold Italic"},
        {"CenturyGothic,Italic", "Century Gothic Italic"},
        {"SimSun", "SimSun"},
        {"ABCDEF+CourierNew,Bold", "Courier New Bold"},
        {"AbCDEF+Arial", "AbCDEF+Arial"},
        {"arialmt", "arialmt"},
        {"", ""},
    };
    for (const auto& [in, out] : cases)
        EXPECT_EQ(PdfNormalizeFontName(in), out) << in;
}

TEST(FontEmbedderTest, FindsInstalledSubstitutes)
{
    // Needs the Liberation and WenQuanYi Zen Hei fonts installed on the machine running the test.
    // The checks look for part of the file name, so the font directory may differ between systems.
    CPdfFontEmbedder embedder;
    std::string file;
    int index = -1;
    // The metric-compatible face of Arial, the Chinese face of SimSun.
    ASSERT_TRUE(embedder.FindInstalledFace("Arial", &file, &index));
    EXPECT_NE(file.find("LiberationSans"), std::string::npos) << file;
    ASSERT_TRUE(embedder.FindInstalledFace("Times New Roman Bold", &file, &index));
    EXPECT_NE(file.find("LiberationSerif-Bold"), std::string::npos) << file;
    ASSERT_TRUE(embedder.FindInstalledFace("SimSun", &file, &index));
    EXPECT_NE(file.find("wqy-zenhei"), std::string::npos) << file;
    EXPECT_FALSE(embedder.FindInstalledFace("", &file, &index));
}

// One-page document whose font, object 5, is supplied by the caller. Objects 6 to 9 matter when
// that font refers to them: 8 is a descriptor with FontFile2, 6 one with FontFile3, and 9 a
// descendant font that uses 8. Callers write these numbers into their strings, so renumbering
// breaks them.
std::string FontFile(const std::string& pageFont, const std::string& content)
{
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 300 300] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"},
                     {4, EmbedStream(content)},
                     {5, pageFont},
                     {6, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontFile3 7 0 R >>"},
                     {7, EmbedStream("xx")},
                     {8, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontFile2 7 0 R >>"},
                     {9, "<< /Type /Font /Subtype /CIDFontType2 /BaseFont /Arial /FontDescriptor 8 0 R "
                         "/CIDSystemInfo << /Registry (Adobe) /Ordering (Identity) /Supplement 0 >> >>"}},
                    "/Root 1 0 R");
}

TEST_F(EmbedTest, PagesWhoseFontsCarryProgramsAreLeftAsTheyAre)
{
    // The answer is true when a FontFile2 entry is reached through the font's descriptor or, for
    // Type0, through the descendant font's. The program is just "xx", so the answer cannot depend
    // on a valid font. FontFile3 or a missing descriptor counts as not embedded.
    struct Case {
        const char* font;
        bool embedded;
    } cases[] = {
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor 8 0 R >>", true},
        {"<< /Type /Font /Subtype /Type0 /BaseFont /Arial /Encoding /Identity-H /DescendantFonts [9 0 R] >>", true},
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor 6 0 R >>", false},  // FontFile3
        {"<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>", false},
    };
    for (const Case& c : cases) {
        MemoryDoc source(FontFile(c.font, "BT /F1 12 Tf 10 10 Td (Hi) Tj ET"));
        ASSERT_TRUE(source.opened);
        CPdfFontEmbedRewriter rewriter;
        EXPECT_EQ(rewriter.PageFontsEmbedded(&source.doc, source.doc.GetPageAt(0)), c.embedded) << c.font;
    }
}

TEST_F(EmbedTest, RewrittenPageGetsOneUnfilteredStreamAndTheSubstitute)
{
    // Code 0xE9 lies outside ASCII, so the encoding matters. Its escape ends at the closing
    // parenthesis; a hex digit there would be read as part of it. Widths holds five numbers
    // because codes 97 to 101 are five.
    MemoryDoc source(FontFile("<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FirstChar 97 /LastChar 101 "
                              "/Encoding /WinAnsiEncoding /Widths [500 500 500 500 500] >>",
                              "BT /F1 12 Tf 10 10 Td (Caf\xe9) Tj (a) ' ET"));
    ASSERT_TRUE(source.opened);
    ASSERT_TRUE(source.doc.EmbedFontsAndSave(Wide(Path("out.pdf")).c_str()));
    MemoryDoc saved(ReadFile(Path("out.pdf")));
    ASSERT_TRUE(saved.opened);
    const CHULObjectHandle page = saved.doc.GetPageAt(0)->GetDict();
    const CHULObjectHandle contents = page.DictGetResolvedByName("Contents");
    ASSERT_EQ(contents.GetType(), PDFOBJ_STREAM);
    const CHULObjectHandle dict = contents.GetStreamDict();
    // Without a filter the operators stand readable in the file, which the text searches below
    // rely on.
    EXPECT_FALSE(dict.DictHasName("Filter"));
    const std::string text = ReadFile(Path("out.pdf"));
    EXPECT_NE(text.find("/F1-RZ-0 12 Tf"), std::string::npos);
    // The quote operator shows the substitute's codes after its line move.
    EXPECT_NE(text.find("T*\r[<"), std::string::npos);
    // The name selected by Tf must also exist in the page's resources, or the text would have no
    // font.
    const CHULObjectHandle font =
        page.DictGetResolvedByName("Resources").DictGetResolvedByName("Font").DictGetResolvedByName("F1-RZ-0");
    ASSERT_EQ(font.GetType(), PDFOBJ_DICTIONARY);
    EXPECT_TRUE(font.DictGetResolvedByName("ToUnicode").GetType() == PDFOBJ_STREAM);
    // The substitute is a composite font, so its program hangs from the descendant's descriptor,
    // not from the font itself.
    const CHULObjectHandle cid = font.DictGetResolvedByName("DescendantFonts").ArrayGetAt(0);
    ASSERT_EQ(cid.GetType(), PDFOBJ_DICTIONARY);
    const CHULObjectHandle program = cid.DictGetResolvedByName("FontDescriptor").DictGetResolvedByName("FontFile2");
    ASSERT_EQ(program.GetType(), PDFOBJ_STREAM);
    EXPECT_GT(program.GetStreamDataLength(), 100);
}

TEST_F(EmbedTest, AFontWithoutSubstituteKeepsItsNameAndBytes)
{
    // No installed face is expected to answer to this name, yet the save must still succeed.
    MemoryDoc source(FontFile("<< /Type /Font /Subtype /TrueType /BaseFont /NoSuchFaceAnywhere >>",
                              "BT /F1 12 Tf 10 10 Td (Hi) Tj ET"));
    ASSERT_TRUE(source.opened);
    ASSERT_TRUE(source.doc.EmbedFontsAndSave(Wide(Path("out.pdf")).c_str()));
    const std::string text = ReadFile(Path("out.pdf"));
    EXPECT_NE(text.find("/F1 12 Tf"), std::string::npos);
    // The string keeps its bytes although the operator is rewritten: (Hi) Tj becomes a one-string
    // array shown by TJ.
    EXPECT_NE(text.find("[(Hi) ]TJ"), std::string::npos);
    EXPECT_EQ(text.find("<0000>"), std::string::npos);
}

TEST_F(EmbedTest, AContentStreamAnotherPageUsesStaysForIt)
{
    // Both pages use stream 4 and the font name F1, but page one's F1 is object 5, without a
    // program, and page two's is object 7, which has one. Rewriting stream 4 in place would leave
    // page two selecting a font name that its resources lack.
    const std::string content = "BT /F1 12 Tf 10 10 Td (Hi) Tj ET";
    MemoryDoc source(BuildPdf(
        {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
         {2, "<< /Type /Pages /Kids [3 0 R 6 0 R] /Count 2 /MediaBox [0 0 300 300] >>"},
         {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>"},
         {4, EmbedStream(content)},
         {5, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /Encoding /WinAnsiEncoding >>"},
         {6, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R /Resources << /Font << /F1 7 0 R >> >> >>"},
         {7, "<< /Type /Font /Subtype /TrueType /BaseFont /Arial /FontDescriptor 8 0 R >>"},
         {8, "<< /Type /FontDescriptor /FontName /Arial /Flags 32 /FontFile2 9 0 R >>"},
         {9, EmbedStream("xx")}},
        "/Root 1 0 R"));
    ASSERT_TRUE(source.opened);
    ASSERT_TRUE(source.doc.EmbedFontsAndSave(Wide(Path("out.pdf")).c_str()));
    MemoryDoc saved(ReadFile(Path("out.pdf")));
    ASSERT_TRUE(saved.opened);
    const CHULObjectHandle first = saved.doc.GetPageAt(0)->GetDict().DictGetResolvedByName("Contents");
    const CHULObjectHandle second = saved.doc.GetPageAt(1)->GetDict().DictGetResolvedByName("Contents");
    ASSERT_EQ(first.GetType(), PDFOBJ_STREAM);
    ASSERT_EQ(second.GetType(), PDFOBJ_STREAM);
    EXPECT_NE(first.GetObjNum(), second.GetObjNum());
    // The second page's stream is the old one, its bytes as they were.
    EXPECT_EQ(second.GetStreamDataLength(), static_cast<int64_t>(content.size()));
}

TEST_F(EmbedTest, AFailedSaveAnswersFalseAndLeavesNoTemporaryFiles)
{
    MemoryDoc source(FontFile("<< /Type /Font /Subtype /TrueType /BaseFont /Arial >>",
                              "BT /F1 12 Tf 10 10 Td (Hi) Tj ET"));
    ASSERT_TRUE(source.opened);
    // Starts empty, so that temporary files left by a failed save can be counted.
    const std::string temp = Path("temp");
    std::filesystem::create_directory(temp);
    PdfSetKernelTempFolder(temp);
    EXPECT_FALSE(source.doc.EmbedFontsAndSave(Wide(Path("missing/out.pdf")).c_str()));
    EXPECT_FALSE(source.doc.EmbedFontsAndSave(nullptr));
    // The setting is made by a free function, not on the document, so it is changed before
    // TearDown removes the folder. The checks above are EXPECTs, which do not return early, so
    // this line is reached.
    PdfSetKernelTempFolder(std::string());
    EXPECT_EQ(Entries(temp), 0u);
    // Never opened, so both kinds of save must refuse and create no file.
    CDLDoc closed;
    EXPECT_FALSE(closed.EmbedFontsAndSave(Wide(Path("closed.pdf")).c_str()));
    EncodeImageInfo info{};
    EncodeRequest request{};
    request.Image = &info;
    EXPECT_FALSE(closed.SaveWithRecodedImages(Wide(Path("closed.pdf")).c_str(), &request, nullptr));
    EXPECT_FALSE(std::filesystem::exists(Path("closed.pdf")));
}

// A stand-in encoder: records each request and answers a marker block.
std::vector<std::vector<uint8_t>> g_inputs;
// Entry i belongs to the input with the same index, as the encoder appends to both in one call.
std::vector<int32_t> g_types;
// Makes the encoder report a size of 0 while still handing over a buffer.
bool g_answerEmpty = false;

// Copies the input so that tests can compare it after the save. The output comes from malloc and
// is not freed here, so releasing it falls to the calling side, even when the reported size is 0.
int32_t RecordingEncoder(EncodeRequest* request, int32_t type)
{
    g_inputs.emplace_back(request->Data, request->Data + request->Size);
    g_types.push_back(type);
    request->OutData = static_cast<uint8_t*>(std::malloc(4));
    std::memcpy(request->OutData, "AT&T", 4);
    request->OutSize = g_answerEmpty ? 0 : 4;
    return static_cast<int32_t>(request->OutSize);
}

// Two pages share the colour image 5 and the content stream 10. Gray and Bits are listed in the
// resources but never drawn, so re-encoding them means finding images through the resources, not
// the content. The 1-bit image has one pixel per row, and rows are padded to whole bytes, hence
// two bytes of data.
std::string ImageFile()
{
    // The explicit length keeps the NUL bytes, at which a plain literal would end. Six bytes are
    // two pixels of three components.
    const std::string rgb("\xff\x00\x00\x00\xff\x00", 6);  // width 1, two rows: red over green
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 300 300] >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Resources << /XObject << /Im1 5 0 R "
                         "/Fm 6 0 R /Gray 7 0 R >> >> >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Contents 10 0 R /Resources << /XObject << /Im1 5 0 R "
                         "/Bits 8 0 R >> >> >>"},
                     {5, EmbedStream(rgb, " /Type /XObject /Subtype /Image /Width 1 /Height 2 /ColorSpace /DeviceRGB "
                                          "/BitsPerComponent 8 /Interpolate true")},
                     {6, EmbedStream("0 0 1 1 re f", " /Type /XObject /Subtype /Form /BBox [0 0 1 1]")},
                     {7, EmbedStream("\x10\x20", " /Type /XObject /Subtype /Image /Width 2 /Height 1 "
                                                 "/ColorSpace [/CalGray << /WhitePoint [1 1 1] >>] /BitsPerComponent 8")},
                     {8, EmbedStream(std::string("\x80\x00", 2), " /Type /XObject /Subtype /Image /Width 1 /Height 2 "
                                                                 "/ColorSpace /DeviceGray /BitsPerComponent 1")},
                     {10, EmbedStream("q 10 0 0 10 0 0 cm /Im1 Do Q")}},
                    "/Root 1 0 R");
}

TEST_F(EmbedTest, ImagesAreReEncodedOnceUnderTheirNumbers)
{
    g_inputs.clear();
    g_types.clear();
    g_answerEmpty = false;
    MemoryDoc source(ImageFile());
    ASSERT_TRUE(source.opened);
    EncodeImageInfo info{};
    EncodeRequest request{};
    request.Image = &info;
    // Three different numbers, so that the recorded type tells which kind an image was taken for.
    request.ColorType = 12;
    request.GrayType = 13;
    request.MonoType = 15;
    ASSERT_TRUE(PdfRecodeImagesAndSave(&source.doc, Wide(Path("out.pdf")).c_str(), &request, nullptr,
                                       RecordingEncoder));
    // Page by page, each page's images in the order of their names: the gray
    // one, the shared colour image once, the 1-bit one; the form never.
    ASSERT_EQ(g_types.size(), 3u);
    EXPECT_EQ(g_types[0], 13);
    EXPECT_EQ(g_inputs[0], (std::vector<uint8_t>{0x10, 0x20}));
    EXPECT_EQ(g_types[1], 12);
    EXPECT_EQ(g_inputs[1], (std::vector<uint8_t>{0xff, 0, 0, 0, 0xff, 0}));  // RGB, top row first
    MemoryDoc saved(ReadFile(Path("out.pdf")));
    ASSERT_TRUE(saved.opened);
    const CHULObjectHandle a =
        saved.doc.GetPageAt(0)->GetDict().DictGetResolvedByName("Resources").DictGetResolvedByName("XObject");
    const CHULObjectHandle b =
        saved.doc.GetPageAt(1)->GetDict().DictGetResolvedByName("Resources").DictGetResolvedByName("XObject");
    // Read without resolving, so that object numbers can be compared: both pages must still point
    // at one shared image.
    EXPECT_EQ(a.DictGetByName("Im1").GetRefObjNum(), b.DictGetByName("Im1").GetRefObjNum());
    const CHULObjectHandle im = a.DictGetResolvedByName("Im1").GetStreamDict();
    EXPECT_EQ(std::string(im.DictGetResolvedByName("Filter").GetName()), "DjVuDecode");
    EXPECT_EQ(std::string(im.DictGetResolvedByName("ColorSpace").GetName()), "DeviceRGB");
    // Carried over from the source dictionary, whereas the Name checked next was not there and is
    // filled with the resource name.
    EXPECT_TRUE(im.DictGetResolvedByName("Interpolate").GetBool());
    EXPECT_EQ(im.DictGetResolvedByName("Name").GetName(), std::string("Im1"));
    const CHULObjectHandle gray = a.DictGetResolvedByName("Gray").GetStreamDict();
    EXPECT_EQ(std::string(gray.DictGetResolvedByName("ColorSpace").GetName()), "DeviceGray");
    // A missing entry reads as null, so this shows that the form got no filter.
    EXPECT_EQ(a.DictGetResolvedByName("Fm").GetStreamDict().DictGetResolvedByName("Filter").GetType(), PDFOBJ_NULL);
    // A 1-bit image that was no mask stays a 1-bit gray image.
    const CHULObjectHandle bits = b.DictGetResolvedByName("Bits").GetStreamDict();
    EXPECT_EQ(g_types[2], 15);
    EXPECT_EQ(bits.DictGetResolvedByName("BitsPerComponent").GetInteger(), 1);
    EXPECT_EQ(std::string(bits.DictGetResolvedByName("ColorSpace").GetName()), "DeviceGray");
    EXPECT_FALSE(bits.DictHasName("ImageMask"));

    // In the ASCII85 mode the text is decoded first.
    MemoryDoc again(ImageFile());
    ASSERT_TRUE(again.opened);
    request.Mode = 1;
    ASSERT_TRUE(PdfRecodeImagesAndSave(&again.doc, Wide(Path("a85.pdf")).c_str(), &request, nullptr,
                                       RecordingEncoder));
    MemoryDoc text(ReadFile(Path("a85.pdf")));
    ASSERT_TRUE(text.opened);
    const CHULObjectHandle filters = text.doc.GetPageAt(0)->GetDict().DictGetResolvedByName("Resources")
                                         .DictGetResolvedByName("XObject").DictGetResolvedByName("Im1")
                                         .GetStreamDict().DictGetResolvedByName("Filter");
    ASSERT_EQ(filters.GetType(), PDFOBJ_ARRAY);
    ASSERT_EQ(filters.ArrayGetCount(), 2);
    EXPECT_EQ(std::string(filters.ArrayGetAt(0).GetName()), "ASCII85Decode");
    EXPECT_EQ(std::string(filters.ArrayGetAt(1).GetName()), "DjVuDecode");
}

TEST_F(EmbedTest, TypesOutsideTheDjVuRangesOrEmptyOutputChangeNothing)
{
    // Round 0 asks for types that are rejected, round 1 for accepted ones with an encoder that
    // answers nothing. The save must succeed in both.
    for (int round = 0; round < 2; ++round) {
        g_inputs.clear();
        g_types.clear();
        g_answerEmpty = round == 1;
        MemoryDoc source(ImageFile());
        ASSERT_TRUE(source.opened);
        EncodeImageInfo info{};
        EncodeRequest request{};
        request.Image = &info;
        request.ColorType = round == 0 ? 7 : 12;
        request.GrayType = round == 0 ? 0 : 13;
        // 12 is accepted for colour but not here, so the accepted range depends on the kind of
        // image.
        request.MonoType = round == 0 ? 12 : 15;
        ASSERT_TRUE(PdfRecodeImagesAndSave(&source.doc, Wide(Path("out.pdf")).c_str(), &request, nullptr,
                                           RecordingEncoder));
        // Rejected types never reach the encoder; in round 1 it is called for all three images and
        // its empty answers are dropped.
        EXPECT_EQ(g_types.size(), round == 0 ? 0u : 3u);
        const std::string text = ReadFile(Path("out.pdf"));
        EXPECT_EQ(text.find("DjVuDecode"), std::string::npos);
    }
    g_answerEmpty = false;
}

}  // namespace
