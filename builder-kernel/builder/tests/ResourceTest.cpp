// Resource containers: groups, their order in "Res", the reference levels of
// patterns, composite units and tables, and references counted across
// containers when pages are flushed.
#include <gtest/gtest.h>

#include <memory>

#include "BuilderTestSupport.h"
#include "base/XmlWriter.h"
#include "document/Document.h"
#include "document/ObjectFactory.h"
#include "document/Resource.h"
#include "kernel/Identity.h"
#include "kernel/KernelObject.h"
#include "kernel/PackageWriter.h"
#include "kernel/Registry.h"
#include "shared/XmlHelpers.h"
#include "qob/objects/Image.h"

namespace {

// A resource of any kind that writes its ID and records where it was written.
class FakeResource : public IQOBObject, public IQOBKernelObject
{
public:
    // An object is fully described at construction: the kind decides the container group it joins,
    // the two names decide its tags in the XML, and the dependencies are the IDs it claims to
    // refer to.
    FakeResource(int32_t kind, int32_t id, const char16_t* group, const char16_t* element,
                 std::vector<int32_t> dependencies = {})
        : m_core(kind), m_group(group), m_element(element), m_dependencies(std::move(dependencies))
    {
        m_core.SetID(id);
    }

    int32_t GetKind() override { return m_core.GetKind(); }
    // The core is a public member, so a test can read the reference count the containers keep on
    // it directly from m_core.
    CQOBIdentityCore* GetIdentityCore() override { return &m_core; }
    void GetElementNames(CWideString& group, CWideString& element) override
    {
        group = m_group;
        element = m_element;
    }
    // Stands in for a real object's element writer. It notes the package's current folder at the
    // moment of the call, which is how DataItemsLandBelowRes learns where the container had moved
    // to. folderSeen stays empty when no package writer is registered under the document key. The
    // only output is the ID attribute, and its code is handed back to the container.
    int32_t WriteElement(IXmlWriter* writer, int32_t, int32_t) override
    {
        if (CPackageWriter* package = LookupPackageWriter(m_core.GetDocumentKey()))
            folderSeen = U8(package->GetCurrentFolder().GetText());
        return WriteAttrLong(writer, u"ID", m_core.GetID());
    }
    // Replaces the caller's list with the IDs given at construction. The container orders its
    // composite units and patterns by these answers, so a test shapes the reference graph simply
    // by passing IDs.
    void GetDependencies(std::vector<int32_t>& ids) override { ids = m_dependencies; }
    int64_t GetSwappableSize() override { return swappable; }
    bool SwapOut() override { return swapWorks; }

    // Preset by the swapping test; the object never swaps anything itself, it only reports these
    // values.
    int64_t swappable = 0;
    bool swapWorks = true;
    std::string folderSeen;
    CQOBIdentityCore m_core;

private:
    CWideString m_group;
    CWideString m_element;
    std::vector<int32_t> m_dependencies;
};

// Runs one CQOBResource against fake objects. The container is created by the fixture itself and
// is not the document's public resources, so nothing but the test adds to it.
class Resources : public KernelTest
{
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        m_doc = static_cast<CQOBDocument*>(NewFile()->AddDocument());
        ASSERT_NE(m_doc, nullptr);
        // The container is tied to the document by key, and Make gives the same key to the fakes,
        // so both find the same package writer.
        m_container = std::make_unique<CQOBResource>(m_doc->GetKey());
    }
    void TearDown() override
    {
        // The order matters. The container drops its references on the fakes when it is destroyed,
        // so it has to go while they are still alive, and both go before the kernel that holds
        // their document is shut down.
        m_container.reset();
        m_objects.clear();
        KernelTest::TearDown();
    }
    // Creates an object that belongs to the document but to no container. The fixture owns it
    // until TearDown; the pointer returned is only borrowed.
    FakeResource* Make(int32_t kind, const char16_t* group, const char16_t* element, std::vector<int32_t> deps = {})
    {
        // IDs run up from 100 in order of creation. Tests that name IDs in dependencies or in
        // expected XML count on this, so an extra Make call in front shifts all of them.
        m_objects.push_back(std::make_unique<FakeResource>(kind, m_nextId++, group, element, std::move(deps)));
        // Without the document key, WriteElement could not look up the package writer and
        // folderSeen would stay empty.
        m_objects.back()->m_core.SetDocumentKey(m_doc->GetKey());
        return m_objects.back().get();
    }
    // Make followed by AddObject, for the kinds the container accepts. A refused kind fails the
    // test here, at the point of the mistake.
    FakeResource* Add(int32_t kind, const char16_t* group, const char16_t* element, std::vector<int32_t> deps = {})
    {
        FakeResource* object = Make(kind, group, element, std::move(deps));
        EXPECT_EQ(m_container->AddObject(object), 1);
        return object;
    }
    // The container writes only what belongs inside "Res", so the element is opened and closed
    // around it here. The container's return code travels through CaptureXml to `code`, while the
    // captured text is returned even when the write fails.
    std::string Write(int32_t subset, int32_t version, int32_t* code)
    {
        return CaptureXml(
            [&](IXmlWriter* writer) {
                writer->StartElement(u"Res");
                int32_t result = m_container->Write(writer, subset, version);
                writer->EndElement(u"Res");
                return result;
            },
            code);
    }

