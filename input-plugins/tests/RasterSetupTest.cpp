// RasterInput's setup dialog without its window: the check box's start from
// the method field, OK and Cancel, and the export of the plug-in.
#include <gtest/gtest.h>

#include <string>

#include "PlugInTestSupport.h"
#include "RasterSetup.h"

namespace {

TEST(RasterSetup, CheckBoxStartsFromTheMethodAndOnlyOkWritesIt)
{
    struct Case {
        int32_t method;
        bool confirmed;
        bool tickedAtEnd;
        bool startsTicked;
        int32_t after;
    };
    // Any method but 0 starts ticked, including 7 and -1. OK reduces the field to 1 or 0, whereas
    // Cancel leaves even the odd value 7 as it was.
    for (Case c : {Case{0, true, true, false, 1}, Case{1, true, false, true, 0}, Case{7, true, true, true, 1},
                   Case{-1, true, false, true, 0}, Case{0, false, true, false, 0}, Case{7, false, false, true, 7}}) {
        RasterInputParameters parameters{};
        // A value the dialog has no business with; it must come back unchanged in each case.
        parameters.paperWidthMM = 210;
        parameters.method = c.method;
        bool seen = false;
        ipn::RunSetup(&parameters, [&](const ipn::RasterSetupTexts& texts, bool& ticked) {
            EXPECT_STREQ(texts.newMethod, "使用新的JPG解释方法");
            // The initial tick is recorded before it is overwritten, because the same reference
            // carries the dialog's answer back.
            seen = ticked;
            ticked = c.tickedAtEnd;
            return c.confirmed;
        });
        EXPECT_EQ(seen, c.startsTicked) << c.method;
        EXPECT_EQ(parameters.method, c.after) << c.method << " " << c.confirmed;
        EXPECT_EQ(parameters.paperWidthMM, 210.0f);
    }
    // No buffer: nobody is asked.
    bool asked = false;
    // The assignment is also the returned value, so a call would both be noticed and count as OK.
    ipn::RunSetup(nullptr, [&](const ipn::RasterSetupTexts&, bool&) { return asked = true; });
    EXPECT_FALSE(asked);
    const ipn::RasterSetupTexts& texts = ipn::SetupDialogTexts();
    EXPECT_STREQ(texts.caption, "JPG文件打印设置");
    EXPECT_STREQ(texts.ok, "确定(&O)");
    EXPECT_STREQ(texts.cancel, "取消(&C)");
}

// RasterInput exports the dialog; EioInput and RichInput do not.
TEST(RasterSetup, OnlyRasterInputExportsTheDialog)
{
    for (const char* plugin : {"RasterInput.ipn", "EioInput.ipn", "RichInput.ipn"}) {
        // The third column of nm's listing is the symbol name, which leaves one name on each line.
        const std::string symbols =
            ipntest::RunCommand("nm -D --defined-only " + ipntest::Quoted(ipntest::BinPath(plugin)) + " | awk '{print $3}'");
        // The line break in the search text pins the end of the name, so a longer symbol that
        // merely begins this way does not match.
        EXPECT_EQ(symbols.find("SetupInputPlugIn\n") != std::string::npos, std::string(plugin) == "RasterInput.ipn")
            << plugin;
        // The estimator entry point is the reverse case: RichInput alone must export it.
        EXPECT_EQ(symbols.find("SetEstimate\n") != std::string::npos, std::string(plugin) == "RichInput.ipn") << plugin;
    }
}

}  // namespace
