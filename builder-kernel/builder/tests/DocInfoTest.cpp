// The document information in "__main.xml" and the custom objects of
// graphic units.
#include <gtest/gtest.h>

#include <memory>

#include "BuilderTestSupport.h"
#include "base/XmlWriter.h"
#include "document/Document.h"
#include "kernel/DocInfoWriter.h"

namespace {

// Each test starts with a new file holding one document, so settings made in one test can't reach
// another. SetUp uses ASSERT_NE on both pointers, which keeps the test body from running with a
// null document or info.
class DocInfo : public KernelTest
{
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        m_doc = NewFile()->AddDocument();
        ASSERT_NE(m_doc, nullptr);
        m_info = m_doc->GetDocInfo();
        ASSERT_NE(m_info, nullptr);
    }
    // The path is the same for each call, so a test that saves twice reads back the later book.
    // The code is returned rather than checked here because several tests expect a refusal.
    int32_t Save(int32_t version)
    {
        return m_file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_A, version, nullptr);
    }
    // Reads from the saved book, not from the info in memory, so a setter shows up here only after
    // the next successful Save.
    std::string Main() { return ReadBookItem(Path("book.quir"), "/__main.xml"); }

    // Both pointers are borrowed: the tests use them but never delete them.
    IQOBDoc* m_doc = nullptr;
    IQOBDocInfo* m_info = nullptr;
};

TEST_F(DocInfo, TextFieldsInOrderAndEscaped)
{
    m_info->SetTitle(u"Tom & Jerry <1>");
    m_info->SetAuthor(u"作者");
    m_info->SetKeywords(u"k");
    // An empty text counts as unset. The expected string below goes straight from the keywords to
    // the closing tag, which leaves no room for a subject element.
    m_info->SetSubject(u"");
    ASSERT_EQ(Save(QOB_VERSION_10), 0);
    std::string main = Main();
    // One search from the end of the document identifier to the end of the element checks the
    // order of the fields, the escaping and that nothing else stands between them.
    EXPECT_NE(main.find("</DocID><Title>Tom &amp; Jerry &lt;1&gt;</Title><Author>作者</Author>"
                        "<Keywords>k</Keywords></DocInfo>"),
              std::string::npos)
        << main;

    // Null takes back a title that was set and already saved once, so the second book has no title
    // element at all.
    m_info->SetTitle(nullptr);
    ASSERT_EQ(Save(QOB_VERSION_10), 0);
    EXPECT_EQ(Main().find("<Title>"), std::string::npos);
}

TEST_F(DocInfo, DocumentIdIsTheKeyInHex)
{
    // The key is reached through the implementing class. The cast is unchecked and relies on
    // AddDocument returning that class.
    auto* document = static_cast<CQOBDocument*>(m_doc);
    // Multiples of 17 give bytes with two equal hex digits: 0, 17 and 34 become 00, 11 and 22, and
    // 15 * 17 = 255 becomes FF. The sixteen values fit a byte and are all different, so a swapped
    // byte would show.
    for (int i = 0; i < 16; ++i)
        document->GetKey()->bytes[i] = static_cast<uint8_t>(i * 17);
    ASSERT_EQ(Save(QOB_VERSION_11), 0);
    EXPECT_NE(Main().find("<DocID>00112233445566778899AABBCCDDEEFF</DocID>"), std::string::npos);
}

TEST_F(DocInfo, CreatorRecordWritesItsThreeFieldsAlways)
{
    // Setting the name alone is enough to get the whole record. The date and the version then
    // appear as empty elements, while the identifier is left out.
    m_info->SetCreatorName(u"maker");
    ASSERT_EQ(Save(QOB_VERSION_10), 0);
    EXPECT_NE(Main().find("<CreatorInfo><Creator>maker</Creator><CreationDate></CreationDate><Version></Version>"
                          "</CreatorInfo>"),
              std::string::npos)
        << Main();

    // The record replaces the name set before. Its fourth field adds an identifier element after
    // the version.
    m_info->SetCreator(CreatorRecord{u"n", u"2024-01-01", u"5.0", u"id-7"});
    ASSERT_EQ(Save(QOB_VERSION_10), 0);
    EXPECT_NE(Main().find("<CreatorInfo><Creator>n</Creator><CreationDate>2024-01-01</CreationDate>"
                          "<Version>5.0</Version><CreatorID>id-7</CreatorID></CreatorInfo>"),
              std::string::npos);
}

