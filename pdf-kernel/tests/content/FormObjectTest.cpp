// Form XObjects, Do, sh and gs in drawing runs: the form dictionary, content
// run once per calling state, forms that draw themselves, transparency
// layers, and the parameters an ExtGState sets (or leaves).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "KeepingSink.h"
#include "PdfTestSupport.h"
#include "RecordingDevice.h"
#include "content/ContentStream.h"
#include "content/FormObject.h"
#include "content/GraphicsState.h"

namespace {

// Builds small PDFs in memory, runs one content stream through CSLContentStream into a keeping
// sink, and then draws the collected items on a recording device, so that both the items and the
// resulting device calls can be checked. Stream and Form write object bodies whose /Length comes
// from the data itself. FormRun does the run in its constructor, and the tests read its sink, its
// interpreter state or the calls Draw returns. Resources name their forms by object number, so the
// numbers in the resource strings must agree with the list of extra objects.
std::string Stream(const std::string& entries, const std::string& data)
{
    return "<< " + entries + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string Form(const std::string& entries, const std::string& content)
{
    return Stream("/Type /XObject /Subtype /Form " + entries, content);
}

// A drawing run of content (object 3) with resources (object 4) on a
// 200 x 100 page; more objects from 5 on.
struct FormRun {
    FormRun(const std::string& content, const std::string& resources,
            const std::vector<std::pair<int, std::string>>& objects = {})
        : doc([&] {
              std::vector<std::pair<int, std::string>> all = {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                                              {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                                              {3, Stream("", content)},
                                                              {4, "<< " + resources + " >>"}};
              // The extra objects share one numbering with the four fixed ones, so they must not
              // reuse 1 to 4.
              all.insert(all.end(), objects.begin(), objects.end());
              return BuildPdf(all, "/Root 1 0 R");
          }())
    {
        CHULObjectHandle stream, dict;
        doc.doc.GetXRef()->FetchObject(&stream, 3, 0);
        doc.doc.GetXRef()->FetchObject(&dict, 4, 0);
        const double box[4] = {0, 0, 200, 100};
        CSLState base(0, box);
        // A state made from a box starts with a matrix that moves the page, here by -100
        // vertically. Setting the identity makes coordinates in the content arrive unchanged.
        base.SetCTM(1, 0, 0, 1, 0, 0);
        ran = interpreter.RunContent(&doc.doc, stream, dict, base, RUN_DISPLAY, &sink);
    }
    // The device calls of drawing every item, forms with their content.
    std::vector<std::string> Draw()
    {
        // A fresh device for each call, so the lists of two drawings can be compared as wholes.
        CRecordingDevice device;
        // Negates y: a point at (10, 10) is drawn at (10, -10).
        const double flip[6] = {1, 0, 0, -1, 0, 0};
        DrawDisplayItems(sink.items, &device, &device, flip, nullptr, nullptr, false, false);
        return device.calls;
    }
    size_t Count(const std::vector<std::string>& calls, const std::string& prefix)
    {
        // rfind with position 0 can match only at the start, so a call that has the prefix further
        // in is not counted.
        return static_cast<size_t>(
            std::count_if(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; }));
    }

    // Declared first and so destroyed last: the interpreter and the kept items, which were made
    // from this document, are gone before it.
    MemoryDoc doc;
    CKeepingSink sink;
    CSLContentStream interpreter;
    bool ran = false;
};

TEST(PdfForm, DictionaryCases)
{
    // For a row with parsed false the remaining fields are not looked at.
    struct Case {
        const char* name;
        std::string entries;
        bool parsed;
        // 0 is also the identity's value, which is what a missing or rejected Matrix leaves.
        double matrix4;      // Matrix e
        bool hasResources;
        bool watermark;
    };
    // A BBox that is missing or short fails the parse, while other bad entries only fall back to a
    // default. The Matrix with five numbers is dropped as a whole: its fifth number is 5, yet e
    // stays 0. A watermark key whose value is null counts as absent.
    const std::vector<Case> cases = {
        {"plain", "/BBox [0 0 100 50] /Matrix [1 0 0 1 7 0]", true, 7, false, false},
        {"three BBox numbers", "/BBox [0 0 100]", false, 0, false, false},
        {"no BBox", "", false, 0, false, false},
        {"five Matrix numbers", "/BBox [0 0 100 50] /Matrix [1 0 0 1 5]", true, 0, false, false},
        {"Resources a number", "/BBox [0 0 1 1] /Resources 5", true, 0, false, false},
        {"Resources", "/BBox [0 0 1 1] /Resources << /XObject << >> >>", true, 0, true, false},
        {"watermark", "/BBox [0 0 1 1] /VemraWaterMark true", true, 0, false, true},
        {"watermark null", "/BBox [0 0 1 1] /VemraWaterMark null", true, 0, false, false},
    };
    for (const Case& c : cases) {
        MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                                {2, "<< /Type /Pages /Kids [] /Count 0 >>"},
                                {3, Form(c.entries, "")}},
                               "/Root 1 0 R"));
        CHULObjectHandle stream;
        doc.doc.GetXRef()->FetchObject(&stream, 3, 0);
        CSLForm form;
        form.SetStream(stream, CHULObjectHandle());
        // Fatal on a mismatch, because the checks below read values that only a successful parse
        // sets up.
        ASSERT_EQ(form.ParseDict(), c.parsed) << c.name;
        if (!c.parsed)
            continue;
        EXPECT_EQ(form.GetMatrix()[4], c.matrix4) << c.name;
        EXPECT_EQ(form.GetMatrix()[0], 1) << c.name;
        EXPECT_EQ(form.GetResources().GetType() == PDFOBJ_DICTIONARY, c.hasResources) << c.name;
        EXPECT_EQ(form.IsWatermark(), c.watermark) << c.name;
    }
    // A form that was not given a stream must report failure.
    CSLForm none;
    EXPECT_FALSE(none.ParseDict());
}

