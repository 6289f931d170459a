/*
 * Checks composite graphic units from two sides: the XML and result code of a single element, and
 * the items a unit leaves in a saved book. Write drives the element writer directly with a chosen
 * subset and version, while CompositeBook builds units through the kernel, saves, and reads back
 * the page resources and the items beside them. CountingStore stands in for a caller's data store
 * and records how the writer fetches and releases alpha data. Several tests change a unit after
 * one save and save it again, so they also rely on saving leaving the unit usable.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "FamilyTestSupport.h"
#include "GraphicsTestSupport.h"
#include "kernel/Kernel.h"
#include "objects/CompositeUnitObject.h"
#include "objects/ImageObject.h"
#include "objects/PatternObjects.h"
#include "qob/GLADataPackage.h"
#include "qob/objects/Layer.h"
#include "qob/objects/Path.h"
#include "qob/objects/Table.h"

namespace {

// A store of one item that counts how often it is released; it can refuse
// the item or name it with a path.
class CountingStore : public IQOBDataPackage
{
public:
    // Serves item 1 alone. Refused calls are counted in fetched too, so a count of zero means the
    // store was not asked at all.
    bool GetItemFormat(int32_t index, QOBNamedBuffer* record) override
    {
        ++fetched;
        if (refuse || index != 1)
            return false;
        // Copies the terminating zero as well, because the record holds its own name array.
        std::memcpy(record->name, name, sizeof(char16_t) * (std::char_traits<char16_t>::length(name) + 1));
        record->count = sizeof(bytes);
        // Points at this object's own array, so the store must outlive the use of the record;
        // ReleaseItem has nothing to free and just counts.
        record->data = bytes;
        return true;
    }
    void ReleaseItem(int32_t index) override { ++released; }

    uint8_t bytes[4] = {9, 8, 7, 6};
    // Used as the extension of the alpha item; a value with a slash makes the save refuse it.
    const char16_t* name = u"dat";
    bool refuse = false;
    int fetched = 0;
    int released = 0;
};

std::string Write(CQOBCGU& unit, int32_t subset, int32_t version, int32_t* code)
{
    return WriteInElement(u"CompositeGraphicUnit",
                          [&](IXmlWriter* w) { return WriteCguElement(w, &unit, subset, version); }, code);
}

// A unit of ID 9, 200 by 100, with content.
void Prepare(CQOBCGU& unit)
{
    unit.SetID(9);
    unit.SetWidth(200);
    unit.SetHeight(100);
    // GetContent creates the content as a side effect, and a unit without it fails with 4160. The
    // ASSERT leaves this helper, not the calling test.
    ASSERT_NE(unit.GetContent(), nullptr);
}

TEST(CompositeUnit, SizeAndContent)
{
    CQOBCGU unit;
    Prepare(unit);
    unit.GetContent()->AddLayer();
    int32_t code = -1;
    EXPECT_EQ(Write(unit, QOB_SUBSET_FULL, QOB_VERSION_12, &code),
              "<CompositeGraphicUnit ID=\"9\" Width=\"200\" Height=\"100\"><Content><Layer/></Content>"
              "</CompositeGraphicUnit>");
    EXPECT_EQ(code, 0);
}

TEST(CompositeUnit, SizeMustBePositive)
{
    // A fresh unit for each width keeps the cases independent. Zero is refused like a negative
    // size, and width and height share the code 4161.
    for (double width : {0.0, -3.0}) {
        CQOBCGU unit;
        Prepare(unit);
        unit.SetWidth(width);
        int32_t code = -1;
        Write(unit, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
        EXPECT_EQ(code, 4161);
    }
    CQOBCGU unit;
    Prepare(unit);
    unit.SetHeight(0);
    int32_t code = -1;
    Write(unit, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4161);
}

TEST(CompositeUnit, MaskImageOrAlphaArrayBySubset)
{
    CQOBImage image;
    image.SetID(33);
    CQOBFunction function;
    function.SetID(6);
    uint8_t alpha[] = {1, 2, 3};
    QOBNamedBuffer data{u"dat", sizeof(alpha), alpha};
    // The function and the image mask are written in the full subset; in subset A both are dropped
    // quietly and the code stays 0.
    for (int32_t subset : {QOB_SUBSET_A, QOB_SUBSET_FULL}) {
        CQOBCGU unit;
        Prepare(unit);
        EXPECT_EQ(unit.SetFunction(&function), 6);
        EXPECT_EQ(unit.SetMask(&image), 33);
        int32_t code = -1;
        std::string xml = Write(unit, subset, QOB_VERSION_12, &code);
        EXPECT_EQ(code, 0);
        bool full = subset == QOB_SUBSET_FULL;
        EXPECT_EQ(xml.find("<Function>6</Function><Mask><Image>33</Image></Mask>") != std::string::npos, full) << xml;
        EXPECT_EQ(xml.find("<Mask>") != std::string::npos, full) << xml;
    }
    // The two exclude each other.
    CQOBCGU unit;
    Prepare(unit);
    unit.SetMask(&image);
    // Setting the alpha array removes the image mask set just before, so the mask holds AlphaArray
    // and no Image.
    ASSERT_NE(unit.SetAlphaArray(200, 100, 8, &data), nullptr);
    int32_t code = -1;
    std::string xml = Write(unit, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(xml.find("<Image>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Mask><AlphaArray"), std::string::npos) << xml;
    unit.SetMask(&image);
    // Subset A leaves out an image mask but does write an alpha array, so finding no Mask at all
    // shows that the second SetMask discarded the array. The full subset would show the image mask
    // instead.
    xml = Write(unit, QOB_SUBSET_A, QOB_VERSION_12, &code);
    EXPECT_EQ(xml.find("<Mask>"), std::string::npos) << "the alpha array went with SetMask: " << xml;
}

struct AlphaCase {
    int32_t width;
    int32_t height;
    int32_t bits;
    int32_t code;
};

TEST(CompositeUnit, AlphaArrayLimits)
{
    // Each row breaks one limit: bits of 0, 3 or 64, or a zero width or height. All give 4162.
    const AlphaCase cases[] = {
        {200, 100, 0, 4162}, {200, 100, 3, 4162}, {200, 100, 64, 4162}, {0, 100, 8, 4162}, {200, 0, 8, 4162},
    };
    // The limits are checked without a document (the bytes are never stored).
    for (const AlphaCase& c : cases) {
        CQOBCGU unit;
        Prepare(unit);
        CountingStore store;
        unit.SetAlphaArray(c.width, c.height, c.bits, &store, 1);
        int32_t code = -1;
        Write(unit, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
        EXPECT_EQ(code, c.code) << c.width << " " << c.height << " " << c.bits;
        // The limits are checked before the data is requested, so a bad array costs no fetch and
        // needs no release.
        EXPECT_EQ(store.fetched, 0);
    }
    CQOBCGU unit;
    Prepare(unit);
    CountingStore store;
    // The array itself is valid here, which isolates the item index: store items count from 1, so
    // 0 is refused with the same code.
    unit.SetAlphaArray(200, 100, 8, &store, 0);
    int32_t code = -1;
    Write(unit, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4162) << "item index below 1";
}

TEST(CompositeUnit, MissingContentFailsLast)
{
    CQOBCGU unit;
    unit.SetID(9);
    unit.SetWidth(10);
    unit.SetHeight(10);
    CQOBImage image;
    image.SetID(3);
    unit.SetMask(&image);
    int32_t code = -1;
    std::string xml = Write(unit, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4160);
    // The mask was already written when the missing content was found, so the content check comes
    // after it and a failed write can leave partial XML.
    EXPECT_NE(xml.find("<Mask><Image>3</Image></Mask>"), std::string::npos) << xml;
}

// Units saved in a book: their resources become a part, their pictures and
// alpha data items beside it.
class CompositeBook : public BookTest
{
protected:
    IQOBCGU* AddUnit()
    {
        auto* unit = Make<IQOBCGU>(QOB_KIND_COMPOSITE_UNIT);
        EXPECT_NE(unit, nullptr);
        // The fractional width matters to the alpha size test, where it is compared with whole
        // pixel widths.
        unit->SetWidth(199.2);
        unit->SetHeight(100);
        // Gives the unit content with one empty layer, without which the save would fail with
        // 4160.
        unit->GetContent()->AddLayer();
        m_res->AddObject(unit);
        return unit;
    }

    // The start of the names of the unit's items. It depends on the ID the kernel gave the unit,
    // so tests compute it instead of spelling it out.
    std::string Prefix(IQOBCGU* unit) { return "CompositeGraphicUnit_" + std::to_string(unit->GetID()); }
};

TEST_F(CompositeBook, ResourcesPicturesAndAlphaBecomeItems)
{
    IQOBCGU* unit = AddUnit();
    auto* path = Make<IQOBPath>(QOB_KIND_PATH);
    path->AddRect(0, 0, 10, 10);
    // Adding the path to the unit's own resources is what produces the _Res.xml part; the page
    // object then refers to that path.
    unit->GetResources()->AddObject(path);
    auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    placed->SetGraphicUnit(path);
    placed->SetBoundary(QOBRect{0, 0, 10, 10});
    unit->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    uint8_t png[] = {0x89, 'P', 'N', 'G'};
    uint8_t gif[] = {'G', 'I', 'F'};
    uint8_t alpha[] = {0, 128, 255};
    QOBNamedBuffer thumbnail{u"png", sizeof(png), png};
    QOBNamedBuffer substitution{u"gif", sizeof(gif), gif};
    QOBNamedBuffer data{u"dat", sizeof(alpha), alpha};
    unit->SetThumbnail(&thumbnail);
    unit->SetSubstitution(&substitution);
    unit->SetAlphaArray(200, 100, 8, &data);

    // The same unit is saved twice, so the first save must not use up its pictures or alpha data.
    // Both subsets are expected to give the same elements and items.
    for (int32_t subset : {QOB_SUBSET_A, QOB_SUBSET_FULL}) {
        ASSERT_EQ(SaveBook(subset, QOB_VERSION_12), 0);
        std::string prefix = Prefix(unit);
        std::string res = Collapsed(PageRes());
        // The element order and the exact names are both fixed here. For ID 7 the thumbnail is
        // CompositeGraphicUnit_7_Thumbnail.png, but the substitution is
        // CompositeGraphicUnit_7Substitution.gif, with no underscore between.
        EXPECT_NE(res.find("<Res>" + prefix + "_Res.xml</Res><Thumbnail>" + prefix + "_Thumbnail.png</Thumbnail>"
                           "<Substitution>" + prefix + "Substitution.gif</Substitution><Mask><AlphaArray Width=\"200\" "
                           "Height=\"100\" BitsPerChannel=\"8\" Data=\"" + prefix + "_AlphaArray.dat\"/></Mask><Content>"),
                  std::string::npos)
            << res;
        EXPECT_EQ(ResItem(prefix + "_Thumbnail.png"), std::string(reinterpret_cast<char*>(png), sizeof(png)));
        EXPECT_EQ(ResItem(prefix + "Substitution.gif"), std::string(reinterpret_cast<char*>(gif), sizeof(gif)));
        EXPECT_EQ(ResItem(prefix + "_AlphaArray.dat"), std::string(reinterpret_cast<char*>(alpha), sizeof(alpha)));
        std::string part = ResItem(prefix + "_Res.xml");
        EXPECT_NE(part.find("<Res BaseLoc=\"Res\"><Paths><Path ID=\"" + std::to_string(path->GetID())), std::string::npos)
            << part;
    }
}

TEST_F(CompositeBook, AlphaSizeBeforeVersion12OnlyWhenItDiffersFromTheUnit)
{
    IQOBCGU* unit = AddUnit();
    uint8_t alpha[] = {1};
    QOBNamedBuffer data{u"dat", sizeof(alpha), alpha};
    // The unit is 199.2 wide, yet 200 counts as equal and 199, set below, as different, which fits
    // rounding up and not rounding to the nearest. When equal, versions 10 and 11 rely on the
    // unit's size; version 12 writes the size even then, as the test above shows.
    unit->SetAlphaArray(200, 100, 1, &data);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_10), 0);
    EXPECT_EQ(AttributeOf(PageRes(), "AlphaArray", "Width"), "<none>");
    EXPECT_EQ(AttributeOf(PageRes(), "AlphaArray", "Height"), "<none>");
    unit->SetAlphaArray(199, 100, 32, &data);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_11), 0);
    EXPECT_EQ(AttributeOf(PageRes(), "AlphaArray", "Width"), "199");
    EXPECT_EQ(AttributeOf(PageRes(), "AlphaArray", "BitsPerChannel"), "32");
}

TEST_F(CompositeBook, AlphaFromTheCallersStoreIsReleased)
{
    IQOBCGU* unit = AddUnit();
    CountingStore store;
    unit->SetAlphaArray(200, 100, 8, &store, 1);
    ASSERT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_12), 0);
    EXPECT_EQ(store.fetched, 1);
    // One save makes exactly one fetch and one matching release.
    EXPECT_EQ(store.released, 1);
    EXPECT_EQ(ResItem(Prefix(unit) + "_AlphaArray.dat"), "\x09\x08\x07\x06");

    store.refuse = true;
    // A refused fetch fails the save with 1 and must not be released, because nothing was handed
    // out.
    EXPECT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_12), 1);
    store.refuse = false;
    store.name = u"a/b";
    EXPECT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_12), 5);
    // Adds up as one release from the good save, none from the refused fetch, and one from the bad
    // name. The name is checked after the fetch, so the error path still owes a release.
    EXPECT_EQ(store.released, 2) << "a refused name still releases the item";
}

TEST_F(CompositeBook, RealImageStoreItem)
{
    IQOBCGU* unit = AddUnit();
    CGLADataPackage store(m_folder);
    ASSERT_TRUE(store.IsOpen());
    // The fixture's store returns four bytes from memory; this one keeps 5000 in a file in the
    // test folder, and the item must come out byte for byte the same.
    std::string bytes(5000, '\x7f');
    ASSERT_EQ(store.AddItem(bytes.data(), static_cast<int32_t>(bytes.size()), QOB_DATA_DAT), 1);
    unit->SetAlphaArray(100, 50, 8, &store, 1);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(ResItem(Prefix(unit) + "_AlphaArray.dat"), bytes);
}

TEST_F(CompositeBook, EmptyResourcesWriteNoPartAndMissingContentStillStoresItems)
{
    auto* unit = Make<IQOBCGU>(QOB_KIND_COMPOSITE_UNIT);
    unit->SetWidth(10);
    unit->SetHeight(10);
    // Called for its side effect: the unit now has a resources object, but an empty one, which
    // must produce neither a Res element nor a part.
    unit->GetResources();
    uint8_t png[] = {1, 2};
    QOBNamedBuffer thumbnail{u"png", sizeof(png), png};
    unit->SetThumbnail(&thumbnail);
    m_res->AddObject(unit);
    EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 4160);
    // A failed save leaves no book file behind.
    EXPECT_FALSE(FileExists(BookPath()));
    // Creates the missing content, so the very same unit now saves without being rebuilt.
    unit->GetContent();
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_EQ(PageRes().find("<Res>"), std::string::npos);
    EXPECT_FALSE(HasResItem(Prefix(unit) + "_Res.xml"));
}

TEST_F(CompositeBook, ReferredUnitIsWrittenFirst)
{
    // The outer unit is added first although it refers to the inner one, so the order of adding
    // alone would put them the wrong way round.
    IQOBCGU* outer = AddUnit();
    IQOBCGU* inner = AddUnit();
    auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    placed->SetGraphicUnit(inner);
    placed->SetBoundary(QOBRect{0, 0, 1, 1});
    outer->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string res = PageRes();
    // Both searches include the opening CompositeGraphicUnits tag, so each unit is expected to
    // start a group of its own, with the inner unit's group first.
    size_t first = res.find("<CompositeGraphicUnits><CompositeGraphicUnit ID=\"" + std::to_string(inner->GetID()));
    size_t second = res.find("<CompositeGraphicUnits><CompositeGraphicUnit ID=\"" + std::to_string(outer->GetID()));
    ASSERT_NE(first, std::string::npos) << res;
    ASSERT_NE(second, std::string::npos) << res;
    EXPECT_LT(first, second);
}

TEST_F(CompositeBook, FactoryDestroysUnitsAfterTheObjectsTheirContentHolds)
{
    // The page object is made (and registered) before the unit whose
    // content holds it, so the factory meets it first when it is destroyed.
    auto* placed = Make<IQOBGraphicRef>(QOB_KIND_GRAPHIC_REF);
    auto* path = Make<IQOBPath>(QOB_KIND_PATH);
    placed->SetGraphicUnit(path);
    IQOBCGU* unit = AddUnit();
    // The same page object is held by three contents: this unit, the table and the table cell.
    // Destroying the file has to cope with all of them.
    unit->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    unit->GetResources()->AddObject(path);
    auto* table = Make<IQOBTable>(QOB_KIND_TABLE);
    table->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    table->AddTableRow()->AddTableCell()->GetContent()->AddLayer()->AddPageBlock()->AddPageObject(placed);
    // There is no expectation to check; the test passes if destruction completes. Clearing m_file
    // keeps TearDown from deleting the file again.
    KernelDeleteFile(m_file);
    m_file = nullptr;
}

}  // namespace