TEST_F(DocInfo, ModifierNeedsVersionTwelveUnlessOnlyTheDateIsSet)
{
    // A lone date has a plain form that version 1.1 can hold, so the save succeeds and no modifier
    // record is written.
    m_info->SetModDate(u"2024-02-02");
    ASSERT_EQ(Save(QOB_VERSION_11), 0);
    std::string main = Main();
    EXPECT_NE(main.find("<ModDate>2024-02-02</ModDate>"), std::string::npos) << main;
    EXPECT_EQ(main.find("ModifierInfo"), std::string::npos);

    // With a name the date moves into the modifier record. The null version comes out as an empty
    // element and the null identifier as none.
    m_info->SetModifier(CreatorRecord{u"editor", u"2024-03-03", nullptr, nullptr});
    // Version 1.1 refuses the record instead of dropping the name. The save after it shows that
    // the same document can still be written in version 1.2.
    EXPECT_EQ(Save(QOB_VERSION_11), 4318);
    ASSERT_EQ(Save(QOB_VERSION_12), 0);
    EXPECT_NE(Main().find("<ModifierInfo><Modifier>editor</Modifier><ModDate>2024-03-03</ModDate>"
                          "<Version></Version></ModifierInfo>"),
              std::string::npos)
        << Main();
}

struct DocTypeCase {
    int32_t type;
    int32_t version;
    // The value Save must return. When it is not 0, the word below is not looked at.
    int32_t code;
    const char* word;  // null: no "DocType"
};

// The fixture already derives from testing::Test, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class DocTypes : public DocInfo, public testing::WithParamInterface<DocTypeCase>
{
};

TEST_P(DocTypes, WordOrCode)
{
    const DocTypeCase& c = GetParam();
    m_info->SetDocType(c.type);
    ASSERT_EQ(Save(c.version), c.code);
    // A refused save leaves no book of this test to read.
    if (c.code != 0)
        return;
    if (c.word == nullptr)
        EXPECT_EQ(Main().find("DocType"), std::string::npos);
    else
        EXPECT_NE(Main().find(std::string("<DocType>") + c.word + "</DocType>"), std::string::npos);
}

// Type 0 writes nothing, and types from 1 up have a word. The limit depends on the version: 5 is
// refused in 1.1 but accepted in 1.2, while 7 and -1 are refused even in 1.2.
INSTANTIATE_TEST_SUITE_P(Types, DocTypes,
                         testing::Values(DocTypeCase{0, QOB_VERSION_10, 0, nullptr},
                                         DocTypeCase{1, QOB_VERSION_10, 0, "Normal"},
                                         DocTypeCase{3, QOB_VERSION_11, 0, "NewsPaper"},
                                         DocTypeCase{4, QOB_VERSION_11, 0, "Magzine"},
                                         DocTypeCase{5, QOB_VERSION_11, 4313, nullptr},
                                         DocTypeCase{5, QOB_VERSION_12, 0, "Comic"},
                                         DocTypeCase{6, QOB_VERSION_12, 0, "Journal"},
                                         DocTypeCase{7, QOB_VERSION_12, 4313, nullptr},
                                         DocTypeCase{-1, QOB_VERSION_12, 4313, nullptr}));

TEST_F(DocInfo, CoverAndMetadataAreStoredAtTheRoot)
{
    auto* document = static_cast<CQOBDocument*>(m_doc);
    // The key appears in the names of the stored items, so bytes 0 to 15 make those names
    // predictable: 00, 01 and so on up to 0F.
    for (int i = 0; i < 16; ++i)
        document->GetKey()->bytes[i] = static_cast<uint8_t>(i);
    uint8_t picture[] = {0xFF, 0xD8, 0xFF, 0xE0, 1, 2, 3};
    QOBNamedBuffer cover{u"jpg", sizeof picture, picture};
    // The returned pointer is the info's copy, not the caller's buffer. The change to the picture
    // afterwards must therefore not reach the book.
    const QOBNamedBuffer* copy = m_info->SetCover(&cover);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->data, picture);
    picture[4] = 9;  // the info keeps its own copy
    std::string metadata = "<meta/>";
    QOBNamedBuffer meta{u"xml", static_cast<uint32_t>(metadata.size()), reinterpret_cast<uint8_t*>(metadata.data())};
    ASSERT_NE(m_info->SetMetadata(&meta), nullptr);
    ASSERT_EQ(Save(QOB_VERSION_12), 0);

    // An item name is built from "DocInfo", the key in hex, the role of the item, and the buffer's
    // name as its extension, here "jpg".
    const std::string coverName = "DocInfo000102030405060708090A0B0C0D0E0FCover.jpg";
    EXPECT_NE(Main().find("<Cover>" + coverName + "</Cover>"), std::string::npos) << Main();
    EXPECT_NE(Main().find("<Metadata>DocInfo000102030405060708090A0B0C0D0E0FMetadata.xml</Metadata>"),
              std::string::npos);
    // The fifth byte must still be 1, the value at the time of SetCover, and not the 9 written
    // into the caller's array later.
    EXPECT_EQ(ReadBookItem(Path("book.quir"), "/" + coverName), std::string("\xFF\xD8\xFF\xE0\x01\x02\x03", 7));
    EXPECT_EQ(ReadBookItem(Path("book.quir"), "/DocInfo000102030405060708090A0B0C0D0E0FMetadata.xml"), metadata);

    // Null removes the stored cover, so null is the right result here and not a failure.
    EXPECT_EQ(m_info->SetCover(nullptr), nullptr);
    ASSERT_EQ(Save(QOB_VERSION_12), 0);
    EXPECT_EQ(Main().find("<Cover>"), std::string::npos);
}