    CQOBDocument* m_doc = nullptr;
    std::unique_ptr<CQOBResource> m_container;
    std::vector<std::unique_ptr<FakeResource>> m_objects;
    int32_t m_nextId = 100;
};

TEST_F(Resources, AddingCountsOnceAndRemovingTakesItOut)
{
    FakeResource* path = Make(QOB_KIND_PATH, u"Paths", u"Path");
    EXPECT_EQ(m_container->AddObject(nullptr), 0);
    // These kinds have no group in a resource container. Each is refused with 0, and the container
    // must still count as empty afterwards.
    for (int32_t kind : std::initializer_list<int32_t>{1, 3, 8, QOB_KIND_IMAGE_PACKAGE, QOB_KIND_GRAPHIC_REF, QOB_KIND_TIME_LINE, QOB_KIND_CLIP})
        EXPECT_EQ(m_container->AddObject(Make(kind, u"G", u"E")), 0) << kind;
    EXPECT_EQ(m_container->IsEmpty(), 1);

    EXPECT_EQ(m_container->AddObject(path), 1);
    // Adding the same object again reports success but changes nothing: the group keeps one entry
    // and the reference count stays at 1. Counting twice would leave a reference behind after the
    // single removal below.
    EXPECT_EQ(m_container->AddObject(path), 1);
    EXPECT_EQ(m_container->IsEmpty(), 0);
    EXPECT_EQ(m_container->GetGroup(CQOBResource::Paths).size(), 1u);
    EXPECT_EQ(path->m_core.GetReferenceCount(), 1);

    // References are counted per container, so a second container raises the count from 1 to 2.
    CQOBResource other(m_doc->GetKey());
    other.AddObject(path);
    EXPECT_EQ(path->m_core.GetReferenceCount(), 2);

    // Removing works once. The count falls from 2 to 1 because `other` still holds the path, and
    // the second attempt returns 0 without taking that remaining reference away.
    EXPECT_EQ(m_container->RemoveObject(path), 1);
    EXPECT_EQ(m_container->RemoveObject(path), 0);
    EXPECT_EQ(m_container->IsEmpty(), 1);
    EXPECT_EQ(path->m_core.GetReferenceCount(), 1);
}

TEST_F(Resources, DestroyedContainerLetsGoOfItsObjects)
{
    FakeResource* font = Make(QOB_KIND_FONT, u"Fonts", u"Font");
    {
        // The inner scope ends the container's life without any RemoveObject call, so the fall
        // from 1 to 0 can only come from its destructor.
        CQOBResource container(m_doc->GetKey());
        container.AddObject(font);
        EXPECT_EQ(font->m_core.GetReferenceCount(), 1);
    }
    EXPECT_EQ(font->m_core.GetReferenceCount(), 0);
}

