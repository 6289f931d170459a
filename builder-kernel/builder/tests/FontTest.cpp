#include <gtest/gtest.h>

#include <functional>

#include "FamilyTestSupport.h"
#include "objects/FontObject.h"

namespace {

std::string Write(CQOBFont& font, int32_t subset, int32_t version, int32_t* code)
{
    return WriteInElement(u"Font", [&](IXmlWriter* w) { return WriteFontElement(w, &font, subset, version); }, code);
}

// A font of ID 12 named "Body".
class FontWriting : public testing::Test
{
protected:
    void SetUp() override
    {
        m_font.SetID(12);
        m_font.SetFontName(u"Body");
        m_package.SetID(7);
    }

    CQOBFont m_font;
    CQOBFontPackage m_package;
};

TEST_F(FontWriting, NameOnlyFontInSubsetM)
{
    int32_t code = -1;
    EXPECT_EQ(Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code), "<Font ID=\"12\" FontName=\"Body\"/>");
    EXPECT_EQ(code, 0);
}

TEST_F(FontWriting, StyleAttributes)
{
    m_font.SetFamilyName(u"Serif");
    m_font.SetItalic(1);
    m_font.SetWeight(700);
    m_font.SetUnicodeText(false);
    int32_t code = -1;
    EXPECT_EQ(Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code),
              "<Font ID=\"12\" FontName=\"Body\" FamilyName=\"Serif\" Italic=\"1\" Weight=\"700\" UnicodeText=\"false\"/>");
}

TEST_F(FontWriting, EmptyNameFails)
{
    m_font.SetFontName(nullptr);
    int32_t code = -1;
    Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4201);
}

struct EncodingCase {
    int32_t encoding;
    int32_t subset;
    int32_t version;
    int32_t code;
    const char* word;
};

TEST_F(FontWriting, EncodingBySubsetAndVersion)
{
    const EncodingCase cases[] = {
        {1, QOB_SUBSET_M, QOB_VERSION_11, 0, "<none>"},
        {5, QOB_SUBSET_M, QOB_VERSION_11, 0, "<none>"},
        {0, QOB_SUBSET_M, QOB_VERSION_11, 0, "Symbol"},
        {2, QOB_SUBSET_FULL, QOB_VERSION_12, 0, "ShiftJIS"},
        {3, QOB_SUBSET_M, QOB_VERSION_12, 0, "PRC"},
        {4, QOB_SUBSET_M, QOB_VERSION_11, 0, "Big5"},
        {6, QOB_SUBSET_M, QOB_VERSION_11, 4205, "<none>"},
        {6, QOB_SUBSET_FULL, QOB_VERSION_10, 0, "<none>"},
        {3, QOB_SUBSET_FULL, QOB_VERSION_10, 0, "<none>"},
    };
    for (const EncodingCase& c : cases) {
        m_font.SetEncoding(c.encoding);
        int32_t code = -1;
        std::string xml = Write(m_font, c.subset, c.version, &code);
        EXPECT_EQ(code, c.code) << c.encoding << " " << c.version;
        EXPECT_EQ(AttributeOf(xml, "Font", "Encoding"), c.word) << c.encoding;
    }
}

TEST_F(FontWriting, SubsetARequiresAnEmbeddedProgramAndWritesNoEncoding)
{
    m_font.SetEncoding(6);
    int32_t code = -1;
    Write(m_font, QOB_SUBSET_A, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4202);
    m_font.AddFontFile()->SetClusterFont(&m_package, 1);
    std::string xml = Write(m_font, QOB_SUBSET_A, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(xml,
              "<Font ID=\"12\" FontName=\"Body\"><EmbeddedFont><Base FontName=\"Body\"/>"
              "<FontFileEx BaseRef=\"7\" Index=\"1\"/></EmbeddedFont></Font>");
}

TEST_F(FontWriting, FontFileHolderNeedsDataOrAClusterEntry)
{
    IQOBFontFile* file = m_font.AddFontFile();
    ASSERT_EQ(file, m_font.AddFontFile());
    int32_t code = -1;
    Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4204);
    file->SetClusterFont(&m_package, 0);
    Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4204);
    file->SetClusterFont(nullptr, 3);
    Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4204);
}

TEST_F(FontWriting, BaseCarriesTheEmbeddedNamesAndStyle)
{
    m_font.AddFontFile()->SetClusterFont(&m_package, 2);
    m_font.SetEmbeddedFontName(u"BodyEmbedded");
    m_font.SetEmbeddedFamilyName(u"Fam");
    m_font.SetEmbeddedItalic(1);
    m_font.SetEmbeddedWeight(400);
    int32_t code = -1;
    std::string xml = Write(m_font, QOB_SUBSET_M, QOB_VERSION_12, &code);
    EXPECT_NE(xml.find("<Base FontName=\"BodyEmbedded\" FamilyName=\"Fam\" Italic=\"1\" Weight=\"400\"/>"),
              std::string::npos)
        << xml;
}

struct WidthCase {
    int32_t defaultWidth;
    int32_t first;
    int32_t second;
    int32_t code;
    const char* defaultWidthText;
    const char* metricsText;
};

