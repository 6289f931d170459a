/*
 * Checks how graphic units, the page objects that place them and their clips are written as XML,
 * and which codes refused input gives. Tests set fields on a path, a page object or a clip, hand
 * it to its writer function through WriteInElement, and compare the text and the code. Rules that
 * depend on subset or version are tried by writing like objects for several targets. One test goes
 * through a whole book, to see that it still saves after the factory has refused a kind.
 */
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "base/XmlWriter.h"
#include "objects/Clip.h"
#include "objects/DrawParamObject.h"
#include "objects/GraphicRef.h"
#include "objects/PathObject.h"
#include "objects/PlainGraphicUnit.h"
#include "qob/QOBDocInfo.h"

namespace {

// The path is just a carrier here: what is written are the attributes of its graphic part, which
// is why nothing about the path's own data appears in these tests.
std::string WriteAttributes(CQOBPath& unit, int32_t* code)
{
    return WriteInElement(u"Path", [&](IXmlWriter* w) { return WriteGraphicUnitAttributes(w, unit.GetGraphicPart()); },
                          code);
}

struct AlphaCase {
    double alpha;
    const char* written;
};

// Alpha is written from 0 up to but not including 1. Zero counts as a value and gives "0", while
// 1.5 and -0.2 lie outside the range and are dropped without an error.
TEST(GraphicPart, AlphaIsWrittenOnlyFromZeroBelowOne)
{
    const AlphaCase cases[] = {{1.0, "<none>"}, {1.5, "<none>"}, {-0.2, "<none>"}, {0.0, "0"}, {0.25, "0.25"}};
    for (const AlphaCase& c : cases) {
        // A new path for each row, so no alpha is carried over from the row before.
        CQOBPath path;
        path.SetID(4);
        path.SetAlpha(c.alpha);
        int32_t code = -1;
        std::string xml = WriteAttributes(path, &code);
        EXPECT_EQ(code, 0);
        EXPECT_EQ(AttributeOf(xml, "Path", "Alpha"), c.written) << c.alpha;
    }
}

// The name passes through XML escaping, so the less-than sign in it comes out as an entity. The
// expected text also fixes the order ID, Name, Invisible. Setting a null name later removes the
// attribute again.
TEST(GraphicPart, NameAndInvisibleFollowTheId)
{
    CQOBPath path;
    path.SetID(12);
    path.SetName(u"a<b");
    path.SetInvisible(true);
    int32_t code = -1;
    std::string xml = WriteAttributes(path, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(xml.find("<Path ID=\"12\" Name=\"a&lt;b\" Invisible=\"true\""), std::string::npos) << xml;
    path.SetName(nullptr);
    xml = WriteAttributes(path, &code);
    EXPECT_EQ(AttributeOf(xml, "Path", "Name"), "<none>");
}

TEST(GraphicPart, UnitWithoutIdFails)
{
    CQOBPath path;
    int32_t code = -1;
    WriteAttributes(path, &code);
    EXPECT_EQ(code, 1);
    // The path still has no ID, yet the result is 5 and not 1: a null writer is reported ahead of
    // the missing ID.
    EXPECT_EQ(WriteGraphicUnitAttributes(nullptr, path.GetGraphicPart()), 5);
}

// Actions and annotation come from their own families; whatever those make,
// a unit makes each once and keeps it.
TEST(GraphicPart, ActionsAndAnnotationAreMadeOnceAndKept)
{
    CQOBPath path;
    path.SetID(5);
    IQOBActionList* actions = path.GetActions();
    EXPECT_EQ(path.GetActions(), actions);
    // With false the call just looks and makes nothing, so it gives null until a call with true
    // has made the annotation.
    EXPECT_EQ(path.GetAnnot(false), nullptr);
    IQOBAnnotation* annotation = path.GetAnnot(true);
    EXPECT_EQ(path.GetAnnot(false), annotation);
    EXPECT_EQ(path.GetAnnot(true), annotation);
    // Setting null does not remove the annotation; the unit keeps the one it made.
    path.SetAnnot(nullptr);
    EXPECT_EQ(path.GetAnnot(false), annotation);
}

struct CustomCase {
    int32_t subset;
    int32_t version;
    int32_t code;
    bool written;
};

// Version 10 refuses custom objects with 4020 in both subsets tried. From version 11 subset A
// drops them without an error, while subset M and the full subset write them.
TEST(GraphicPart, CustomObjectsByVersionAndSubset)
{
    const CustomCase cases[] = {
        {QOB_SUBSET_A, QOB_VERSION_10, 4020, false},
        {QOB_SUBSET_FULL, QOB_VERSION_10, 4020, false},
        {QOB_SUBSET_A, QOB_VERSION_11, 0, false},
        {QOB_SUBSET_M, QOB_VERSION_11, 0, true},
        {QOB_SUBSET_FULL, QOB_VERSION_12, 0, true},
    };
    for (const CustomCase& c : cases) {
        CQOBPath path;
        path.SetID(3);
        IQOBCustomObject* custom = path.AddCustomObject();
        ASSERT_NE(custom, nullptr);
        custom->SetAppName(u"app");
        custom->SetAppVersion(u"2");
        custom->AddProperty(u"kind", u"note");
        int32_t code = -1;
        std::string xml = WriteInElement(
            u"Path", [&](IXmlWriter* w) { return WriteGraphicUnitChildren(w, path.GetGraphicPart(), c.subset, c.version); },
            &code);
        EXPECT_EQ(code, c.code) << c.subset << " " << c.version;
        // Compares whether the text was found with whether it should be, so the rows without
        // output check its absence. The searched text stops before the closing tag.
        EXPECT_EQ(xml.find("<CustomObject AppName=\"app\" AppVersion=\"2\"><Property Type=\"kind\" Data=\"note\"/>") !=
                      std::string::npos,
                  c.written)
            << xml;
    }
}

// Both names are output arguments. The group is filled in while the element stays empty, which
// marks a unit that has no element of its own.
TEST(PlainGraphicUnit, NamesTheFontsGroupAndNoElement)
{
    CQOBPlainGraphicUnit unit;
    CWideString group;
    CWideString element;
    unit.GetElementNames(group, element);
    EXPECT_TRUE(group.IsEqualTo(u"Fonts"));
    EXPECT_TRUE(element.IsEmpty());
    EXPECT_EQ(unit.GetKind(), QOB_KIND_PLAIN_UNIT);
}

// The plain graphic unit has no element of its own: the document's factory
// does not make one, and the book around the refused request still saves.
class PlainUnitBook : public BookTest
{
};

TEST_F(PlainUnitBook, FactoryMakesNoneAndTheBookSaves)
{
    EXPECT_EQ(m_doc->GetObjectFactory()->CreateObject(QOB_KIND_PLAIN_UNIT), nullptr);
    // Passes on the null that the factory gives for this kind; the saves below must succeed all
    // the same.
    m_res->AddObject(nullptr);
    // The same book is saved three times in a row, so a save has to leave it fit for the next one.
    for (int32_t subset : {QOB_SUBSET_A, QOB_SUBSET_M, QOB_SUBSET_FULL})
        EXPECT_EQ(SaveBook(subset, QOB_VERSION_12), 0) << subset;
}

// A page object placing a path of ID 9.
class PageObjectTest : public testing::Test
{
protected:
    void SetUp() override
    {
        m_unit.SetID(9);
        m_ref.SetID(20);
        m_ref.SetGraphicUnit(&m_unit);
    }

    std::string Write(int32_t subset, int32_t version, int32_t* code)
    {
        return WriteInElement(u"PageObject",
                              [&](IXmlWriter* w) { return WriteGraphicRefElement(w, &m_ref, subset, version); }, code);
    }

    // Declared before m_ref, which points to it, so it is destroyed after m_ref.
    CQOBPath m_unit;
    CQOBGraphicRef m_ref;
};

// BaseRef is the ID of the placed unit, 9, and not that of the page object. The page object's own
// ID, 20, is left out at version 10 and written from version 11 on.
TEST_F(PageObjectTest, IdFromVersion11AndBaseRef)
{
    m_ref.SetBoundary(QOBRect{0, 0, 10, 20});
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_FULL, QOB_VERSION_10, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml, "<PageObject BaseRef=\"9\" Boundary=\"0 0 10 20\"/>");
    xml = Write(QOB_SUBSET_FULL, QOB_VERSION_11, &code);
    EXPECT_EQ(xml, "<PageObject ID=\"20\" BaseRef=\"9\" Boundary=\"0 0 10 20\"/>");
}

// Version 10 requires a boundary and fails with 4412 without one. Versions 11 and 12 accept its
// absence and write no attribute.
TEST_F(PageObjectTest, MissingBoundaryByVersion)
{
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_M, QOB_VERSION_10, &code);
    EXPECT_EQ(code, 4412);
    xml = Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(AttributeOf(xml, "PageObject", "Boundary"), "<none>");
    xml = Write(QOB_SUBSET_M, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 0);
}