TEST(PdfForm, FormDrawnTwiceRunsOncePerPlacement)
{
    // Each placement sits in its own q and Q, so the second cm starts from the identity again and
    // the form lands at 100, not at 110.
    FormRun run("q 1 0 0 1 10 10 cm /Fm0 Do Q q 1 0 0 1 100 10 cm /Fm0 Do Q", "/XObject << /Fm0 5 0 R >>",
                {{5, Form("/BBox [0 0 20 20]", "0 0 20 20 re f")}});
    ASSERT_TRUE(run.ran);
    std::vector<CSLDisplayItem> forms;
    for (const CSLDisplayItem& item : run.sink.items)
        if (item.object->GetKind() == GRAPHIC_FORM)
            forms.push_back(item);
    ASSERT_EQ(forms.size(), 2u);
    // With one object for both placements, what tells them apart is the state kept in each item.
    EXPECT_EQ(forms[0].object, forms[1].object) << "one form object per name";
    const auto calls = run.Draw();
    const std::vector<std::string> fills = [&] {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("fill", 0) == 0)
                out.push_back(c);
        return out;
    }();
    // One fill per placement, and the two differ because the same rectangle went through different
    // matrices.
    ASSERT_EQ(fills.size(), 2u);
    EXPECT_NE(fills[0], fills[1]);
    // Drawn again: the content of each placement is kept, not run again.
    auto* form = static_cast<CSLForm*>(forms[0].object);
    // Content is looked up by calling state, so the two states must give two separate results from
    // the one form.
    const auto* first = form->GetContent(forms[0].state);
    const auto* second = form->GetContent(forms[1].state);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    // Running again for a state that already has content succeeds and leaves the kept content in
    // place, which the unchanged pointer below shows.
    EXPECT_TRUE(form->RunContent(forms[0].state, RUN_DISPLAY, false));
    EXPECT_EQ(form->GetContent(forms[0].state), first);
    EXPECT_EQ(run.Draw(), calls);
}

TEST(PdfForm, FormsThatDrawThemselvesEnd)
{
    struct Case {
        const char* name;
        std::string content;
    };
    // Form 5 paints its rectangle before any Do, so one fill is right when every call back into it
    // is refused. In the last row it calls form 6 twice, and form 6 asks for form 5 while that is
    // still running, so nothing more is painted.
    const std::vector<Case> cases = {
        {"directly", "0 0 5 5 re f /Fm0 Do"},
        {"twice at each level", "0 0 5 5 re f /Fm0 Do /Fm0 Do"},
        {"through a second form", "0 0 5 5 re f /Fm1 Do /Fm1 Do"},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        FormRun run("/Fm0 Do", "/XObject << /Fm0 5 0 R >>",
                    {{5, Form("/BBox [0 0 50 50] /Resources << /XObject << /Fm0 5 0 R /Fm1 6 0 R >> >>", c.content)},
                     {6, Form("/BBox [0 0 50 50] /Resources << /XObject << /Fm0 5 0 R >> >>", "/Fm0 Do /Fm0 Do")}});
        ASSERT_TRUE(run.ran) << c.name;
        const auto calls = run.Draw();
        EXPECT_EQ(run.Count(calls, "fill"), 1u) << c.name;
        // Guards against a run that ends but grows with depth: two calls at each level would
        // already make 1024 runs ten levels down.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20)) << c.name;
    }
}

