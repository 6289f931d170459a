/*
 * Checks how layers, page blocks and page objects are built up, written as XML and kept alive. A
 * layer list holds layers, a layer holds its page blocks, and a block refers to page objects,
 * which belong to the document and are counted by reference. The LayerTest fixture gives each test
 * a document and a list bound to its key; Write puts the list inside a Content element and hands
 * back the text and the result code. The last test saves a real book and flushes a page midway.
 */
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "kernel/FamilyHooks.h"
#include "objects/DrawParamObject.h"
#include "objects/GraphicRef.h"
#include "objects/LayerObjects.h"
#include "objects/PathObject.h"

namespace {

// A layer list of the test's document.
class LayerTest : public DocumentTest
{
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // A fatal failure in the base SetUp returns only from that function, so it is tested here
        // before m_doc is used.
        if (HasFatalFailure())
            return;
        m_key = m_doc->GetObjectFactory() != nullptr ? DocumentKey() : nullptr;
        m_list.reset(new CQOBLayerList(m_key));
    }

    // Like a page, the list goes before the document that owns its page objects.
    void TearDown() override
    {
        m_list.reset();
        DocumentTest::TearDown();
    }

    // Reads the key off a throwaway path, since objects made by the document carry its key. The
    // result is null if no path could be made, and a layer with a null key makes no blocks.
    QOBDocumentKey DocumentKey()
    {
        auto* probe = Make<CQOBPath>(QOB_KIND_PATH);
        return probe != nullptr ? probe->GetDocumentKey() : nullptr;
    }

    std::string Write(int32_t subset, int32_t version, int32_t* code)
    {
        return WriteInElement(u"Content", [&](IXmlWriter* w) { return WriteLayerList(w, m_list.get(), subset, version); },
                              code);
    }

    // A page object placing a new path.
    CQOBGraphicRef* PlacedPath()
    {
        auto* path = Make<CQOBPath>(QOB_KIND_PATH);
        path->AddStart(0, 0);
        path->AddLine(1, 1);
        auto* ref = Make<CQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
        ref->SetGraphicUnit(path);
        return ref;
    }

    QOBDocumentKey m_key = nullptr;
    std::unique_ptr<CQOBLayerList> m_list;
};

TEST_F(LayerTest, EmptyListWritesNothing)
{
    int32_t code = -1;
    EXPECT_EQ(Write(QOB_SUBSET_M, QOB_VERSION_11, &code), "<Content/>");
    EXPECT_EQ(code, 0);
}

TEST_F(LayerTest, ForegroundLayerWithOneBlockAndOnePageObject)
{
    IQOBLayer* layer = m_list->AddLayer();
    layer->SetType(QOB_LAYER_FOREGROUND);
    IQOBPageBlock* block = layer->AddPageBlock();
    ASSERT_NE(block, nullptr);
    block->SetBoundary(QOBRect{0, 0, 100, 50});
    block->SetFlag(QOB_BLOCK_REFLOW_AS_BLOCK);
    CQOBGraphicRef* ref = PlacedPath();
    EXPECT_FALSE(block->AddPageObject(nullptr));
    EXPECT_TRUE(block->AddPageObject(ref));
    // IDs are handed out at run time, so the expected text is built from them. BaseRef names the
    // path, while the PageObject ID is that of the reference itself.
    int32_t blockId = static_cast<CQOBPageBlock*>(block)->GetID();
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml, "<Content><Layer Type=\"Foreground\"><PageBlock ID=\"" + std::to_string(blockId) +
                       "\" Boundary=\"0 0 100 50\" Flag=\"ReflowAsBlock\"><PageObject ID=\"" +
                       std::to_string(ref->GetID()) + "\" BaseRef=\"" + std::to_string(ref->GetUnit()->GetID()) +
                       "\"/></PageBlock></Layer></Content>");
}

struct LayerCase {
    const char* what;
    int32_t type;
    int32_t layout;
    int32_t subset;
    int32_t code;
    const char* typeWord;
    const char* layoutWord;
};

