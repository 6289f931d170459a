/*
 * Tests the schema-driven reader itself, using the small grammar from BuildTestGrammar in place of
 * the real ones. The fixture's Read builds a schema, parses a string and fills the shared document
 * and log, which the tests then compare through Entries. Other tests bypass the parser: one sends
 * start events straight to the handler, and the SchemaItems tests call the schema and element
 * objects directly. Document and log live as long as the fixture, so a test that reads more than
 * once must reset the log between reads.
 */
#include "schema/SchemaSaxHandler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "TestGrammar.h"
#include "base/EosMemoryStream.h"
#include "platform/CodePage.h"
#include "schema/Diagnostics.h"
#include "storage/XmlSaxReader.h"

namespace {

// Text that cannot be converted becomes "?", so a bad path shows up as a mismatch.
std::string Utf8(const std::u16string& text)
{
    return platform::Utf16ToUtf8(text).value_or("?");
}

struct Logged {
    int32_t level;
    int32_t code;
    std::string path;
};
bool operator==(const Logged& a, const Logged& b)
{
    return a.level == b.level && a.code == b.code && a.path == b.path;
}
void PrintTo(const Logged& l, std::ostream* os)
{
    *os << "{" << l.level << ", " << l.code << ", " << l.path << "}";
}

class SchemaReader : public ::testing::Test {
protected:
    // Returns the result code of the part reader, 0 on success. Recoverable errors still give 0,
    // so a test must look at the log as well as the result.
    int32_t Read(const std::string& xml, int32_t version = kQuirVersion12, int32_t subset = QUIR_SUBSET_FULL)
    {
        // A new schema for every call lets one test compare versions and subsets without leftovers
        // from the previous grammar.
        schema = std::make_unique<CQuirSchema>(version, subset);
        schema->SetRoot(QUIR_ROOT_DOCUMENT, BuildTestGrammar(*schema));
        // The stream works on a writable buffer, so the const text is copied first. The copy
        // outlives the stream and the reader, which are declared after it.
        std::string bytes = xml;
        CEosMemoryStream stream(bytes.data(), int64_t(bytes.size()), int64_t(bytes.size()));
        stream.Open(EOS_MODE_READ);
        CXmlSaxReader reader;
        return ReadQuirPart(reader, &stream, u"/Doc_0/Document.xml", schema->GetRoot(QUIR_ROOT_DOCUMENT), &document,
                            &log);
    }
    // Copies the log into plain values that can be compared in one step, leaving out the message
    // and the part path.
    std::vector<Logged> Entries()
    {
        std::vector<Logged> out;
        for (int32_t i = 0; i < log.GetCount(); ++i) {
            QuirDiagnosticEntry entry = log.GetEntry(i);
            out.push_back({entry.level, entry.code, Utf8(log.GetPath(i))});
        }
        return out;
    }