TEST(PdfForm, FormsThatFanOutStopAtTheRunLimit)
{
    // Twenty forms, each drawing the next twice: about a million runs
    // without the limit of runs per outermost form run.
    std::vector<std::pair<int, std::string>> objects;
    // Object 5 + i names object 6 + i as Next, and only the last one, object 24, paints. Its own
    // Next points to an object that is not in the file, which does no harm because its content has
    // no Do. Without a limit it would be reached 2^19 = 524288 times.
    for (int i = 0; i < 20; ++i)
        objects.push_back({5 + i, Form("/BBox [0 0 50 50] /Resources << /XObject << /Next " + std::to_string(6 + i) +
                                           " 0 R >> >>",
                                       i == 19 ? "0 0 5 5 re f" : "/Next Do /Next Do")});
    const auto start = std::chrono::steady_clock::now();
    FormRun run("/Next Do", "/XObject << /Next 5 0 R >>", objects);
    ASSERT_TRUE(run.ran);
    const auto calls = run.Draw();
    const size_t fills = run.Count(calls, "fill");
    // Only the deepest form fills, so a single fill proves that the limit still lets a chain of
    // twenty forms reach its end.
    EXPECT_GT(fills, 0u);
    // Each fill costs at least one run, so the run limit bounds the fills as well.
    EXPECT_LE(fills, static_cast<size_t>(CSLForm::kMaxRunsPerDraw));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60));
}

TEST(PdfForm, TransparencyLayerWhenTheStateAsksForOne)
{
    struct Case {
        const char* name;
        std::string before;
        bool layered;
    };
    // Only what affects the form as a whole asks for a layer: fill alpha, a blend mode other than
    // Normal, or a mask in force. Stroke alpha alone does not, and /None takes back the request
    // that /M made.
    const std::vector<Case> cases = {
        {"opaque", "", false},
        {"fill alpha", "/A gs", true},
        {"stroke alpha only", "/S gs", false},
        {"blend mode", "/B gs", true},
        {"blend mode Normal", "/N gs", false},
        {"soft mask", "/M gs", true},
        {"soft mask ended", "/M gs /None gs", false},
    };
    const std::string resources =
        "/XObject << /Fm0 5 0 R >> /ExtGState << /A << /ca 0.5 >> /S << /CA 0.5 >> /B << /BM /Multiply >> "
        "/N << /BM /Normal >> /M << /SMask << /S /Luminosity /G 6 0 R >> >> /None << /SMask /None >> >>";
    for (const Case& c : cases) {
        FormRun run(c.before + " /Fm0 Do", resources,
                    {{5, Form("/BBox [0 0 20 20]", "0 0 20 20 re f")},
                     {6, Form("/BBox [0 0 200 100] /Group << /S /Transparency /CS /DeviceRGB >>",
                              "1 g 0 0 50 50 re f")}});
        ASSERT_TRUE(run.ran) << c.name;
        // The last item is the form of Fm0; a soft mask's form comes before.
        ASSERT_FALSE(run.sink.items.empty()) << c.name;
        const CSLDisplayItem& item = run.sink.items.back();
        ASSERT_EQ(item.object->GetKind(), GRAPHIC_FORM) << c.name;
        CRecordingDevice device;
        const double flip[6] = {1, 0, 0, -1, 0, 0};
        // Draws this item alone, so a layer opened for the mask's own item cannot enter the count.
        DrawDisplayItems({item}, &device, &device, flip, nullptr, nullptr, false, false);
        EXPECT_EQ(std::count(device.calls.begin(), device.calls.end(), "begin_layer"), c.layered ? 1 : 0) << c.name;
        // A form drawn with the mask flag set takes its fill alpha directly.
        if (c.name == std::string("fill alpha")) {
            // Same item and state as above, where fill alpha opened a layer. Only the flag before
            // the last differs, and no layer may appear in either of two drawings.
            CRecordingDevice direct;
            auto* form = static_cast<CSLForm*>(item.object);
            form->Draw(&direct, &direct, flip, nullptr, nullptr, item.state, true, false);
            form->Draw(&direct, &direct, flip, nullptr, nullptr, item.state, true, false);
            EXPECT_EQ(std::count(direct.calls.begin(), direct.calls.end(), "begin_layer"), 0);
        }
    }
}