TEST_F(LayerTest, TypeAndLayoutBySubset)
{
    // Subset A leaves Layout out and so accepts the value 7 that M refuses with 4331, but type 5
    // fails with 4330 even there. Form is dropped without an error in M and written in Full.
    // Layout 2 and the body type write no attribute in these rows.
    const LayerCase cases[] = {
        {"form in M", QOB_LAYER_FORM, 2, QOB_SUBSET_M, 0, "<none>", "<none>"},
        {"form in Full", QOB_LAYER_FORM, 2, QOB_SUBSET_FULL, 0, "Form", "<none>"},
        {"background", QOB_LAYER_BACKGROUND, 0, QOB_SUBSET_M, 0, "Background", "CanvasLayout"},
        {"annotation", QOB_LAYER_ANNOTATION, 3, QOB_SUBSET_FULL, 0, "Annotation", "WrapLayout"},
        {"layout 7 in A", QOB_LAYER_BODY, 7, QOB_SUBSET_A, 0, "<none>", "<none>"},
        {"layout 7 in M", QOB_LAYER_BODY, 7, QOB_SUBSET_M, 4331, "<none>", "<none>"},
        {"layout 1 in A", QOB_LAYER_BODY, 1, QOB_SUBSET_A, 0, "<none>", "<none>"},
        {"type 5", 5, 2, QOB_SUBSET_A, 4330, "<none>", "<none>"},
    };
    for (const LayerCase& c : cases) {
        CQOBLayer layer(m_key);
        layer.SetType(c.type);
        layer.SetLayOut(c.layout);
        int32_t code = -1;
        std::string xml = WriteInElement(
            u"Layer", [&](IXmlWriter* w) { return layer.WriteLayerElement(w, c.subset, QOB_VERSION_12); }, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(AttributeOf(xml, "Layer", "Type"), c.typeWord) << c.what;
        EXPECT_EQ(AttributeOf(xml, "Layer", "Layout"), c.layoutWord) << c.what;
    }
}

TEST_F(LayerTest, LayerNamesItsDrawParamById)
{
    auto* drawParam = Make<CQOBDrawParam>(QOB_KIND_DRAW_PARAM);
    IQOBLayer* layer = m_list->AddLayer();
    layer->SetDrawParam(drawParam);
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_A, QOB_VERSION_10, &code);
    EXPECT_EQ(AttributeOf(xml, "Layer", "DrawParam"), std::to_string(drawParam->GetID()));
}

struct BlockCase {
    const char* what;
    int32_t flag;
    int32_t layout;
    const char16_t* anchor;
    int32_t subset;
    int32_t version;
    int32_t code;
    const char* boundary;
};

TEST_F(LayerTest, PageBlockAttributes)
{
    // An all-zero boundary is written in 1.0 and left out in 1.1. Subset A lets flag 3, layout 9
    // and an anchor pass in 1.0, while M fails with 4321 for the flag and 4320 for the layout. In
    // Full an anchor gives 4322 in 1.0, after the Boundary attribute has already been written.
    const BlockCase cases[] = {
        {"zero boundary in 1.0", 0, 2, nullptr, QOB_SUBSET_M, QOB_VERSION_10, 0, "0 0 0 0"},
        {"zero boundary in 1.1", 0, 2, nullptr, QOB_SUBSET_M, QOB_VERSION_11, 0, "<none>"},
        {"flag 3 in A", 3, 9, u"x", QOB_SUBSET_A, QOB_VERSION_10, 0, "0 0 0 0"},
        {"flag 3 in M", 3, 2, nullptr, QOB_SUBSET_M, QOB_VERSION_11, 4321, "<none>"},
        {"layout 9 in M", 2, 9, nullptr, QOB_SUBSET_M, QOB_VERSION_11, 4320, "<none>"},
        {"anchor in 1.0", 0, 2, u"x", QOB_SUBSET_FULL, QOB_VERSION_10, 4322, "0 0 0 0"},
        {"anchor in 1.1", 2, 1, u"x", QOB_SUBSET_FULL, QOB_VERSION_11, 0, "<none>"},
    };
    for (const BlockCase& c : cases) {
        CQOBPageBlock block(m_key, 30);
        block.SetFlag(c.flag);
        block.SetLayerOut(c.layout);
        block.SetAnchorName(c.anchor);
        int32_t code = -1;
        std::string xml = WriteInElement(
            u"PageBlock", [&](IXmlWriter* w) { return WritePageBlockElement(w, &block, c.subset, c.version); }, &code);
        EXPECT_EQ(code, c.code) << c.what;
        EXPECT_EQ(AttributeOf(xml, "PageBlock", "Boundary"), c.boundary) << c.what;
        // Only the 1.1 anchor row gets inside: flag 2 comes out as NotReflow and layout 1 as
        // HorizonLayout, in this attribute order.
        if (c.code == 0 && c.subset != QOB_SUBSET_A && c.anchor != nullptr) {
            EXPECT_NE(xml.find("Flag=\"NotReflow\" Layout=\"HorizonLayout\" AnchorName=\"x\""), std::string::npos)
                << xml;
        }
    }
    CQOBPageBlock unnumbered(m_key, 0);
    int32_t code = -1;
    WriteInElement(u"PageBlock", [&](IXmlWriter* w) { return WritePageBlockElement(w, &unnumbered, 16, 258); }, &code);
    EXPECT_EQ(code, 1);
}