TEST_F(DocInfo, CustomItemsNeedVersionElevenAndANAme)
{
    m_info->AddCustomInfo(u"Publisher", u"House");
    // An item without a name is skipped silently when saved, while the null value of the next item
    // is kept as an empty one.
    m_info->AddCustomInfo(u"", u"dropped");
    m_info->AddCustomInfo(u"Empty", nullptr);
    EXPECT_EQ(Save(QOB_VERSION_10), 4319);
    ASSERT_EQ(Save(QOB_VERSION_11), 0);
    std::string main = Main();
    // The two elements are searched as one string, which also shows that they keep the order of
    // the calls and that the nameless item left nothing between them.
    EXPECT_NE(main.find("<CustomInfo ItemName=\"Publisher\" ItemValue=\"House\"/>"
                        "<CustomInfo ItemName=\"Empty\" ItemValue=\"\"/>"),
              std::string::npos)
        << main;
    EXPECT_EQ(main.find("dropped"), std::string::npos);
}

struct CustomObjectCase {
    const char16_t* name;
    const char16_t* version;
    std::vector<std::pair<const char16_t*, const char16_t*>> properties;
    // The result expected from WriteCustomObject, not from the setters: bad values are accepted by
    // the object and found only when it is written.
    int32_t code;
};

class CustomObjects : public testing::TestWithParam<CustomObjectCase>
{
};

TEST_P(CustomObjects, CheckedWhenWritten)
{
    const CustomObjectCase& c = GetParam();
    // The caller owns the object that CreateCustomObject returns.
    std::unique_ptr<IQOBCustomObject> object(CreateCustomObject());
    object->SetAppName(c.name);
    object->SetAppVersion(c.version);
    for (const auto& [type, data] : c.properties)
        object->AddProperty(type, data);
    // No case expects -1, so a code that was never filled in fails the comparison below.
    int32_t code = -1;
    std::string xml = CaptureXml(
        [&](IXmlWriter* writer) {
            // WriteCustomObject adds just the attributes and the properties, so the element around
            // them is opened and closed here. It is closed after a failure too, and the result is
            // kept until then.
            writer->StartElement(u"CustomObject");
            int32_t result = WriteCustomObject(writer, object.get());
            writer->EndElement(u"CustomObject");
            return result;
        },
        &code);
    EXPECT_EQ(code, c.code);
    // One case succeeds, so its text can stand here as a constant. A second successful case would
    // need its own expected text.
    if (c.code == 0) {
        EXPECT_EQ(xml, "<CustomObject AppName=\"app\" AppVersion=\"2.0\"><Property Type=\"t\" Data=\"d &amp; e\"/>"
                       "<Property Type=\"u\" Data=\"\"/></CustomObject>");
    }
}

// A null name and an empty version give the same code. An object needs at least one property, and
// an empty type is caught even behind a good property. Null data is allowed and becomes an empty
// attribute.
INSTANTIATE_TEST_SUITE_P(
    Cases, CustomObjects,
    testing::Values(CustomObjectCase{u"app", u"2.0", {{u"t", u"d & e"}, {u"u", nullptr}}, 0},
                    CustomObjectCase{nullptr, u"2.0", {{u"t", u"d"}}, 4405},
                    CustomObjectCase{u"app", u"", {{u"t", u"d"}}, 4405},
                    CustomObjectCase{u"app", u"2.0", {}, 1},
                    CustomObjectCase{u"app", u"2.0", {{u"t", u"d"}, {u"", u"d"}}, 4406}));

// A null writer must be answered with a code before anything is written through it.
TEST(CustomObjectWriter, RefusesMissingArguments)
{
    std::unique_ptr<IQOBCustomObject> object(CreateCustomObject());
    EXPECT_EQ(WriteCustomObject(nullptr, object.get()), 5);
    EXPECT_EQ(WriteDocInfo(nullptr, nullptr, QOB_VERSION_12), 5);
}

}  // namespace