TEST(PdfExtGState, ParametersTheStateTakesAndThoseItLeaves)
{
    struct Case {
        const char* name;
        std::string entries;
        double fillAlpha, strokeAlpha;
        // The number the state stores for the mode: 2 for Multiply, 3 for Screen. 0 means that no
        // mode was set, since Normal has a number of its own.
        int32_t blendMode;
        int alphaIsShape, knockout;
    };
    // Alphas of 1 and zeros elsewhere are the values of an untouched state, so a row shows them
    // wherever its entry is not taken. From an array of modes the first name is used here: /Screen
    // gives 3.
    const std::vector<Case> cases = {
        {"alphas", "/ca 0.5 /CA 0.25", 0.5, 0.25, 0, 0, 0},
        {"blend mode", "/BM /Multiply", 1, 1, 2, 0, 0},
        {"blend mode array", "/BM [/Screen /Normal]", 1, 1, 3, 0, 0},
        {"flags", "/AIS true /TK true", 1, 1, 0, 1, 1},
        {"line width and dash are not read", "/LW 5 /D [[2 1] 0] /LC 1 /LJ 2 /ML 3", 1, 1, 0, 0, 0},
        {"alpha not a number", "/ca /Half", 1, 1, 0, 0, 0},
    };
    for (const Case& c : cases) {
        FormRun run("/GS0 gs", "/ExtGState << /GS0 << " + c.entries + " >> >>");
        ASSERT_TRUE(run.ran) << c.name;
        // The state belongs to the interpreter inside run, so the pointer is good only while run
        // lives.
        const CSLState* state = run.interpreter.GetState();
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->fillAlpha, c.fillAlpha) << c.name;
        EXPECT_EQ(state->strokeAlpha, c.strokeAlpha) << c.name;
        EXPECT_EQ(state->blendMode, c.blendMode) << c.name;
        EXPECT_EQ(state->alphaIsShape, c.alphaIsShape) << c.name;
        EXPECT_EQ(state->textKnockout, c.knockout) << c.name;
        // For the row with /LW 5, /D and /LC 1 these would be 5, 2 and 1 if gs read them.
        EXPECT_EQ(state->lineWidth, 1.0) << c.name;
        EXPECT_EQ(state->dashCount, 0) << c.name;
        EXPECT_EQ(state->lineCap, 0) << c.name;
    }
}

TEST(PdfExtGState, SoftMaskNoneEndsTheMaskInForce)
{
    const std::string resources = "/ExtGState << /M << /SMask << /S /Luminosity /G 5 0 R >> >> "
                                  "/None << /SMask /None >> /Other << /ca 1 >> >>";
    const std::vector<std::pair<int, std::string>> objects = {
        {5, Form("/BBox [0 0 10 10] /Group << /S /Transparency >>", "1 g 0 0 10 10 re f")}};
    struct Case {
        const char* content;
        bool masked;
    };
    // A gs whose dictionary has no SMask leaves the mask alone. It ends through /None, or through
    // a Q that brings back the state saved before it was set.
    for (const Case& c : std::vector<Case>{{"/M gs", true},
                                           {"/M gs /Other gs", true},
                                           {"/M gs /None gs", false},
                                           {"q /M gs Q", false}}) {
        FormRun run(c.content, resources, objects);
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.interpreter.GetState()->softMaskGroup != nullptr, c.masked) << c.content;
    }
    // The mask's group is an item of its own, drawn into a layer it keeps.
    FormRun run("/M gs", resources, objects);
    // Fatal, since the next line indexes the list. The gs operator alone added this item, as the
    // content has no Do.
    ASSERT_EQ(run.sink.items.size(), 1u);
    auto* mask = static_cast<CSLForm*>(run.sink.items[0].object);
    EXPECT_TRUE(mask->IsSoftMaskGroup());
}

TEST(PdfShadingOperator, ShPaintsTheNamedShadingAndIgnoresOthers)
{
    // Sh0 runs from gray 0.5 to gray 0.5, a valid axial shading of one tone. Bad has a mesh type
    // but is a plain dictionary without mesh data.
    const std::string resources =
        "/Shading << /Sh0 << /ShadingType 2 /ColorSpace /DeviceGray /Coords [0 0 100 0] /Function << /FunctionType 2 "
        "/Domain [0 1] /C0 [0.5] /C1 [0.5] /N 1 >> >> /Bad << /ShadingType 6 /ColorSpace /DeviceGray >> >>";
    struct Case {
        const char* content;
        size_t items;
    };
    // A bad or missing name adds no item and does not fail the run, and naming the same shading
    // twice gives two items.
    for (const Case& c : std::vector<Case>{{"/Sh0 sh", 1}, {"/Bad sh", 0}, {"/Missing sh", 0}, {"/Sh0 sh /Sh0 sh", 2}}) {
        FormRun run(c.content, resources);
        ASSERT_TRUE(run.ran);
        EXPECT_EQ(run.sink.items.size(), c.items) << c.content;
        for (const CSLDisplayItem& item : run.sink.items)
            EXPECT_EQ(item.object->GetKind(), GRAPHIC_SHADING);
    }
}

}  // namespace