// No unit and a unit without an ID give the same code, 4411, as in both cases there is no ID to
// write as BaseRef.
TEST_F(PageObjectTest, UnitMissingOrWithoutId)
{
    int32_t code = -1;
    m_ref.SetGraphicUnit(nullptr);
    Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4411);
    CQOBPath noId;
    m_ref.SetGraphicUnit(&noId);
    Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4411);
}

// Two values are off by 0.00005, which still counts as the identity, so no CTM is written. The
// second matrix uses 2 and 10.5, which a float holds exactly, so the expected text needs no
// rounding.
TEST_F(PageObjectTest, TransformWithinToleranceOfIdentityIsOmitted)
{
    int32_t code = -1;
    const float nearIdentity[6] = {1.00005f, 0, 0, 1, 0, 0.00005f};
    m_ref.SetCTM(nearIdentity);
    std::string xml = Write(QOB_SUBSET_FULL, QOB_VERSION_11, &code);
    EXPECT_EQ(AttributeOf(xml, "PageObject", "CTM"), "<none>");
    const float scaled[6] = {2, 0, 0, 2, 10.5f, 0};
    m_ref.SetCTM(scaled);
    xml = Write(QOB_SUBSET_FULL, QOB_VERSION_11, &code);
    EXPECT_EQ(AttributeOf(xml, "PageObject", "CTM"), "[2 0 0 2 10.5 0]");
}