// DefaultVMetrics is written whenever either value differs from its default.
TEST_F(FontWriting, WidthTableDefaults)
{
    const WidthCase cases[] = {
        {1000, -880, 1000, 0, "<none>", "<none>"},
        {500, -880, 500, 0, "500", "[-880 500]"},
        {1000, -900, 1000, 0, "<none>", "[-900 1000]"},
        {1000, -900, 500, 0, "<none>", "[-900 500]"},
        {1000, -900, 0, 4206, "<none>", "<none>"},
        {1000, -880, -5, 4206, "<none>", "<none>"},
        {0, -880, 1000, 4206, "<none>", "<none>"},
    };
    for (const WidthCase& c : cases) {
        FontWidthsInfo info{c.defaultWidth, {c.first, c.second}, u"[1 [500 600]]", nullptr};
        m_font.SetFontWidthsInfo(&info);
        int32_t code = -1;
        std::string xml = Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code);
        EXPECT_EQ(code, c.code) << c.defaultWidth << " " << c.first << " " << c.second;
        EXPECT_EQ(AttributeOf(xml, "WidthTable", "DefaultWidth"), c.defaultWidthText);
        EXPECT_EQ(AttributeOf(xml, "WidthTable", "DefaultVMetrics"), c.metricsText);
        if (c.code == 0) {
            EXPECT_NE(xml.find("<Widths>[1 [500 600]]</Widths>"), std::string::npos) << xml;
        }
    }
    m_font.SetFontWidthsInfo(nullptr);
}

struct DescriptorCase {
    uint8_t italic;
    int32_t subset;
    int32_t version;
    int32_t code;
    const char* fragment;
};

TEST_F(FontWriting, DescriptorByVersion)
{
    const DescriptorCase cases[] = {
        {0, QOB_SUBSET_M, QOB_VERSION_10, 4207, nullptr},
        {0, QOB_SUBSET_A, QOB_VERSION_10, 4207, nullptr},
        {0, QOB_SUBSET_M, QOB_VERSION_11, 0, "<FontDescriptor FixedPitch=\"true\" Serif=\"false\"/>"},
        {1, QOB_SUBSET_M, QOB_VERSION_11, 4207, nullptr},
        {1, QOB_SUBSET_A, QOB_VERSION_11, 0, "/EmbeddedFont></Font>"},
        {1, QOB_SUBSET_FULL, QOB_VERSION_12, 0, "<FontDescriptor FixedPitch=\"true\" Serif=\"false\" Italic=\"true\"/>"},
    };
    m_font.AddFontFile()->SetClusterFont(&m_package, 1);
    for (const DescriptorCase& c : cases) {
        m_font.SetFontDescriptor(1, 0, c.italic);
        int32_t code = -1;
        std::string xml = Write(m_font, c.subset, c.version, &code);
        EXPECT_EQ(code, c.code) << int(c.italic) << " " << c.subset << " " << c.version;
        if (c.fragment != nullptr) {
            EXPECT_NE(xml.find(c.fragment), std::string::npos) << xml;
        }
    }
}

TEST(FontPackage, TablesAndEntriesAreChecked)
{
    CQOBFontPackage package;
    package.SetID(4);
    uint8_t program[] = {1, 2, 3};
    QOBNamedBuffer data{u"ttf", 3, program};
    int32_t index = -1;
    ASSERT_EQ(package.AddFontData(&data, &index), 0);
    EXPECT_EQ(index, 0);
    FontMapTableRecord empty{0, 0, 4, nullptr};
    EXPECT_EQ(package.AddMapTable(&empty, &index), 5);
    FontMapEntry entries[] = {{0x41, 36}, {0x42, 37}};
    FontMapTableRecord table{2, 0, 2, entries};
    ASSERT_EQ(package.AddMapTable(&table, &index), 0);
    EXPECT_EQ(index, 0);
    int32_t count = 0;
    EXPECT_EQ(package.AddFont(1, 0, &count), 5);
    EXPECT_EQ(package.AddFont(0, 1, &count), 5);
    EXPECT_TRUE(package.IsEmpty());
    EXPECT_FALSE(package.LeadsFontGroup());
    int32_t code = -1;
    WriteInElement(u"EmbeddedFontCluster", [&](IXmlWriter* w) { return WriteFontPackageElement(w, &package); }, &code);
    EXPECT_EQ(code, 4203);
    ASSERT_EQ(package.AddFont(0, 0, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(package.LeadsFontGroup());
}

TEST(FontFile, DataAndClusterReferenceReplaceEachOther)
{
    CQOBFontPackage package;
    package.SetID(9);
    CQOBFontFile file;
    uint8_t program[] = {7, 7};
    QOBNamedBuffer data{u"otf", 2, program};
    const QOBNamedBuffer* copy = file.SetFontData(&data);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy->data, program);
    program[0] = 0;
    EXPECT_EQ(copy->data[0], 7);
    file.SetClusterFont(&package, 2);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetClusterId(), 9);
    file.SetFontData(&data);
    EXPECT_EQ(file.GetClusterId(), 0);
    EXPECT_EQ(file.GetIndex(), 0);
}

}  // namespace
