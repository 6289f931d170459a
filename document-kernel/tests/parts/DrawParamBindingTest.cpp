// DrawParams of a read resource part find the DrawParam they are relative to.
#include <gtest/gtest.h>

#include "BookMaker.h"
#include "model/QuirGraphics.h"
#include "parts/Page.h"
#include "parts/Resources.h"
#include "zem/QuirIds.h"

namespace {

const char kPage[] = R"(<Page><PageRes>Res.xml</PageRes><Content><Layer/></Content></Page>)";

// Four cases of Relative: 5 points forward to 6, which is declared after it, so the target is not
// yet read when 5 is; 6 has none, 7 names itself and 8 names an ID that is absent.
const char kResources[] =
    R"(<Res BaseLoc="Res"><DrawParams><DrawParam ID="5" Relative="6"><Width>2</Width></DrawParam>)"
    R"(<DrawParam ID="6"><FillColor Value="[R 255 0 0]"/></DrawParam><DrawParam ID="7" Relative="7"/>)"
    R"(<DrawParam ID="8" Relative="99"/></DrawParams></Res>)";

class DrawParamBindingTest : public OnePageBookTest {};

TEST_F(DrawParamBindingTest, RelativeDrawParamsResolveAlongTheChain)
{
    OpenPage(OnePageDocument("0.35277777777777775", "0 0 200 200"), kPage, kResources);
    ASSERT_NE(m_page, nullptr);
    auto* page = static_cast<CQuirPage*>(m_page);
    ASSERT_EQ(page->EnsureLoaded(2), 0);
    // A missing resource and one of another type both give null here.
    auto param = [&](int32_t id) {
        return dynamic_cast<CQuirDrawParam*>(LookupResource(page->GetResourceContainer(), QUIR_RES_DRAW_PARAM, id));
    };
    ASSERT_NE(param(5), nullptr);
    EXPECT_EQ(param(5)->RelativeObject, param(6));
    EXPECT_EQ(param(6)->RelativeObject, nullptr);
    EXPECT_EQ(param(7)->RelativeObject, nullptr);  // itself
    EXPECT_EQ(param(8)->RelativeObject, nullptr);  // no such DrawParam
    int32_t a = 0, r = 0, g = 0, b = 0;
    // The values arrive as alpha, red, green, blue; FillColor states no alpha in the part, and it
    // reads as the opaque 255.
    param(6)->GetFillColor(a, r, g, b);
    EXPECT_EQ((std::vector<int32_t>{a, r, g, b}), (std::vector<int32_t>{255, 255, 0, 0}));
}

}  // namespace