// SetDrawParam returns the ID it will refer to, or 0 when the parameter is cleared with null.
// AnchorName depends on the subset: at the same version 11, M writes it and A leaves it out.
TEST_F(PageObjectTest, DrawParamAndAnchorName)
{
    CQOBDrawParam drawParam;
    drawParam.SetID(33);
    EXPECT_EQ(m_ref.SetDrawParam(&drawParam), 33);
    m_ref.SetAnchorName(u"here");
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(AttributeOf(xml, "PageObject", "DrawParam"), "33");
    EXPECT_EQ(AttributeOf(xml, "PageObject", "AnchorName"), "here");
    xml = Write(QOB_SUBSET_A, QOB_VERSION_11, &code);
    EXPECT_EQ(AttributeOf(xml, "PageObject", "AnchorName"), "<none>");
    EXPECT_EQ(m_ref.SetDrawParam(nullptr), 0);
}

const float kIdentity[6] = {1, 0, 0, 1, 0, 0};

// a opens a group, b joins it and c opens another, so two Clips elements come out, with two areas
// and one. The identity matrices of a and c are omitted, and the moved one of b is written.
TEST_F(PageObjectTest, ClipEntriesGroupByCombineMode)
{
    CQOBClip clip;
    CQOBPath a, b, c;
    a.SetID(41);
    b.SetID(42);
    c.SetID(43);
    const float moved[6] = {1, 0, 0, 1, 5, 0};
    clip.AddGraphicUnit(QOB_CLIP_NEW_GROUP, &a, kIdentity, nullptr);
    clip.AddGraphicUnit(QOB_CLIP_JOIN, &b, moved, nullptr);
    clip.AddGraphicUnit(QOB_CLIP_NEW_GROUP, &c, kIdentity, nullptr);
    m_ref.SetClip(&clip);
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_FULL, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(xml.find("<Clips><Area PageObject=\"41\"/><Area CTM=\"[1 0 0 1 5 0]\" PageObject=\"42\"/></Clips>"
                       "<Clips><Area PageObject=\"43\"/></Clips>"),
              std::string::npos)
        << xml;
}