TEST_F(LayerTest, InsertPlacesBlocksAndObjectsByIndex)
{
    IQOBLayer* layer = m_list->AddLayer();
    IQOBPageBlock* a = layer->AddPageBlock();
    IQOBPageBlock* b = layer->AddPageBlock();
    IQOBPageBlock* first = layer->InsertPageBlock(0);
    // An index past the end appends: the layer has three blocks by now, so 5 puts this one fourth.
    IQOBPageBlock* last = layer->InsertPageBlock(5);
    const auto& blocks = static_cast<CQOBLayer*>(layer)->GetBlocks();
    ASSERT_EQ(blocks.size(), 4u);
    EXPECT_EQ(blocks[0].get(), first);
    EXPECT_EQ(blocks[1].get(), a);
    EXPECT_EQ(blocks[2].get(), b);
    EXPECT_EQ(blocks[3].get(), last);
    // IDs follow the order of creation, not of position: a was made before first but now stands
    // behind it.
    EXPECT_LT(static_cast<CQOBPageBlock*>(a)->GetID(), static_cast<CQOBPageBlock*>(first)->GetID());

    CQOBGraphicRef* x = PlacedPath();
    CQOBGraphicRef* y = PlacedPath();
    CQOBGraphicRef* z = PlacedPath();
    a->AddPageObject(x);
    a->InsertPageObject(y, 0);
    a->InsertPageObject(z, 7);
    EXPECT_FALSE(a->InsertPageObject(nullptr, 0));
    const auto& objects = static_cast<CQOBPageBlock*>(a)->GetPageObjects();
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(objects[0], y);
    EXPECT_EQ(objects[1], x);
    EXPECT_EQ(objects[2], z);
}

TEST_F(LayerTest, LayerOfAnUnregisteredDocumentMakesNoBlocks)
{
    // With a null key there is no document to make a block for, so AddPageBlock returns null and
    // callers have to check.
    CQOBLayer orphan(nullptr);
    EXPECT_EQ(orphan.AddPageBlock(), nullptr);
}

TEST_F(LayerTest, BlocksHoldTheirPageObjectsUntilDestroyed)
{
    CQOBGraphicRef* ref = PlacedPath();
    IQOBLayer* layer = m_list->AddLayer();
    layer->AddPageBlock()->AddPageObject(ref);
    layer->AddPageBlock()->AddPageObject(ref);
    EXPECT_EQ(ref->GetReferenceCount(), 2);
    std::vector<IQOBObject*> objects;
    CollectLayerListObjects(m_list.get(), objects);
    EXPECT_EQ(objects.size(), 2u);
    // Destroying the list destroys its blocks, which give up both holds. A count of 0 does not
    // delete the page object: the document still owns it, so it can be written below.
    m_list.reset();
    EXPECT_EQ(ref->GetReferenceCount(), 0);
    int32_t code = -1;
    ref->SetBoundary(QOBRect{0, 0, 1, 1});
    WriteInElement(u"PageObject", [&](IXmlWriter* w) { return WriteGraphicRefElement(w, ref, 16, 258); }, &code);
    EXPECT_EQ(code, 0);
}

// A page object placed on two pages outlives the flush of the first.
TEST_F(LayerTest, PageObjectOnTwoPagesSurvivesTheFirstFlush)
{
    IQOBPage* first = m_doc->AddPage();
    IQOBPage* second = m_doc->AddPage();
    CQOBGraphicRef* ref = PlacedPath();
    ref->SetBoundary(QOBRect{0, 0, 10, 10});
    IQOBResource* res = m_doc->GetPublicRes();
    // GetUnit returns a const pointer while AddObject takes a mutable one, hence the cast.
    res->AddObject(const_cast<IQOBGraphicUnit*>(ref->GetUnit()));
    for (IQOBPage* page : {first, second}) {
        auto* content = page->GetContent();
        ASSERT_NE(content, nullptr);
        content->AddLayer()->AddPageBlock()->AddPageObject(ref);
    }
    ASSERT_EQ(m_file->BeginSave(WidePath("flushed.quir").c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 0);
    // The flush runs between BeginSave and EndSave. It drops the first page's hold, taking the
    // count from 2 to 1; if the object went away with that page, the second could not be written.
    ASSERT_EQ(m_doc->FlushPages(1), 0);
    EXPECT_EQ(ref->GetReferenceCount(), 1);
    std::string unitId = std::to_string(ref->GetUnit()->GetID());
    ASSERT_EQ(m_file->EndSave(), 0);
    std::string page2 = ReadBookItem(Path("flushed.quir"), "/Doc_1/Page_2/Content.xml");
    EXPECT_NE(page2.find("BaseRef=\"" + unitId + "\""), std::string::npos) << page2;
}

}  // namespace
