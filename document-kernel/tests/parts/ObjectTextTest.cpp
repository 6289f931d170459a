// The plain text of a composite object on a page (text units placed by fixed
// character distances, one unit a point): its units' texts in order; other
// objects have none; requests naming no page or object give codes.
#include <gtest/gtest.h>

#include <string>

#include "BookMaker.h"
#include "parts/DocumentObject.h"
#include "reflow/PageContext.h"
#include "reflow/ReflowItems.h"

namespace {

// Object 61 draws composite 70, object 62 text 23 and object 63 path 3, so one page offers a
// composite and two plain kinds that must give an empty text.
const char kPage[] =
    R"(<Page><PageRes>Res.xml</PageRes><Content><Layer><PageBlock ID="50">)"
    R"(<PageObject ID="61" BaseRef="70"/><PageObject ID="62" BaseRef="23"/><PageObject ID="63" BaseRef="3"/>)"
    R"(</PageBlock></Layer></Content></Page>)";

// Composite 70 holds text 21, path 3 and text 22 in that order, so the path between the texts must
// be passed over. Text 23 is drawn by page object 62 alone and must stay out of the composite's
// text.
const char kResources[] =
    R"(<Res BaseLoc="Res"><Paths><Path ID="3" Fill="true" Stroke="false"><AbbreviatedData>R 10 10 30 20</AbbreviatedData></Path></Paths>)"
    R"(<Texts><Text ID="21" Font="1" Size="10"><TextCode x="10" y="20" CharDistance="6">Hello</TextCode></Text>)"
    R"(<Text ID="22" Font="1" Size="10"><TextCode x="10" y="60" CharDistance="6">world</TextCode></Text>)"
    R"(<Text ID="23" Font="1" Size="10"><TextCode x="10" y="100" CharDistance="6">outside</TextCode></Text></Texts>)"
    R"(<CompositeGraphicUnits><CompositeGraphicUnit ID="70" Width="150" Height="150"><Content><Layer>)"
    R"(<PageBlock ID="71"><PageObject ID="72" BaseRef="21"/><PageObject ID="73" BaseRef="3"/>)"
    R"(<PageObject ID="74" BaseRef="22"/></PageBlock></Layer></Content></CompositeGraphicUnit>)"
    R"(</CompositeGraphicUnits></Res>)";

class ObjectTextTest : public OnePageBookTest {};

TEST_F(ObjectTextTest, CompositeObjectsGiveTheTextOfTheirUnits)
{
    OpenTextPage(kPage, kResources);
    ASSERT_NE(m_page, nullptr);
    auto* document = static_cast<CQuirDocument*>(m_document);
    CQuirPageContext context(document);
    const int32_t pageId = document->GetPageID(1);
    // The old content shows whether the call replaces the text or adds to it.
    CWideString text(u"stale");
    ASSERT_EQ(GetObjectText(&context, pageId, 61, text), 0);
    const std::u16string found(text.GetText());
    // Only presence and order are checked; what stands between the two units' texts is left open.
    const size_t hello = found.find(u"Hello"), world = found.find(u"world");
    ASSERT_NE(hello, std::u16string::npos) << platform::Utf16ToUtf8(found).value_or("");
    ASSERT_NE(world, std::u16string::npos);
    EXPECT_LT(hello, world);
    EXPECT_EQ(found.find(u"outside"), std::u16string::npos);

    // Result 0 with an empty text means the object exists but has no text to give; 1 means the
    // page or object was not found, and 5 that the context is null.
    const struct {
        const char* what;
        CQuirPageContext* context;
        int32_t page, object, result;
    } cases[] = {
        {"a text unit's object", &context, pageId, 62, 0},
        {"a path's object", &context, pageId, 63, 0},
        {"an ID no object has", &context, pageId, 99, 1},
        {"an ID no page has", &context, pageId + 1000, 61, 1},
        {"no context", nullptr, pageId, 61, 5},
    };
    for (const auto& c : cases) {
        // Refilled in each round, so an empty text afterwards proves that the call cleared it, on
        // the failing codes too.
        text = CWideString(u"stale");
        EXPECT_EQ(GetObjectText(c.context, c.page, c.object, text), c.result) << c.what;
        EXPECT_TRUE(text.IsEmpty()) << c.what;
    }
}

}  // namespace