TEST_F(Resources, GroupsComeInTheirFixedOrder)
{
    // The objects are added in exactly the reverse of the expected order, so the order found in
    // the XML cannot come from the order of adding.
    Add(QOB_KIND_TABLE, u"Tables", u"Table");
    Add(QOB_KIND_PATTERN, u"Patterns", u"Pattern");
    Add(QOB_KIND_COMPOSITE_UNIT, u"CompositeGraphicUnits", u"CompositeGraphicUnit");
    Add(QOB_KIND_PLAIN_UNIT, u"Plain", u"PlainUnit");
    Add(QOB_KIND_RADIAL_SHADING, u"Shadings", u"RadialShd");
    Add(QOB_KIND_IMAGE, u"Images", u"Image");
    Add(QOB_KIND_TEXT, u"Texts", u"Text");
    Add(QOB_KIND_PATH, u"Paths", u"Path");
    Add(QOB_KIND_FONT, u"Fonts", u"Font");
    Add(QOB_KIND_FONT_PACKAGE, u"Fonts", u"EmbeddedFontCluster");  // empty: not written
    Add(QOB_KIND_DRAW_PARAM, u"DrawParams", u"DrawParam");
    Add(QOB_KIND_COLOR_SPACE, u"ColorSpaces", u"ColorSpace");
    Add(QOB_KIND_VIDEO, u"Media", u"Video");
    Add(QOB_KIND_FUNCTION, u"Functions", u"Function");
    Add(QOB_KIND_SCRIPT, u"Scripts", u"Script");

    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    ASSERT_EQ(code, 0) << xml;
    const char* order[] = {"<Scripts>", "<Functions>", "<Media>", "<ColorSpaces>", "<DrawParams>", "<Fonts>",
                           "<Paths>", "<Texts>", "<Images>", "<Shadings>", "<Plain>", "<CompositeGraphicUnits>",
                           "<Patterns>", "<Tables>"};
    // Each group tag must start strictly after the one before it. Starting from 0 works for the
    // first group too, because the "Res" start tag stands in front of it.
    size_t at = 0;
    for (const char* group : order) {
        size_t found = xml.find(group);
        ASSERT_NE(found, std::string::npos) << group << " in " << xml;
        EXPECT_GT(found, at) << group;
        at = found;
    }
    // The font package shares the Fonts group with the font. The group is written for the font's
    // sake, but the package without content must leave no element in it.
    EXPECT_EQ(xml.find("EmbeddedFontCluster"), std::string::npos);
    // Write in the fixture opens a bare "Res", so the BaseLoc attribute has to come from the
    // container. It must therefore be written before the first child element.
    EXPECT_NE(xml.find("<Res BaseLoc=\"Res\">"), std::string::npos);

    // Subset M leaves scripts out; subset A leaves out what it has no place for.
    xml = Write(QOB_SUBSET_M, QOB_VERSION_12, &code);
    ASSERT_EQ(code, 0);
    EXPECT_EQ(xml.find("<Scripts>"), std::string::npos);
    EXPECT_NE(xml.find("<Tables>"), std::string::npos);
    xml = Write(QOB_SUBSET_A, QOB_VERSION_12, &code);
    ASSERT_EQ(code, 0);
    // Leaving groups out is not an error: the write still returns 0 and the remaining groups
    // appear.
    for (const char* left : {"<Scripts>", "<Functions>", "<Media>", "<Plain>", "<Tables>"})
        EXPECT_EQ(xml.find(left), std::string::npos) << left;
    EXPECT_NE(xml.find("<Patterns>"), std::string::npos);

    // Scripts need version 1.2 whatever the subset.
    for (int32_t subset : {QOB_SUBSET_A, QOB_SUBSET_FULL}) {
        // Subset A drops the scripts from its output, as shown above, yet the version check still
        // refuses them at 1.1. The mere presence of a script in the container is enough for 4022.
        Write(subset, QOB_VERSION_11, &code);
        EXPECT_EQ(code, 4022);
    }
}

TEST_F(Resources, ReferredObjectsAreWrittenFirst)
{
    // 100 refers to 101; the pattern 102 refers to 100; the table 103 to nobody.
    Add(QOB_KIND_COMPOSITE_UNIT, u"CompositeGraphicUnits", u"CompositeGraphicUnit", {101});
    // This one becomes 101, the target of the unit added before it. The target is thus added
    // second and has to be written first.
    Add(QOB_KIND_COMPOSITE_UNIT, u"CompositeGraphicUnits", u"CompositeGraphicUnit");
    Add(QOB_KIND_PATTERN, u"Patterns", u"Pattern", {100});
    Add(QOB_KIND_TABLE, u"Tables", u"Table");
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    ASSERT_EQ(code, 0);
    // Unit 101 refers to nobody and comes first, 100 follows because it needs 101, and pattern 102
    // follows because it needs 100. Each level opens its own group element, which is why
    // CompositeGraphicUnits appears twice instead of once with two children. Table 103 refers to
    // nobody but still comes last.
    EXPECT_NE(xml.find("<CompositeGraphicUnits><CompositeGraphicUnit ID=\"101\"/></CompositeGraphicUnits>"
                       "<CompositeGraphicUnits><CompositeGraphicUnit ID=\"100\"/></CompositeGraphicUnits>"
                       "<Patterns><Pattern ID=\"102\"/></Patterns><Tables><Table ID=\"103\"/></Tables>"),
              std::string::npos)
        << xml;
}

