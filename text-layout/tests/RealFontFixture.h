#pragma once
// The fixture of the real-font layout tests: fonts-wqy-zenhei for wide
// characters and DejaVu Sans for the others, measured by the unkerned engine;
// the library started with the built resources. Skips without the fonts.
#include <gtest/gtest.h>

#include <string>

#include "LayoutTestSupport.h"
#include "UnkernedEngine.h"
#include "text/CharClass.h"

namespace ostral::test {

class RealFontTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        wide_ = Wide(FontFile("WenQuanYi Zen Hei"));
        other_ = Wide(FontFile("DejaVu Sans"));
    }
    void SetUp() override {
        ASSERT_TRUE(OP_Initialize(BinFolder().c_str()));
        if (wide_.empty() || other_.empty() || Narrow(wide_).find("wqy") == std::string::npos)
            GTEST_SKIP() << "fonts-wqy-zenhei and fonts-dejavu-core are needed";
        engine_.Init();
    }
    void TearDown() override {
        engine_.Done();
        OP_Destroy();
    }

    // Calls add(text of the run, font file) for each run of wide or other
    // characters; a line feed ends a run.
    template <class Add>
    static void ForEachFontRun(const std::u16string& text, Add add) {
        size_t start = 0;
        while (start < text.size()) {
            const bool wide = IsWideChar(text[start]);
            size_t end = start + 1;
            while (end < text.size() && IsWideChar(text[end]) == wide && text[end - 1] != u'\n')
                ++end;
            add(text.substr(start, end - start), wide ? wide_.c_str() : other_.c_str());
            start = end;
        }
    }

    inline static std::u16string wide_, other_;
    UnkernedEngine engine_;
};

} // namespace ostral::test
