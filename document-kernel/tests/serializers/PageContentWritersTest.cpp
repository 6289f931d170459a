// The page content writers' gates by subset and version, the written form of
// temporary IDs in references, the common unit attributes and the copy ID map.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "WrittenXml.h"
#include "model/QuirGraphics.h"
#include "serializers/PageContentWriters.h"
#include "serializers/UnitWriters.h"

namespace {

// Builds small page models by hand and compares the exact text that the page content writers
// produce for a given subset and version. ObjectXml and BlockXml wrap a content writer in its
// element and pass no context; Placing supplies the page objects they write. The tables hold one
// model against several targets, so a changed line shows which gate moved. The last tests leave
// XML aside and check which units may be placed and how copied IDs are mapped.
constexpr int32_t kA = 1;
constexpr int32_t kM = 8;
constexpr int32_t kFull = 16;

// A page object placing `unit` with a stored boundary.
std::unique_ptr<CQuirPageObject> Placing(CQuirGraphic* unit, int32_t id)
{
    // The unit's ID is copied now, so it must be set before the call. The object only points at
    // the unit, which has to outlive it. The boundary is given by two corners and written as
    // position and size: 10, 20 to 40, 60 becomes "10 20 30 40".
    auto object = std::make_unique<CQuirPageObject>();
    object->ID = id;
    object->BaseRef = unit->ID;
    object->Unit = unit;
    object->Boundary = CGeoRect(10, 20, 40, 60);
    return object;
}

// The content writer adds attributes and children to the element that Element opens; `code`
// receives the result, which a test must check apart from the text.
std::string ObjectXml(const CQuirPageObject& object, int32_t subset, int32_t version, int32_t* code)
{
    return Element(u"PageObject", [&](IXmlWriter* w) { return WritePageObjectContent(w, object, nullptr, subset, version); },
                   code);
}

// The same for a block, whose writer also goes down into nested blocks and page objects.
std::string BlockXml(const CQuirPageBlock& block, int32_t subset, int32_t version, int32_t* code)
{
    return Element(u"PageBlock", [&](IXmlWriter* w) { return WritePageBlockContent(w, block, nullptr, subset, version); },
                   code);
}

TEST(PageContentWritersTest, PageObjectsWriteIdAndBoundaryByVersion)
{
    CQuirPath path;
    path.ID = 12;
    CQuirPath annotated;
    annotated.ID = 14;
    annotated.Annot = std::make_unique<CQuirAnnot>();
    // Version 1.0 writes the boundary and no ID, 1.1 the ID and no boundary. In 1.2 the boundary
    // comes back only for a unit with an annotation, which is why the same targets are tried with
    // both paths.
    const struct {
        CQuirGraphic* unit;
        int32_t version;
        const char* xml;
    } cases[] = {
        {&path, 0x100, "<PageObject BaseRef=\"12\" Boundary=\"10 20 30 40\"/>"},
        {&path, 0x101, "<PageObject ID=\"13\" BaseRef=\"12\"/>"},
        {&path, 0x102, "<PageObject ID=\"13\" BaseRef=\"12\"/>"},
        {&annotated, 0x101, "<PageObject ID=\"13\" BaseRef=\"14\"/>"},
        {&annotated, 0x102, "<PageObject ID=\"13\" BaseRef=\"14\" Boundary=\"10 20 30 40\"/>"},
    };
    for (const auto& c : cases) {
        auto object = Placing(c.unit, 13);
        int32_t code = -1;
        EXPECT_EQ(ObjectXml(*object, kFull, c.version, &code), c.xml) << c.version;
        EXPECT_EQ(code, 0);
    }
}

TEST(PageContentWritersTest, ReferencesTakeTheWrittenFormOfTemporaryIds)
{
    // Without a context MaxUnitID is 0: temporary -7 is written as 7 both as
    // the unit's own ID and where a page object names it.
    CQuirPath path;
    path.ID = -7;
    // The stored boundary from Placing does not appear in the texts below, because 1.1 leaves it
    // out.
    auto object = Placing(&path, -8);
    object->CTM = CFloatMatrix(2, 0, 0, 2, 5, 5);
    object->AnchorName = std::make_unique<CWideString>(u"here");
    auto clips = std::make_unique<CQuirClips>();
    CQuirClipArea area;
    // The references inside a clip area go through the same conversion as the IDs: -7 is written
    // as 7 and -9 as 9. If one place skipped it, the written reference would name an ID that no
    // element has.
    area.PageObject = -7;
    area.DrawParam = -9;
    clips->Area.push_back(area);
    object->Clips.push_back(std::move(clips));
    int32_t code = -1;
    EXPECT_EQ(ObjectXml(*object, kFull, 0x101, &code),
              "<PageObject ID=\"8\" BaseRef=\"7\" CTM=\"[2 0 0 2 5 5]\" AnchorName=\"here\">"
              "<Clips><Area DrawParam=\"9\" PageObject=\"7\"/></Clips></PageObject>");
    EXPECT_EQ(code, 0);
    // QUIR_A leaves the anchor name out.
    EXPECT_EQ(ObjectXml(*object, kA, 0x101, &code),
              "<PageObject ID=\"8\" BaseRef=\"7\" CTM=\"[2 0 0 2 5 5]\">"
              "<Clips><Area DrawParam=\"9\" PageObject=\"7\"/></Clips></PageObject>");
}

TEST(PageContentWritersTest, PageObjectsWithoutUnitOrWithEmptyClipsFail)
{
    CQuirPath path;
    path.ID = 3;
    auto object = Placing(&path, 4);
    // BaseRef still holds 3 here, so a plain number is not enough: the writer needs the unit
    // itself.
    object->Unit = nullptr;
    int32_t code = 0;
    ObjectXml(*object, kFull, 0x101, &code);
    EXPECT_EQ(code, 1);
    // The unit is put back so that the empty clip list is the only thing left to fail.
    object->Unit = &path;
    object->Clips.push_back(std::make_unique<CQuirClips>());
    ObjectXml(*object, kFull, 0x101, &code);
    EXPECT_EQ(code, 1);
}

TEST(PageContentWritersTest, ClipAreasWriteTheirCtmFromVersionOneOne)
{
    CQuirClips clips;
    CQuirClipArea area;
    area.PageObject = 5;
    area.CTM = CFloatMatrix(1, 0, 0, 1, 3, 4);
    clips.Area.push_back(area);
    // The second matrix differs from the identity by 0.00001 in one place and is left out like an
    // exact identity, while the shift by 3 and 4 in the first is written from 1.1. The list holds
    // copies, so changing `area` does not touch the first entry.
    area.CTM = CFloatMatrix(1.00001f, 0, 0, 1, 0, 0);
    clips.Area.push_back(area);
    int32_t code = -1;
    EXPECT_EQ(Element(u"Clips", [&](IXmlWriter* w) { return WriteClipAreas(w, &clips, nullptr, 0x100); }, &code),
              "<Clips><Area PageObject=\"5\"/><Area PageObject=\"5\"/></Clips>");
    EXPECT_EQ(Element(u"Clips", [&](IXmlWriter* w) { return WriteClipAreas(w, &clips, nullptr, 0x101); }, &code),
              "<Clips><Area CTM=\"[1 0 0 1 3 4]\" PageObject=\"5\"/><Area PageObject=\"5\"/></Clips>");
    EXPECT_EQ(code, 0);
}

TEST(PageContentWritersTest, PageBlocksGateTheirAttributesAndChildren)
{
    CQuirPath path;
    path.ID = 2;
    CQuirAudio audio;
    audio.ID = 3;
    CQuirPageBlock block;
    block.ID = 1;
    // Flag 2 is written as NotReflow and layout 3 as WrapLayout.
    block.Flag = 2;
    block.Layout = 3;
    block.AnchorName = std::make_unique<CWideString>(u"a");
    block.PageObject.push_back(Placing(&path, 4));
    block.PageObject.push_back(Placing(&audio, 5));
    auto nested = std::make_unique<CQuirPageBlock>();
    nested->ID = 6;
    block.PageBlock.push_back(std::move(nested));
    // One entry for each child in reading order: 1 takes the next nested block and 0 the next page
    // object. The nested block therefore comes first although the page objects were added before
    // it, followed by objects 4 and 5.
    block.ChildOrder = {1, 0, 0};
    // For 1.0 a block writes its boundary even when none was set, as "0 0 0 0", and the page
    // objects lose their IDs. For subset kA the object placing the audio is skipped, and the
    // children around it keep their order.
    const struct {
        int32_t subset;
        int32_t version;
        const char* xml;
    } cases[] = {
        {kFull, 0x101,
         "<PageBlock ID=\"1\" Flag=\"NotReflow\" Layout=\"WrapLayout\" AnchorName=\"a\"><PageBlock ID=\"6\"/>"
         "<PageObject ID=\"4\" BaseRef=\"2\"/><PageObject ID=\"5\" BaseRef=\"3\"/></PageBlock>"},
        {kM, 0x100,
         "<PageBlock ID=\"1\" Boundary=\"0 0 0 0\" Flag=\"NotReflow\" Layout=\"WrapLayout\">"
         "<PageBlock ID=\"6\" Boundary=\"0 0 0 0\"/><PageObject BaseRef=\"2\" Boundary=\"10 20 30 40\"/>"
         "<PageObject BaseRef=\"3\" Boundary=\"10 20 30 40\"/></PageBlock>"},
        // QUIR_A: no reflow hints, no anchor, no audio.
        {kA, 0x102, "<PageBlock ID=\"1\"><PageBlock ID=\"6\"/><PageObject ID=\"4\" BaseRef=\"2\"/></PageBlock>"},
    };
    for (const auto& c : cases) {
        int32_t code = -1;
        EXPECT_EQ(BlockXml(block, c.subset, c.version, &code), c.xml) << c.subset << " " << c.version;
        EXPECT_EQ(code, 0);
    }
}

TEST(PageContentWritersTest, LayerTypesFollowTheSubset)
{
    // Type 3 takes its word from the custom name and writes no Type when that name is empty. Type
    // 4 is the default and is left out. Form is written for kFull but not for kM, whereas
    // Annotation appears for both kFull and kA.
    const struct {
        int32_t type;
        const char16_t* custom;
        int32_t subset;
        const char* xml;
    } cases[] = {
        {1, u"", kFull, "<Layer Type=\"Form\" DrawParam=\"4\"/>"},
        {1, u"", kM, "<Layer DrawParam=\"4\"/>"},
        {3, u"", kFull, "<Layer DrawParam=\"4\"/>"},
        {3, u"Notes", kA, "<Layer Type=\"Notes\" DrawParam=\"4\"/>"},
        {5, u"", kA, "<Layer Type=\"Background\" DrawParam=\"4\"/>"},
        {4, u"", kFull, "<Layer DrawParam=\"4\"/>"},
        {0, u"", kFull, "<Layer Type=\"Annotation\" DrawParam=\"4\"/>"},
        {0, u"", kA, "<Layer Type=\"Annotation\" DrawParam=\"4\"/>"},
    };
    for (const auto& c : cases) {
        CQuirLayer layer;
        layer.Type.type = c.type;
        layer.Type.customName = c.custom;
        layer.DrawParam = 4;
        int32_t code = -1;
        EXPECT_EQ(Element(u"Layer", [&](IXmlWriter* w) { return WriteLayerContent(w, layer, nullptr, c.subset, 0x101); },
                          &code),
                  c.xml)
            << c.type;
        EXPECT_EQ(code, 0);
    }
}

TEST(PageContentWritersTest, LayoutWordsOfLayersAndBlocksButTheDefault)
{
    // Layout 2 is the default and is left out, and the unknown value 7 is left out the same way
    // instead of failing. Subset kA drops the attribute even for a known word such as
    // CanvasLayout.
    const struct {
        int32_t layout;
        int32_t subset;
        const char* layer;
        const char* block;
    } cases[] = {
        {0, kFull, "<Layer Layout=\"CanvasLayout\"/>", "<PageBlock ID=\"1\" Layout=\"CanvasLayout\"/>"},
        {1, kM, "<Layer Layout=\"HorizonLayout\"/>", "<PageBlock ID=\"1\" Layout=\"HorizonLayout\"/>"},
        {2, kFull, "<Layer/>", "<PageBlock ID=\"1\"/>"},
        {3, kFull, "<Layer Layout=\"WrapLayout\"/>", "<PageBlock ID=\"1\" Layout=\"WrapLayout\"/>"},
        {7, kFull, "<Layer/>", "<PageBlock ID=\"1\"/>"},
        {0, kA, "<Layer/>", "<PageBlock ID=\"1\"/>"},
    };
    // The values left out when writing must be the ones a new object starts with; otherwise an
    // element without the attribute would stand for a different layout or type than the model
    // held.
    EXPECT_EQ(CQuirLayer().Layout, 2);
    EXPECT_EQ(CQuirLayer().Type.type, 4);
    EXPECT_EQ(CQuirPageBlock().Layout, 2);
    for (const auto& c : cases) {
        CQuirLayer layer;
        layer.Layout = c.layout;
        int32_t code = -1;
        EXPECT_EQ(Element(u"Layer", [&](IXmlWriter* w) { return WriteLayerContent(w, layer, nullptr, c.subset, 0x101); },
                          &code),
                  c.layer)
            << c.layout;
        CQuirPageBlock block;
        block.ID = 1;
        block.Layout = c.layout;
        EXPECT_EQ(BlockXml(block, c.subset, 0x101, &code), c.block) << c.layout;
    }
}

TEST(PageContentWritersTest, UnitAttributesWriteAlphaOnlyInsideTheOpenRange)
{
    // Zero is written, so the range starts at 0 itself and ends just below 1. 0.99995 counts as 1
    // and is left out, as are values outside the range such as 1.5 and -0.5.
    const struct {
        float alpha;
        const char* xml;
    } cases[] = {
        {1.0f, "<Path ID=\"9\"/>"},        {0.99995f, "<Path ID=\"9\"/>"}, {0.5f, "<Path ID=\"9\" Alpha=\"0.5\"/>"},
        {0.0f, "<Path ID=\"9\" Alpha=\"0\"/>"}, {1.5f, "<Path ID=\"9\"/>"},    {-0.5f, "<Path ID=\"9\"/>"},
    };
    for (const auto& c : cases) {
        CQuirPath path;
        path.ID = 9;
        path.Alpha = c.alpha;
        int32_t code = -1;
        EXPECT_EQ(Element(u"Path", [&](IXmlWriter* w) { return WriteGraphicAttributes(w, path, nullptr); }, &code), c.xml)
            << c.alpha;
    }
}

TEST(PageContentWritersTest, CustomObjectsAreWrittenOutsideQuirAFromVersionOneOne)
{
    CQuirPath path;
    path.ID = 9;
    auto record = std::make_unique<CQuirCustomObject>(u"App", u"2");
    // The name goes to the Type attribute and the value to Data.
    record->Property.push_back(std::make_unique<CQuirNameValue>(CQuirNameValue{u"k", u"v"}));
    path.CustomObject.push_back(std::move(record));
    int32_t code = -1;
    // `code` is captured by reference, so each call overwrites it and a check sees the last call's
    // result.
    const auto children = [&](int32_t subset, int32_t version) {
        return Element(u"Path", [&](IXmlWriter* w) { return WriteGraphicChildren(w, path, subset, version); }, &code);
    };
    EXPECT_EQ(children(kFull, 0x101),
              "<Path><CustomObject AppName=\"App\" AppVersion=\"2\"><Property Type=\"k\" Data=\"v\"/></CustomObject></Path>");
    EXPECT_EQ(children(kA, 0x101), "<Path/>");
    EXPECT_EQ(children(kFull, 0x100), "<Path/>");
    // A custom object must hold at least one property. The failure shows only for a target that
    // writes custom objects, hence kFull and 1.2 here.
    path.CustomObject.front()->Property.clear();
    children(kFull, 0x102);
    EXPECT_EQ(code, 1);
}

TEST(PageContentWritersTest, PlaceableUnitsFollowTheTarget)
{
    CQuirAudio audio;
    CQuirTable table;
    // A missing unit counts as not placeable, so a caller may ask without testing the pointer
    // first.
    EXPECT_FALSE(IsUnitPlaceable(nullptr, kFull, 0x102));
    EXPECT_FALSE(IsUnitPlaceable(&audio, kA, 0x102));
    // Audio is refused for kA but already allowed in 1.0, while a table needs 1.1 as well as a
    // subset other than kA.
    EXPECT_TRUE(IsUnitPlaceable(&audio, kM, 0x100));
    EXPECT_FALSE(IsUnitPlaceable(&table, kFull, 0x100));
    EXPECT_FALSE(IsUnitPlaceable(&table, kA, 0x102));
    EXPECT_TRUE(IsUnitPlaceable(&table, kM, 0x101));
}

TEST(PageContentWritersTest, CopyIdMapsKeepTheFirstPair)
{
    QuirIdMap map;
    // The map starts from the highest ID in use, so the first new one is 41.
    InitIdMap(40, map);
    EXPECT_EQ(AllocateMappedId(7, map), 41);
    // Mapping 7 again uses up another ID, 42, but looking 7 up still gives the first one. An ID
    // that was never mapped, such as 8, comes back unchanged.
    EXPECT_EQ(AllocateMappedId(7, map), 42);
    EXPECT_EQ(RemapObjectID(7, map), 41);
    EXPECT_EQ(RemapObjectID(8, map), 8);
    // Resetting forgets the pairs but not the counter: 7 maps to itself again, yet the next new ID
    // is 43 and not 41. IDs handed out before the reset are therefore not given twice.
    ResetIdMap(map);
    EXPECT_EQ(RemapObjectID(7, map), 7);
    EXPECT_EQ(AllocateMappedId(7, map), 43);
}

}  // namespace
