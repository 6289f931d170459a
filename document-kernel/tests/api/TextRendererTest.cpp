// The text renderer of the exports: text laid out by the caller drawn with
// the kernel's fonts into a buffer, in traditional forms when asked. Drawing
// needs glyphs from the font cache: those cases are skipped while the cache
// gives none.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "fonts/FontEngine.h"
#include "platform/CodePage.h"
#include "render/RenderDevice.h"
#include "zem/ZEMKernel.h"
#include "zem/ZemTextRenderer.h"

namespace {

constexpr int kWidth = 320, kHeight = 64;

// The traditional form of a text as opencc gives it (empty when it fails).
std::u16string OpenccTraditional(const std::u16string& text)
{
    const std::string utf8 = platform::Utf16ToUtf8(text).value_or("");
    const std::string command = "printf '%s' '" + utf8 + "' | opencc -c s2t 2>/dev/null";
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[256];
        while (size_t n = fread(buffer, 1, sizeof buffer, pipe))
            out.append(buffer, n);
        pclose(pipe);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r'))
        out.pop_back();
    return platform::Utf8ToUtf16(out).value_or(u"");
}

class TextRendererTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_EQ(ZEM_Initialize(u"", nullptr), ZEM_OK);
        IZemTextRenderer* raw = nullptr;
        ASSERT_EQ(ZEM_CreateTextRenderer(&raw), ZEM_OK);
        ASSERT_NE(raw, nullptr);
        m_renderer = raw;
        m_target.width = kWidth;
        m_target.height = kHeight;
        m_target.pixelFormat = ZEM_PIXELS_OPAQUE;
        m_target.dpi = 96;
        m_target.pixels = m_pixels.data();
    }
    void TearDown() override
    {
        if (m_renderer)
            ZEM_DestroyTextRenderer(m_renderer);
        ZEM_SetGBToBig5(0);
        ZEM_Destroy();
    }
    // Draws the text in the face at 24 points, one character every 40 pixels.
    std::vector<uint32_t> Draw(const std::u16string& text, const char16_t* face, int32_t count = -1)
    {
        std::fill(m_pixels.begin(), m_pixels.end(), 0xFFFFFFFFu);
        m_renderer->GetFontEngine()->SelectFontByName(face, 24.0, 1, 1);
        const float identity[6] = {1, 0, 0, 1, 0, 0};
        EXPECT_EQ(m_renderer->BeginDraw(ZEM_TARGET_BUFFER, &m_target, identity, 0), ZEM_OK);
        EXPECT_EQ(m_renderer->SetColor(300, -5, 128, 0), ZEM_OK);
        std::vector<double> positions;
        for (size_t i = 0; i < text.size(); ++i) {
            positions.push_back(8.0 + 40.0 * static_cast<double>(i));
            positions.push_back(44.0);
        }
        EXPECT_EQ(m_renderer->DrawString(text.c_str(), positions.data(), count), ZEM_OK);
        EXPECT_EQ(m_renderer->EndDraw(), ZEM_OK);
        return m_pixels;
    }
    // Pixels that are not white in the 40-pixel cell of a character.
    static int Inked(const std::vector<uint32_t>& pixels, int cell)
    {
        int inked = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = cell * 40; x < cell * 40 + 40 && x < kWidth; ++x)
                inked += (pixels[size_t(y) * kWidth + size_t(x)] & 0xFFFFFFu) != 0xFFFFFFu;
        return inked;
    }

    IZemTextRenderer* m_renderer = nullptr;
    std::vector<uint32_t> m_pixels = std::vector<uint32_t>(size_t(kWidth) * kHeight, 0xFFFFFFFFu);
    RenderTarget m_target;
};

TEST_F(TextRendererTest, WithoutAFontEngineNothingDraws)
{
    if (m_renderer->GetFontEngine())
        GTEST_SKIP() << "the font cache makes a font engine";
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    EXPECT_EQ(m_renderer->GetBlockProcessor(), nullptr);
    EXPECT_EQ(m_renderer->BeginDraw(ZEM_TARGET_BUFFER, &m_target, identity, 0), ZEM_E_FAIL);
    EXPECT_EQ(m_renderer->SetClip(0, 0, 10, 10), ZEM_E_FAIL);
    EXPECT_EQ(m_renderer->SetColor(255, 0, 0, 0), ZEM_E_FAIL);
    EXPECT_EQ(m_renderer->DrawChar(u'A', 1, 1), ZEM_E_FAIL);
    const double at[2] = {1, 1};
    EXPECT_EQ(m_renderer->DrawString(u"A", at, 1), ZEM_E_FAIL);
    EXPECT_EQ(m_renderer->GetDefaultFaceName(136), nullptr);
    EXPECT_EQ(m_renderer->SetDefaultFace(u"SimSun", 134), ZEM_E_FAIL);
    EXPECT_EQ(m_renderer->EndDraw(), ZEM_OK);
}