TEST_F(Resources, ReferenceCycleFailsTheWrite)
{
    // Unit 100 refers to pattern 102 and the pattern refers back to 100, so neither can be written
    // before the other. Unit 101 is outside the cycle and does not rescue the write, which returns
    // 1.
    Add(QOB_KIND_COMPOSITE_UNIT, u"CompositeGraphicUnits", u"CompositeGraphicUnit", {102});
    Add(QOB_KIND_COMPOSITE_UNIT, u"CompositeGraphicUnits", u"CompositeGraphicUnit");
    Add(QOB_KIND_PATTERN, u"Patterns", u"Pattern", {100});
    int32_t code = -1;
    Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 1);
}

TEST_F(Resources, DataItemsLandBelowRes)
{
    FakeResource* font = Add(QOB_KIND_FONT, u"Fonts", u"Font");
    CPackageWriter* package = LookupPackageWriter(m_doc->GetKey());
    // Any folder other than the root will do here. It stands for the page folder that is current
    // when a page's resources are written.
    ASSERT_EQ(package->SetCurrentFolder(u"/Doc_1/Page_3"), 0);
    int32_t code = -1;
    Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    ASSERT_EQ(code, 0);
    // The container steps into "Res" below the current folder before it calls the object, so data
    // an object stores during its write lands there.
    EXPECT_EQ(font->folderSeen, "/Doc_1/Page_3/Res/");
    // After the write the former folder is current again. If it were not, whatever is stored next
    // would end up inside "Res".
    EXPECT_TRUE(package->GetCurrentFolder().IsEqualTo(u"/Doc_1/Page_3/"));
    package->SetCurrentFolder(nullptr);
}

TEST_F(Resources, ObjectWithoutElementNameFails)
{
    // An empty element name gives the container no tag to open for the object, and the write fails
    // with 1 instead of producing XML without it.
    Add(QOB_KIND_PATH, u"Paths", u"");
    int32_t code = -1;
    Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 1);
    // The nameless path is still in the container, so the 5 shows that a null writer is noticed
    // before the objects are looked at.
    EXPECT_EQ(m_container->Write(nullptr, QOB_SUBSET_FULL, QOB_VERSION_12), 5);
}

TEST_F(Resources, SwappingCoversPathsAndTextsOnly)
{
    FakeResource* path = Add(QOB_KIND_PATH, u"Paths", u"Path");
    FakeResource* text = Add(QOB_KIND_TEXT, u"Texts", u"Text");
    FakeResource* font = Add(QOB_KIND_FONT, u"Fonts", u"Font");
    path->swappable = 240;
    text->swappable = 56;
    font->swappable = 1000;
    // 240 from the path plus 56 from the text make 296; the font's 1000 is left out.
    EXPECT_EQ(m_container->GetSwappableSize(), 296);
    EXPECT_EQ(m_container->SwapOut(), 1);
    // A font that cannot swap does not spoil the result, because it is not among the objects
    // asked. One failing text turns the result into 0.
    font->swapWorks = false;
    EXPECT_EQ(m_container->SwapOut(), 1);
    text->swapWorks = false;
    EXPECT_EQ(m_container->SwapOut(), 0);
}

// Works with real documents, pages and factory objects rather than fakes, because these tests are
// about when the factory lets an object go.
class SharedResources : public KernelTest
{
};

TEST_F(SharedResources, FlushKeepsWhatOtherContainersStillHold)
{
    auto* doc = static_cast<CQOBDocument*>(NewFile()->AddDocument());
    auto* factory = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory());
    IQOBObject* shared = factory->CreateObject(QOB_KIND_DRAW_PARAM);
    IQOBObject* own = factory->CreateObject(QOB_KIND_DRAW_PARAM);
    IQOBObject* later = factory->CreateObject(QOB_KIND_DRAW_PARAM);
    ASSERT_NE(shared, nullptr);
    ASSERT_NE(own, nullptr);
    // The IDs are taken now because flushing may destroy the objects. After that the pointers must
    // not be used, and Holds asks by ID.
    const int32_t sharedId = ObjectIdOf(shared);
    const int32_t ownId = ObjectIdOf(own);
    const int32_t laterId = ObjectIdOf(later);

    // Sets up three cases: `shared` is held by the public resources and page 1, `own` by page 1
    // alone, and `later` by pages 1 and 2.
    doc->GetPublicRes()->AddObject(shared);
    IQOBResource* first = doc->AddPage()->AddPageRes();
    first->AddObject(shared);
    first->AddObject(own);
    first->AddObject(later);
    IQOBResource* second = doc->AddPage()->AddPageRes();
    second->AddObject(later);

    ASSERT_EQ(m_file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    // Flushing page 1 releases its three holds. `shared` and `later` each have one holder left and
    // stay, while `own` has none and leaves the factory.
    ASSERT_EQ(doc->FlushPages(1), 0);
    EXPECT_TRUE(factory->Holds(sharedId));
    EXPECT_TRUE(factory->Holds(laterId));
    EXPECT_FALSE(factory->Holds(ownId));
    // -1 flushes the pages that are left. Page 2 was the last holder of `later`, so it goes now;
    // `shared` stays because the public resources still hold it.
    ASSERT_EQ(doc->FlushPages(-1), 0);
    EXPECT_TRUE(factory->Holds(sharedId));
    EXPECT_FALSE(factory->Holds(laterId));
    ASSERT_EQ(m_file->EndSave(), 0);

    const std::string id = "ID=\"" + std::to_string(sharedId) + "\"";
    // An object held in two places is written in both: `shared` appears in the public part and in
    // page 1's part, and `later` is found in page 2's part although page 1 had it before.
    EXPECT_NE(ReadBookItem(Path("book.quir"), "/Doc_1/PublicRes.xml").find(id), std::string::npos);
    EXPECT_NE(ReadBookItem(Path("book.quir"), "/Doc_1/Page_1/PageRes_1.xml").find(id), std::string::npos);
    EXPECT_NE(ReadBookItem(Path("book.quir"), "/Doc_1/Page_2/PageRes_1.xml")
                  .find("ID=\"" + std::to_string(laterId) + "\""),
              std::string::npos);
}