// There is no group to join yet, so the entry opens one, and the output is the same as for a new
// group.
TEST_F(PageObjectTest, FirstEntryJoiningStillOpensAGroup)
{
    CQOBClip clip;
    clip.AddGraphicUnit(QOB_CLIP_JOIN, &m_unit, kIdentity, nullptr);
    m_ref.SetClip(&clip);
    int32_t code = -1;
    std::string xml = Write(QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 0);
    EXPECT_NE(xml.find("<Clips><Area PageObject=\"9\"/></Clips>"), std::string::npos) << xml;
}

// Three entries are added first so that the drop to one can be seen.
TEST(Clip, ReplaceModeDropsEarlierEntriesAndTransformIsRequired)
{
    CQOBClip clip;
    CQOBPath unit;
    unit.SetID(2);
    for (int i = 0; i < 3; ++i)
        clip.AddGraphicUnit(QOB_CLIP_NEW_GROUP, &unit, kIdentity, nullptr);
    EXPECT_EQ(clip.AddGraphicUnit(QOB_CLIP_REPLACE, &unit, kIdentity, nullptr), 0);
    EXPECT_EQ(clip.GetEntries().size(), 1u);
    // The missing transform is refused before anything is dropped; otherwise the size checked next
    // would be 0.
    EXPECT_EQ(clip.AddGraphicUnit(QOB_CLIP_REPLACE, &unit, nullptr, nullptr), 5);
    EXPECT_EQ(clip.GetEntries().size(), 1u);
    EXPECT_EQ(clip.GetKind(), QOB_KIND_CLIP);
}

// withUnit and moved choose the arguments of AddGraphicUnit: a real unit or null, and a shifted
// matrix or the identity.
struct ClipErrorCase {
    int32_t mode;
    bool withUnit;
    bool moved;
    int32_t version;
    int32_t code;
};

// Unknown modes, 3 and -1, give 4130, a missing unit 4131, and a transform other than the identity
// 4132 at version 10, though not at version 11. The codes compared are those of WriteClipAreas;
// what AddGraphicUnit returns is not looked at.
TEST(Clip, EntryErrors)
{
    const ClipErrorCase cases[] = {
        {3, true, false, QOB_VERSION_12, 4130},
        {-1, true, false, QOB_VERSION_12, 4130},
        {1, false, false, QOB_VERSION_12, 4131},
        {1, true, true, QOB_VERSION_10, 4132},
        {1, true, true, QOB_VERSION_11, 0},
    };
    for (const ClipErrorCase& c : cases) {
        CQOBClip clip;
        CQOBPath unit;
        unit.SetID(6);
        const float moved[6] = {1, 0, 0, 1, 0, 3};
        clip.AddGraphicUnit(c.mode, c.withUnit ? &unit : nullptr, c.moved ? moved : kIdentity, nullptr);
        int32_t code = -1;
        WriteInElement(u"PageObject", [&](IXmlWriter* w) { return WriteClipAreas(w, &clip, c.version); }, &code);
        EXPECT_EQ(code, c.code) << c.mode << " " << c.version;
    }
}

}  // namespace