TEST_F(TextRendererTest, DrawsMixedChineseAndLatinInItsColour)
{
    if (!m_renderer->GetFontEngine())
        GTEST_SKIP() << "the font cache gives no glyphs yet";
    EXPECT_EQ(std::u16string(m_renderer->GetDefaultFaceName(136)), u"MingLiu");
    const std::vector<uint32_t> all = Draw(u"Ab\u4E2D\u6587g", u"SimSun");
    for (int cell = 0; cell < 5; ++cell)
        EXPECT_GT(Inked(all, cell), 20) << cell;
    EXPECT_EQ(Inked(all, 6), 0);
    // The darkest pixel carries the colour 0xFF008000.
    uint32_t darkest = 0xFFFFFFFFu;
    for (uint32_t pixel : all)
        if ((pixel & 0xFF00FFu) < (darkest & 0xFF00FFu))
            darkest = pixel;
    EXPECT_EQ(darkest & 0xFFFFFFu, 0x008000u);
    // A count below the length draws that many characters.
    const std::vector<uint32_t> two = Draw(u"Ab\u4E2D\u6587g", u"SimSun", 2);
    EXPECT_GT(Inked(two, 1), 20);
    EXPECT_EQ(Inked(two, 2), 0);
    const float identity[6] = {1, 0, 0, 1, 0, 0};
    ASSERT_EQ(m_renderer->BeginDraw(ZEM_TARGET_BUFFER, &m_target, identity, 0), ZEM_OK);
    EXPECT_EQ(m_renderer->BeginDraw(ZEM_TARGET_BUFFER, &m_target, identity, 0), ZEM_E_FAIL);
    EXPECT_EQ(m_renderer->DrawString(nullptr, nullptr, 1), ZEM_E_INVALID_ARG);
    EXPECT_EQ(m_renderer->EndDraw(), ZEM_OK);
    EXPECT_EQ(m_renderer->BeginDraw(ZEM_TARGET_BUFFER, nullptr, identity, 0), ZEM_E_INVALID_ARG);
}

TEST_F(TextRendererTest, TraditionalFormsWithTheSwitch)
{
    if (!m_renderer->GetFontEngine())
        GTEST_SKIP() << "the font cache gives no glyphs yet";
    const std::u16string simplified = u"\u4E2A\u4E66\u9F99";  // 个书龙
    const std::u16string traditional = OpenccTraditional(simplified);
    ASSERT_EQ(traditional.size(), simplified.size()) << "opencc";
    ASSERT_NE(traditional, simplified);
    // Drawn by code with the switch: the traditional characters in the Ming face.
    ZEM_SetGBToBig5(1);
    const std::vector<uint32_t> switched = Draw(simplified, u"SimSun");
    ZEM_SetGBToBig5(0);
    const std::vector<uint32_t> expected = Draw(traditional, u"MingLiu");
    const std::vector<uint32_t> plain = Draw(simplified, u"SimSun");
    EXPECT_EQ(switched, expected);
    EXPECT_NE(switched, plain);
    // Latin letters stay as they are.
    ZEM_SetGBToBig5(1);
    const std::vector<uint32_t> latin = Draw(u"Ag", u"SimSun");
    ZEM_SetGBToBig5(0);
    EXPECT_EQ(latin, Draw(u"Ag", u"SimSun"));
}

}  // namespace

namespace {

// DejaVu Serif copied under a file name of its own, so that only the
// registration can lead the name to it.
class RegisteredFaceTest : public TextRendererTest {
protected:
    void SetUp() override
    {
        TextRendererTest::SetUp();
        const char* tmp = std::getenv("TMPDIR");
        m_copy = std::string(tmp && *tmp ? tmp : "/tmp") + "/registered_face_test.ttf";
        std::ifstream in("/usr/share/fonts/truetype/dejavu/DejaVuSerif.ttf", std::ios::binary);
        std::ofstream out(m_copy, std::ios::binary);
        out << in.rdbuf();
        m_copied = in.good() && out.good();
    }
    void TearDown() override
    {
        std::remove(m_copy.c_str());
        TextRendererTest::TearDown();
    }
    // A new renderer, so that no face chosen before is kept.
    void Renew()
    {
        ZEM_DestroyTextRenderer(m_renderer);
        m_renderer = nullptr;
        IZemTextRenderer* raw = nullptr;
        ASSERT_EQ(ZEM_CreateTextRenderer(&raw), ZEM_OK);
        m_renderer = raw;
    }
    std::string m_copy;
    bool m_copied = false;
};

}  // namespace

TEST_F(RegisteredFaceTest, RegisteredCopyDrawsAsItsFamilyAndNotBefore)
{
    if (!m_renderer->GetFontEngine())
        GTEST_SKIP() << "the font cache gives no glyphs yet";
    if (!m_copied)
        GTEST_SKIP() << "DejaVu Serif missing";
    const std::u16string text = u"Agfx";
    const std::vector<uint32_t> family = Draw(text, u"DejaVu Serif");
    ASSERT_GT(Inked(family, 0), 20);
    const char16_t* name = u"Dravo Registered Serif";
    EXPECT_NE(Draw(text, name), family);
    Renew();
    const std::u16string path = platform::Utf8ToUtf16(m_copy).value_or(u"");
    EXPECT_EQ(ZEM_RegisterFontFaceName(u"", path.c_str()), ZEM_E_INVALID_ARG);
    ASSERT_EQ(ZEM_RegisterFontFaceName(name, path.c_str()), ZEM_OK);
    // Further names of the face lead to it too.
    const char16_t* other[] = {u"Dravo Other Serif", u""};
    FontFaceRecord record{u"Dravo Second Serif", other, 2, path.c_str(), nullptr, 0};
    ASSERT_EQ(ZEM_RegisterFontFace(&record), ZEM_OK);
    Renew();
    EXPECT_EQ(Draw(text, name), family);
    EXPECT_EQ(Draw(text, u"Dravo Other Serif"), family);
}
