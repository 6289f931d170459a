// What the workflow layer accepts of a template's geometry before it
// converts: the page, the margins, the body font size and the indent, each refused with
// the field that is out of range.
#include <cmath>
#include <limits>

#include "JobChecks.h"
#include "RunnerTestSupport.h"
#include "template/RunnerTemplate.h"
#include "workflow/ConvertJob.h"

namespace {

// One row of the table: the edit made to a fresh template, and the text the refusal's subject must
// begin with.
struct GeometryCase
{
    const char* label;
    // A plain function pointer, so the lambdas in the table can capture nothing.
    void (*change)(jobdeck::CParaTPLX& tpl);
    const char16_t* field;  // the refused field, or null when accepted
};

const GeometryCase kGeometry[] = {
    {"Defaults", [](jobdeck::CParaTPLX&) {}, nullptr},
    {"NarrowingMargins", [](jobdeck::CParaTPLX& t) { t.PageMarginLeft = t.PageMarginRight = -50.0f; }, nullptr},
    {"WideningMargins", [](jobdeck::CParaTPLX& t) { t.PageMarginTop = 558.0f; }, nullptr},
    {"MarginAtTheEditorsBound", [](jobdeck::CParaTPLX& t) { t.PageMarginTop = 558.7f; }, u"PageMarginTop="},
    {"MarginsLeavingNoPage", [](jobdeck::CParaTPLX& t) { t.PageMarginLeft = -180.0f; },
     u"PageMarginLeft+PageMarginRight="},
    {"MarginsLeavingNoHeight", [](jobdeck::CParaTPLX& t) { t.PageMarginBottom = -260.0f; },
     u"PageMarginTop+PageMarginBottom="},
    {"NotANumber", [](jobdeck::CParaTPLX& t) { t.PageMarginRight = std::nanf(""); }, u"PageMarginRight="},
    {"ZeroWidth", [](jobdeck::CParaTPLX& t) { t.PageSizeWidth = 0.0f; }, u"PageSizeWidth=0"},
    {"NegativeHeight", [](jobdeck::CParaTPLX& t) { t.PageSizeHeight = -297.0f; }, u"PageSizeHeight=-297"},
    {"HugePage", [](jobdeck::CParaTPLX& t) { t.PageSizeHeight = 1e30f; }, u"PageSizeHeight=1e+30"},
    {"InfinitePage", [](jobdeck::CParaTPLX& t) { t.PageSizeWidth = std::numeric_limits<float>::infinity(); },
     u"PageSizeWidth=inf"},
    {"DefaultFontSize", [](jobdeck::CParaTPLX& t) { t.CustomFontSize = 0.0f; }, nullptr},
    {"TinyFont", [](jobdeck::CParaTPLX& t) { t.CustomFontSize = 1e-30f; }, u"FONTSIZE=1e-30"},
    {"NegativeFont", [](jobdeck::CParaTPLX& t) { t.CustomFontSize = -12.0f; }, u"FONTSIZE=-12"},
    {"HugeFont", [](jobdeck::CParaTPLX& t) { t.CustomFontSize = 5000.0f; }, u"FONTSIZE=5000"},
    {"IndentAtItsBound", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = 1000.0f; }, nullptr},
    {"HangingIndentAtItsBound", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = -1000.0f; }, nullptr},
    {"IndentPastItsBound", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = 1000.5f; }, u"IndentCharSize=1000.5"},
    {"HugeIndent", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = 1e30f; }, u"IndentCharSize=1e+30"},
    {"HugeHangingIndent", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = -1e30f; }, u"IndentCharSize=-1e+30"},
    {"LargestRealIndent", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = std::numeric_limits<float>::max(); },
     u"IndentCharSize=3.40282e+38"},
    {"IndentNotANumber", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = std::nanf(""); }, u"IndentCharSize=nan"},
    {"InfiniteIndent", [](jobdeck::CParaTPLX& t) { t.IndentCharSize = -std::numeric_limits<float>::infinity(); },
     u"IndentCharSize=-inf"},
};

// Empty because TEST_P needs only a fixture type that carries the parameter.
class TemplateGeometry : public ::testing::TestWithParam<GeometryCase>
{
};

TEST_P(TemplateGeometry, IsAcceptedOrRefusedByItsField)
{
    // Built anew for each case, so no edit carries over into the next row.
    jobrunner::CParaTPLX tpl(u"/app/");
    tpl.FilePath = u"/t/a.tplx";
    GetParam().change(tpl);
    const std::optional<workflow::Refusal> refusal = workflow::CheckTemplate(tpl);
    if (GetParam().field == nullptr) {
        // The streamed text is evaluated only when the expectation fails, that is when a refusal
        // exists, so the empty optional is not dereferenced here.
        EXPECT_FALSE(refusal) << U8(refusal->subject);
        return;
    }
    // ASSERT rather than EXPECT: the lines below dereference the optional and must not run without
    // a refusal.
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->result, kWorkflowBadTemplate);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test;
    // whatever follows the field and its value is left open.
    EXPECT_EQ(refusal->subject.rfind(GetParam().field, 0), 0u) << U8(refusal->subject);
    EXPECT_NE(refusal->subject.find(u"(/t/a.tplx)"), std::u16string::npos) << U8(refusal->subject);
}

// The label becomes part of the test's name, so labels must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Fields, TemplateGeometry, ::testing::ValuesIn(kGeometry),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(TemplateProblems, ATemplateThatCouldNotBeReadIsRefusedByName)
{
    jobrunner::CParaTPLX tpl(u"/app/");
    // The loader's outcome is not looked at here: the failed load has to show in the template
    // itself, for CheckTemplate to refuse it.
    jobrunner::LoadTemplateByName(tpl, u"NoSuchTemplate", u"/app/");
    const std::optional<workflow::Refusal> refusal = workflow::CheckTemplate(tpl);
    ASSERT_TRUE(refusal);
    EXPECT_EQ(refusal->text, workflow::Text::TemplateUnusable);
    EXPECT_EQ(refusal->subject.rfind(u"NoSuchTemplate (", 0), 0u) << U8(refusal->subject);
}

}  // namespace