TEST_F(SharedResources, FlushedPageTakesTheImageClusterOfItsWriteAlong)
{
    auto* doc = static_cast<CQOBDocument*>(NewFile()->AddDocument());
    auto* factory = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory());
    ASSERT_EQ(m_file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    // A 2 by 2 bitmap of 24 bits per pixel: a row takes 6 bytes, padded to 8, so two rows fill the
    // 16 bytes of `pixels`.
    const QOBBitmapInfoHeader info{40, 2, 2, 1, 24, 0, 0, 0, 0, 0, 0};
    const uint8_t pixels[16] = {};
    // Three rounds of adding and flushing a page show that nothing piles up in the factory over a
    // long save.
    for (int page = 0; page < 3; ++page) {
        auto* image = static_cast<IQOBImage*>(factory->CreateObject(QOB_KIND_IMAGE));
        ASSERT_NE(image, nullptr);
        ASSERT_EQ(image->SetImageData(&info, pixels), 0);
        doc->AddPage()->AddPageRes()->AddObject(image);
        ASSERT_EQ(doc->FlushPages(-1), 0);
        // The image and what its write made (the image file cluster, a
        // colour space) all went.
        EXPECT_EQ(factory->GetObjectCount(), 0u) << page;
    }
    ASSERT_EQ(m_file->EndSave(), 0);
    std::string part = ReadBookItem(Path("book.quir"), "/Doc_1/Page_3/PageRes_1.xml");
    EXPECT_NE(part.find("<Image "), std::string::npos) << part;
}

TEST_F(SharedResources, FactoryRemovesOnlyWhatNoContainerHolds)
{
    auto* doc = static_cast<CQOBDocument*>(NewFile()->AddDocument());
    auto* factory = static_cast<CQOBObjectFactory*>(doc->GetObjectFactory());
    IQOBObject* held = factory->CreateObject(QOB_KIND_PATH);
    IQOBObject* loose = factory->CreateObject(QOB_KIND_PATH);
    ASSERT_NE(held, nullptr);
    // Read before the removal below, since `loose` no longer exists afterwards.
    const int32_t looseId = ObjectIdOf(loose);
    doc->GetPublicRes()->AddObject(held);
    // Only the difference is checked, so other objects the document may have created do not
    // disturb the test.
    const size_t before = factory->GetObjectCount();
    // The public resources hold this path, so the call leaves it alone. Of the three calls only
    // the one for `loose` takes an object out, hence before - 1; null is ignored.
    factory->RemoveObject(held);
    factory->RemoveObject(loose);
    factory->RemoveObject(nullptr);
    EXPECT_EQ(factory->GetObjectCount(), before - 1);
    EXPECT_EQ(factory->CreateObject(0), nullptr);
    EXPECT_EQ(factory->CreateObject(3), nullptr);
    EXPECT_EQ(factory->CreateObject(26), nullptr);
    // Every call takes an ID, also a refused one.
    IQOBObject* next = factory->CreateObject(QOB_KIND_PATH);
    // `loose` was the last ID given out. The three refused kinds used up looseId + 1 to looseId +
    // 3, so this object gets looseId + 4.
    EXPECT_EQ(ObjectIdOf(next), looseId + 4);
}

}  // namespace