    std::unique_ptr<CQuirSchema> schema;
    TestDocument document;
    CQuirDiagnostics log;
};

TEST_F(SchemaReader, FillsTheObjects)
{
    EXPECT_EQ(Read("<Document Title=\"T\"><CommonData><MaxUnitID>12</MaxUnitID><PageArea>"
                   "<PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>10 10 190 277</ApplicationBox>"
                   "</PageArea></CommonData><Page ID=\"3\"/><Page ID=\"4\"/></Document>"),
              0);
    EXPECT_EQ(document.maxUnitId, 12);
    EXPECT_EQ(document.area.physical, CGeoRect(0, 0, 210, 297));
    // Boxes are written as x, y, width and height: 10 + 190 = 200 and 10 + 277 = 287.
    EXPECT_EQ(document.area.application, CGeoRect(10, 10, 200, 287));
    EXPECT_EQ(document.pages, (std::vector<int32_t>{3, 4}));
    // Title is deprecated from 1.2.
    EXPECT_THAT(Entries(), ::testing::ElementsAre(Logged{1, 1005, ""}));
}

// One missing ApplicationBox fails the chain above it. PageArea is incomplete and discarded, so
// CommonData lacks its PageArea, and then the document lacks its CommonData. The root adds an
// entry with an empty path, and the fatal 1001 closes the list.
TEST_F(SchemaReader, MissingRequiredElementsFailUpToTheRoot)
{
    EXPECT_NE(Read("<Document><CommonData><PageArea><PhysicalBox>0 0 1 1</PhysicalBox></PageArea>"
                   "</CommonData></Document>"),
              0);
    EXPECT_THAT(Entries(), ::testing::ElementsAre(Logged{2, 1010, "/Document/CommonData/PageArea"},
                                                  Logged{2, 1010, "/Document/CommonData"}, Logged{2, 1010, ""},
                                                  Logged{3, 1001, ""}));
    QuirDiagnosticEntry first = log.GetEntry(0);
    EXPECT_EQ(Utf8(first.message),
              "Missing required XML element \"ApplicationBox\". XPath: \"/Document/CommonData/PageArea\".");
    EXPECT_EQ(Utf8(first.partPath), "/Doc_0/Document.xml");
    // An index one past the end is allowed and gives a default entry with level 2 and code 0.
    QuirDiagnosticEntry beyond = log.GetEntry(log.GetCount());
    EXPECT_EQ(beyond.level, 2);
    EXPECT_EQ(beyond.code, 0);
}

// Switching the log off silences the entries but does not change the outcome: the read still
// fails.
TEST_F(SchemaReader, DisabledLogRecordsNothing)
{
    log.SetEnabled(false);
    EXPECT_NE(Read("<Document><CommonData/></Document>"), 0);
    EXPECT_EQ(log.GetCount(), 0);
}

// All the errors here are recoverable, so the read returns 0. An unknown element is skipped with
// its content: Foo gives one entry and Bar inside it none. White space between elements is
// accepted, while the word "stray" gives 1004.
TEST_F(SchemaReader, UnexpectedAndDuplicatedItems)
{
    const std::string xml =
        "<Document><CommonData><MaxUnitID>1</MaxUnitID><MaxUnitID>2</MaxUnitID><PageArea Bad=\"1\">"
        "<PhysicalBox>0 0 1 1</PhysicalBox><ApplicationBox>0 0 1 1</ApplicationBox><Foo><Bar/></Foo>"
        "</PageArea>\n  </CommonData>stray<Page ID=\"x\" Other=\"y\"/><Page/></Document>";
    EXPECT_EQ(Read(xml), 0);
    EXPECT_EQ(document.maxUnitId, 1);  // the first value stays
    EXPECT_THAT(Entries(),
                ::testing::ElementsAre(Logged{2, 1008, "/Document/CommonData"},
                                       Logged{2, 1003, "/Document/CommonData/PageArea"},
                                       Logged{2, 1004, ""}, Logged{2, 1002, ""},
                                       Logged{2, 1009, "/Document/Page"}));
    // The first Page has an ID that is not a number and is kept with 0. The second has no ID at
    // all, gives 1009 and is not added.
    EXPECT_EQ(document.pages, (std::vector<int32_t>{0}));
}

// A value that does not convert is reported; its element stays.
TEST_F(SchemaReader, UnconvertibleValuesAreReported)
{
    EXPECT_EQ(Read("<Document><CommonData><PageArea><PhysicalBox>1 2</PhysicalBox>"
                   "<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData></Document>"),
              0);
    // The box has two numbers instead of four. It still counts as present, so no missing element
    // (1010) is reported.
    EXPECT_THAT(Entries(), ::testing::ElementsAre(Logged{2, 1024, "/Document/CommonData/PageArea/PhysicalBox"}));
}

// The ID -1 converts as a number but is refused when the page is handed to the document. Only that
// page is lost, and the next one is still added.
TEST_F(SchemaReader, SetterFailureDiscardsTheChild)
{
    EXPECT_EQ(Read("<Document><CommonData><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>"
                   "<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Page ID=\"-1\"/>"
                   "<Page ID=\"2\"/></Document>"),
              0);
    EXPECT_EQ(document.pages, (std::vector<int32_t>{2}));
    EXPECT_THAT(Entries(), ::testing::ElementsAre(Logged{2, 1023, "/Document/Page"}));
}

TEST_F(SchemaReader, WrongRootIsFatal)
{
    EXPECT_EQ(Read("<Page/>"), 1);
    EXPECT_THAT(Entries(), ::testing::ElementsAre(Logged{3, 1021, ""}, Logged{3, 1001, ""}));
}

// Extra is known only where version and subset both fit. 1.0 full and 1.1 M each report it, and
// 1.1 full accepts it.
TEST_F(SchemaReader, AbsentItemsOfAnOlderVersionAreUnexpected)
{
    const std::string xml = "<Document><CommonData><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>"
                            "<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Extra/></Document>";
    EXPECT_EQ(Read(xml, kQuirVersion10, QUIR_SUBSET_FULL), 0);
    EXPECT_THAT(Entries(), ::testing::ElementsAre(Logged{2, 1003, "/Document"}));
    // Read appends to the same log, so the earlier entry has to be cleared before counting again.
    log = CQuirDiagnostics();
    EXPECT_EQ(Read(xml, kQuirVersion11, QUIR_SUBSET_M), 0);
    EXPECT_EQ(log.GetCount(), 1);
    log = CQuirDiagnostics();
    EXPECT_EQ(Read(xml, kQuirVersion11, QUIR_SUBSET_FULL), 0);
    EXPECT_EQ(log.GetCount(), 0);
}

// Finish has to unwind elements that never received an end event, running the same checks as a
// normal close. The innermost goes first, because its failure decides whether its parent is
// complete.
TEST_F(SchemaReader, FinishClosesOpenElementsInnermostFirst)
{
    schema = std::make_unique<CQuirSchema>(kQuirVersion12, QUIR_SUBSET_FULL);
    schema->SetRoot(QUIR_ROOT_DOCUMENT, BuildTestGrammar(*schema));
    CQuirSchemaSaxHandler handler(schema->GetRoot(QUIR_ROOT_DOCUMENT), &document, &log);
    EXPECT_EQ(handler.StartElement(u"Document"), 0);
    EXPECT_EQ(handler.StartElement(u"CommonData"), 0);
    EXPECT_EQ(handler.StartElement(u"PageArea"), 0);
    EXPECT_EQ(handler.GetDepth(), 3);
    handler.Finish();
    EXPECT_TRUE(handler.IsStopped());
    EXPECT_EQ(handler.GetDepth(), 0);
    // Once stopped, the handler ignores further events: it still returns 0 but the depth does not
    // grow.
    EXPECT_EQ(handler.StartElement(u"Page"), 0);
    EXPECT_EQ(handler.GetDepth(), 0);
    std::vector<int32_t> codes;
    for (int32_t i = 0; i < log.GetCount(); ++i)
        codes.push_back(log.GetEntry(i).code);
    // PhysicalBox and ApplicationBox, PageArea, CommonData.
    EXPECT_THAT(codes, ::testing::ElementsAre(1010, 1010, 1010, 1010));
}

// An item is present when its mask includes the subset and the schema's version has reached the
// item's first version. Subset 0 matches no mask, not even the one for all subsets.
TEST(SchemaItems, PresenceRuleAndCache)
{
    CQuirSchema a10(kQuirVersion10, QUIR_SUBSET_A), m12(kQuirVersion12, QUIR_SUBSET_M), zero(kQuirVersion12, 0);
    QuirSchemaItemSpec notA{u"X", QUIR_OCCURS_ONE, kQuirMaskNotA, kQuirVersion10, kQuirNeverDeprecated};
    QuirSchemaItemSpec full12{u"Y", QUIR_OCCURS_ONE, kQuirMaskFull, kQuirVersion12, kQuirNeverDeprecated};
    QuirSchemaItemSpec dep{u"Z", QUIR_OCCURS_ONE, kQuirMaskAll, kQuirVersion11, kQuirVersion12};
    EXPECT_FALSE(a10.IsPresent(notA));
    EXPECT_TRUE(m12.IsPresent(notA));
    EXPECT_FALSE(m12.IsPresent(full12));
    EXPECT_FALSE(zero.IsPresent({u"W", 1, kQuirMaskAll, kQuirVersion10, kQuirNeverDeprecated}));
    EXPECT_TRUE(MakeElement(notA, a10)->IsAbsent());
    // Absent items share one object, so the result of MakeElement may be owned and deleted only
    // when it is present, as with z below.
    EXPECT_EQ(MakeElement(notA, a10), AbsentElement());
    std::unique_ptr<CQuirSchemaElement> z(MakeElement(dep, m12));
    // The item is deprecated from 1.2 on, which is the version of this schema.
    EXPECT_TRUE(z->IsDeprecated());
    EXPECT_EQ(z->GetKind(), QUIR_OCCURS_ONE);
    // Adding to the absent element frees what it is given.
    AbsentElement()->AddChildElement(MakeElement(dep, m12));
    // The cache returns the same schema for the same version and subset, and a different one when
    // the version differs.
    EXPECT_EQ(GetSchema(kQuirVersion11, QUIR_SUBSET_M), GetSchema(kQuirVersion11, QUIR_SUBSET_M));
    EXPECT_NE(GetSchema(kQuirVersion11, QUIR_SUBSET_M), GetSchema(kQuirVersion12, QUIR_SUBSET_M));
}

TEST(SchemaItems, RootIsBuiltOnceAndAFailedBuildLeavesNone)
{
    CQuirSchema schema(kQuirVersion12, QUIR_SUBSET_FULL);
    // A static variable can be used in the lambda without a capture. It is set to 0 separately
    // because it would keep its count if the test were repeated in one process.
    static int builds;
    builds = 0;
    auto build = [](CQuirSchema& s) {
        ++builds;
        return BuildTestGrammar(s);
    };
    CQuirSchemaElement* first = schema.GetOrBuildRoot(QUIR_ROOT_DOCUMENT, build);
    EXPECT_EQ(schema.GetOrBuildRoot(QUIR_ROOT_DOCUMENT, build), first);
    EXPECT_EQ(builds, 1);
    auto failing = [](CQuirSchema&) -> CQuirSchemaElement* { throw std::bad_alloc(); };
    // The exception must not leave GetOrBuildRoot. The caller sees a null root instead.
    EXPECT_EQ(schema.GetOrBuildRoot(QUIR_ROOT_PAGE, failing), nullptr);
}

// Occurrences are tracked in the 32 bits of one unsigned integer, so index 31 is the last that
// fits. Index 32 must abort the read, as shifting by 32 would be undefined.
TEST(SchemaItems, IndexBeyondTheOccurrenceSetAborts)
{
    CQuirSchema schema(kQuirVersion12, QUIR_SUBSET_FULL);
    static const char16_t* names[33] = {};
    // Holds the characters that names points to. The array has a fixed size, so its strings do not
    // move while the pointers are in use.
    static std::u16string storage[33];
    std::unique_ptr<CQuirSchemaElement> wide(
        MakeElement({u"W", QUIR_OCCURS_ONE, kQuirMaskAll, kQuirVersion10, kQuirNeverDeprecated}, schema));
    for (int i = 0; i < 33; ++i) {
        // The second character runs from "A" to code 65 + 32 = 97, which is "a", so all 33 names
        // differ.
        storage[i] = u"a" + std::u16string(1, char16_t(u'A' + i));
        names[i] = storage[i].c_str();
        wide->AddAttribute(
            MakeAttribute({names[i], QUIR_OCCURS_OPTIONAL, kQuirMaskAll, kQuirVersion10, kQuirNeverDeprecated}, schema));
    }
    uint32_t occurred = 0;
    SaxValue value;
    value.kind = SAX_VALUE_TEXT;
    value.text = u"1";
    EXPECT_EQ(wide->ReadAttribute(names[31], &value, nullptr, occurred, nullptr), 0);
    EXPECT_THROW(wide->ReadAttribute(names[32], &value, nullptr, occurred, nullptr), CQuirReadAbort);
}

}  // namespace
