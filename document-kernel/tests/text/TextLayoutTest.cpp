// Measuring runs: advances and boxes by direction, spacing rules, clusters,
// kerning spaces, glyph positions, the traditional forms of ideographs and
// the transparency layer.
#include <gtest/gtest.h>

#include <vector>

#include "TextUnitFixture.h"
#include "text/TextExtraction.h"
#include "api/KernelState.h"
#include "render/RenderDevice.h"

namespace {

std::vector<double> Advances(const TextRun& run) { return run.advances; }

// An advance is a coordinate on the reading axis, x for 0 and 180, y for 90 and 270. From x 100 at
// 180 the values fall to 90, 80, 70. At 270 from y 100 they begin one distance further on, at 110.
// Across the line the box takes ascent and descent: 50 - 9.5 = 40.5 and 50 + 3 = 53 for horizontal
// text, 47 and 59.5 when turned by 90.
TEST(TextLayout, FixedDistanceRunsAdvanceAlongTheirReadingLine)
{
    struct Case {
        int32_t read, turn;
        double x, y;
        std::vector<double> advances;
        double box[4];
    };
    // Size 10 points = 10 units: ascent 9.5, descent 3.
    const Case cases[] = {
        {0, 0, 0, 50, {10, 20, 30}, {0, 40.5, 30, 53}},
        {180, 0, 100, 50, {90, 80, 70}, {70, 40.5, 100, 53}},
        {90, 90, 50, 0, {10, 20, 30}, {47, 0, 59.5, 30}},
        {270, 270, 50, 100, {110, 100, 90}, {40.5, 80, 53, 110}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.read);
        TextUnitFixture f;
        f.unit.ReadDirection = c.read;
        f.unit.CharDirection = c.turn;
        CQuirTextCode& code = f.AddCode(u"abc", c.x, c.y);
        code.CharDistance = std::make_unique<double>(10.0);
        code.CharSpace = 2.0;  // no spacing with a fixed distance
        code.WordSpace = 5.0;
        const TextRun& run = f.Measured(0);
        EXPECT_EQ(Advances(run), c.advances);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(run.box[i], c.box[i], 1e-9) << i;
    }
}

// Comparing with a run without spacing cancels the glyph widths of the font. The differences add
// up along the run: a gains 1, the space 1 + 3 = 4, b another 1, giving 1, 5 and 6.
TEST(TextLayout, SpacesTakeWordAndCharacterSpace)
{
    TextUnitFixture plain, spaced;
    plain.AddCode(u"a b");
    CQuirTextCode& code = spaced.AddCode(u"a b");
    code.CharSpace = 1.0;
    code.WordSpace = 3.0;
    const TextRun& a = plain.Measured(0);
    const TextRun& b = spaced.Measured(0);
    EXPECT_NEAR(b.advances[0] - a.advances[0], 1.0, 1e-9);
    EXPECT_NEAR(b.advances[1] - a.advances[1], 1.0 + 4.0, 1e-9);
    EXPECT_NEAR(b.advances[2] - a.advances[2], 1.0 + 4.0 + 1.0, 1e-9);
}

TEST(TextLayout, CoveredCharactersShareTheAdvanceOfTheirCluster)
{
    TextUnitFixture f;
    // The transform starts at character 0 and maps two characters to one glyph, so a and b end at
    // the same place and c comes one distance later.
    f.AddTransform(0, 2, 1, u"[3]");
    f.AddCode(u"abc").CharDistance = std::make_unique<double>(10.0);
    const TextRun& run = f.Measured(0);
    EXPECT_EQ(run.advances[0], run.advances[1]);
    EXPECT_NEAR(run.advances[2] - run.advances[1], 10.0, 1e-9);
}

TEST(TextLayout, WideKerningBecomesASpaceOfTheChunk)
{
    TextUnitFixture plain, kerned;
    plain.AddCode(u"abcde");
    CQuirTextCode& code = kerned.AddCode(u"ab");
    // Items of kind 1 hold a kerning value and items of kind 0 hold text, and both stay in reading
    // order. Each value applies between the texts around it.
    code.Items.push_back(CQuirTextCodeItem{1, CWideString(u"500")});
    code.Items.push_back(CQuirTextCodeItem{0, CWideString(u"cd")});
    code.Items.push_back(CQuirTextCodeItem{1, CWideString(u"20")});
    code.Items.push_back(CQuirTextCodeItem{0, CWideString(u"e")});
    const TextRun& a = plain.Measured(0);
    const TextRun& run = kerned.Measured(0);
    ASSERT_EQ(run.kernings.size(), 2u);
    EXPECT_NEAR(run.kernings[0].extraWidth, 5.0, 1e-9);  // 500 thousandths of 10
    EXPECT_TRUE(run.kernings[0].isSpace);
    EXPECT_NEAR(run.kernings[1].extraWidth, 0.2, 1e-9);
    EXPECT_FALSE(run.kernings[1].isSpace);
    // The extra width widens the character before the mark.
    EXPECT_NEAR(run.advances[0] - a.advances[0], 0.0, 1e-9);
    EXPECT_NEAR(run.advances[1] - a.advances[1], 5.0, 1e-9);
    // Both marks lie before e, so their widths add up: 5 + 0.2.
    EXPECT_NEAR(run.advances[3] - a.advances[3], 5.2, 1e-9);
    CTextChunk chunk;
    // Only the mark flagged as a space puts a character into the chunk; the one of 0.2 changes
    // positions alone. A null matrix means that no transform is given.
    MakeChunk(const_cast<TextRun*>(&run), chunk, nullptr, 0);
    EXPECT_TRUE(chunk.text == u"ab cde");
}

TEST(TextLayout, EmptyRunsSitAtTheirPointAndSurrogatePairsShareAnAdvance)
{
    TextUnitFixture f;
    f.AddCode(u"", 4.0, 6.0);
    f.AddCode(u"a\U0001F600b").CharDistance = std::make_unique<double>(10.0);
    const TextRun& empty = f.Measured(0);
    // Even an empty run has one advance, its own x, and its box shrinks to the point of the run.
    EXPECT_EQ(empty.advances, std::vector<double>{4.0});
    EXPECT_EQ(empty.box[0], 4.0);
    EXPECT_EQ(empty.box[3], 6.0);
    // There is one advance for each UTF-16 unit, so both halves of the pair carry 20 and text
    // indexes can be used directly on the advances.
    EXPECT_EQ(Advances(f.Measured(1)), (std::vector<double>{10, 20, 20, 30}));
}

TEST(TextLayout, GlyphPositionsCountEveryGlyphOfEveryCluster)
{
    TextUnitFixture f;
    // One character at index 1 becomes two glyphs. The values 100 and 200 are thousandths of the
    // size 10 and shift the second glyph by 1 to the right and 2 up, which lowers y.
    f.AddTransform(1, 1, 2, u"[5 6]", {u"[1 0 100 200]"});
    f.AddCode(u"abc", 0.0, 50.0).CharDistance = std::make_unique<double>(10.0);
    f.AddCode(u"");
    double* positions = nullptr;
    int32_t count = 0;
    ASSERT_EQ(GetGlyphPositions(0, &count, f.unit, CFloatMatrix(), &positions), 0);
    // Ownership is taken before the calls below, which are given the same pointer variable.
    std::unique_ptr<double[]> owned(positions);
    // One glyph for a, two for b and one for c. With a fixed distance each glyph takes its own
    // step, so c starts at 30 and not at 20.
    ASSERT_EQ(count, 4);
    const double expected[8] = {0, 50, 10, 50, 20 + 1, 50 - 2, 30, 50};
    for (int i = 0; i < 8; ++i)
        EXPECT_NEAR(positions[i], expected[i], 1e-9) << i;
    // An empty run answers 1, having no glyphs, while an index past the last run answers 5.
    EXPECT_EQ(GetGlyphPositions(1, &count, f.unit, CFloatMatrix(), &positions), 1);
    EXPECT_EQ(GetGlyphPositions(2, &count, f.unit, CFloatMatrix(), &positions), 5);
}

TEST(TextLayout, BoundsJoinTheRunsAndEditsMeasureAgain)
{
    TextUnitFixture f;
    f.AddCode(u"ab", 0.0, 50.0).CharDistance = std::make_unique<double>(10.0);
    f.AddCode(u"c", 100.0, 80.0).CharDistance = std::make_unique<double>(10.0);
    double box[4];
    // The first run covers 0 to 20 by 40.5 to 53, the second 100 to 110 by 70.5 to 83, and the
    // bounds are their union.
    ASSERT_TRUE(GetTextUnitBounds(f.unit, box));
    EXPECT_NEAR(box[0], 0.0, 1e-9);
    EXPECT_NEAR(box[1], 40.5, 1e-9);
    EXPECT_NEAR(box[2], 110.0, 1e-9);
    EXPECT_NEAR(box[3], 83.0, 1e-9);
    // Writing the field directly measures nothing, so MeasureAll has to follow. The ascent doubles
    // to 19.
    f.unit.Size = 20.0;
    MeasureAll(f.unit);
    ASSERT_TRUE(GetTextUnitBounds(f.unit, box));
    EXPECT_NEAR(box[1], 50.0 - 19.0, 1e-9);
    TextUnitFixture empty;
    EXPECT_FALSE(GetTextUnitBounds(empty.unit, box));
}

// A painter that records what it would draw and with which request.
class RecordingPainter final : public CGlyphPainter {
public:
    explicit RecordingPainter(TextDrawState* state) : CGlyphPainter(CFloatMatrix(), state, nullptr) {}
    int32_t Draw(uint32_t glyph, uint32_t code, const GlyphEntry*, bool, double, double) override
    {
        // RequestFor can replace the code through its argument, so it must run before the code is
        // recorded.
        const ZemFontRequest& request = RequestFor(glyph, code);
        codes.push_back(code);
        faces.push_back(request.fontId);
        return 0;
    }
    void Prepare() override {}
    std::vector<uint32_t> codes;
    std::vector<int32_t> faces;
};

// Conversion needs the switch on, glyph 0, meaning that the character is drawn by its code, and an
// ideograph with a traditional form. Only the first call meets all of these; it gets 0x500B and
// another face. Glyph 77 is kept, since a chosen glyph belongs to its font.
TEST(TextLayout, TraditionalDrawingConvertsIdeographsDrawnByCode)
{
    TextUnitFixture f;
    f.unit.Font = 3;
    TextDrawState state;
    BuildDrawState(state, f.unit);
    RecordingPainter painter(&state);
    zem::SetTraditionalDrawing(1);
    painter.Draw(0, 0x4E2A, nullptr, false, 0, 0);  // 个
    painter.Draw(77, 0x4E2A, nullptr, false, 0, 0);
    painter.Draw(0, 0x9FA6, nullptr, false, 0, 0);
    painter.Draw(0, u'A', nullptr, false, 0, 0);
    // The switch is global, so it is also turned off here to keep it from reaching other tests.
    zem::SetTraditionalDrawing(0);
    painter.Draw(0, 0x4E2A, nullptr, false, 0, 0);
    EXPECT_EQ(painter.codes, (std::vector<uint32_t>{0x500B, 0x4E2A, 0x9FA6, u'A', 0x4E2A}));
    EXPECT_EQ(painter.faces, (std::vector<int32_t>{-10002, 3, 3, 3, 3}));
}

TEST(TextLayout, AnAlphaCloseToOneMakesNoLayer)
{
    // The device draws into this buffer, so it is declared first and thus destroyed after the
    // device.
    std::vector<uint32_t> pixels(64 * 64, 0xFFFFFFFFu);
    RenderTarget target;
    target.width = target.height = 64;
    target.pixelFormat = ZEM_PIXELS_OPAQUE;
    target.dpi = 96;
    target.pixels = pixels.data();
    IZemRenderDevice* raw = nullptr;
    ASSERT_EQ(CreateRenderDevice(ZEM_TARGET_BUFFER, &target, &raw), 0);
    std::unique_ptr<IZemRenderDevice> device(raw);
    ASSERT_TRUE(device->Attach(ZEM_TARGET_BUFFER, &target, false, 0));
    CFloatMatrix transform(1, 0, 0, 1, 10.5f, 20.25f);
    TransparencyLayer layer;
    // No layer is made and the transform stays as it was, which is why the next call can start
    // from the same offset.
    BeginTransparencyLayer(transform, device.get(), layer, 0.99995f, 30, 30);
    EXPECT_EQ(layer.layer, nullptr);
    BeginTransparencyLayer(transform, device.get(), layer, 0.5f, 30, 30);
    ASSERT_NE(layer.layer, nullptr);
    // The area 10.5 to 40.5 by 20.25 to 50.25 is widened to whole pixels, 10 to 41 and 20 to 51.
    // The transform then counts from the corner of the layer, and only the fractions 0.5 and 0.25
    // remain.
    EXPECT_EQ(layer.rect[0], 10.0);
    EXPECT_EQ(layer.rect[1], 20.0);
    EXPECT_EQ(layer.rect[2], 41.0);
    EXPECT_EQ(layer.rect[3], 51.0);
    EXPECT_FLOAT_EQ(transform.e, 0.5f);
    EXPECT_FLOAT_EQ(transform.f, 0.25f);
    EndTransparencyLayer(layer);
    EXPECT_EQ(layer.layer, nullptr);
    device->Detach();
}

}  // namespace
