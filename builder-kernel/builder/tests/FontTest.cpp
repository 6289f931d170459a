/*
 * Checks the XML that fonts and font packages are written as, the codes that refused input gives,
 * and the stored form of a font cluster in a saved book. The FontWriting tests set fields on one
 * font and compare the text or code for a given subset and version. The package and font file
 * tests call the objects directly, with tiny arrays as programs. The FontClusterBook tests fill a
 * public and a page cluster with identical generated content, save a book and compare the two
 * items byte for byte.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "FamilyTestSupport.h"
#include "objects/FontObject.h"

namespace {

// WriteInElement supplies the IXmlWriter and returns the text, while the result of
// WriteFontElement arrives in code. Callers preset code to -1, so a write that stored no result
// cannot pass for success.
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
        // This ID is what FontFileEx carries as BaseRef, hence the 7 in the expected XML below.
        m_package.SetID(7);
    }

    CQOBFont m_font;
    CQOBFontPackage m_package;
};

// The comparison covers the whole element, so it also shows that family, weight and the other
// unset fields leave no attribute behind.
TEST_F(FontWriting, NameOnlyFontInSubsetM)
{
    int32_t code = -1;
    EXPECT_EQ(Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code), "<Font ID=\"12\" FontName=\"Body\"/>");
    EXPECT_EQ(code, 0);
}

// The attribute order is part of the expectation. UnicodeText is written although its value is
// false, whereas the untouched font in the test above has no such attribute.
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

// The setter reports nothing for a null name; the failure shows at the write, as 4201.
TEST_F(FontWriting, EmptyNameFails)
{
    m_font.SetFontName(nullptr);
    int32_t code = -1;
    Write(m_font, QOB_SUBSET_M, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4201);
}

// One row: the encoding and the target to write for, then the expected code and the Encoding
// attribute, with the none marker standing for an absent one.
struct EncodingCase {
    int32_t encoding;
    int32_t subset;
    int32_t version;
    int32_t code;
    const char* word;
};

// Encodings 1 and 5 succeed without an attribute, while 0, 2, 3 and 4 have a word. Encoding 6
// fails with 4205 at version 11 in subset M. At version 10 in the full subset nothing is written
// and nothing fails: 3, which gives PRC at version 12, and 6 both pass silently.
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
        // Reset in each pass, so that a 0 left by the row before cannot satisfy this one.
        int32_t code = -1;
        std::string xml = Write(m_font, c.subset, c.version, &code);
        EXPECT_EQ(code, c.code) << c.encoding << " " << c.version;
        EXPECT_EQ(AttributeOf(xml, "Font", "Encoding"), c.word) << c.encoding;
    }
}

// Encoding 6 gives 4205 in subset M at this version. Here the first write stops at 4202 for the
// absent program, and once that is there the write succeeds, so subset A does not judge the
// encoding.
TEST_F(FontWriting, SubsetARequiresAnEmbeddedProgramAndWritesNoEncoding)
{
    m_font.SetEncoding(6);
    int32_t code = -1;
    Write(m_font, QOB_SUBSET_A, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 4202);
    m_font.AddFontFile()->SetClusterFont(&m_package, 1);
    // code still holds 4202 from the first write, so the 0 expected next must come from this one.
    std::string xml = Write(m_font, QOB_SUBSET_A, QOB_VERSION_11, &code);
    EXPECT_EQ(code, 0);
    // No embedded name was set, so Base repeats the name of the font itself.
    EXPECT_EQ(xml,
              "<Font ID=\"12\" FontName=\"Body\"><EmbeddedFont><Base FontName=\"Body\"/>"
              "<FontFileEx BaseRef=\"7\" Index=\"1\"/></EmbeddedFont></Font>");
}

// Three ways of having a holder without a usable program all give 4204: nothing set, a package
// with index 0, and an index without a package. Index 0 is no entry; the tests that succeed use 1
// or more.
TEST_F(FontWriting, FontFileHolderNeedsDataOrAClusterEntry)
{
    IQOBFontFile* file = m_font.AddFontFile();
    // A second call returns the holder that is already there, which is why a test can call
    // AddFontFile again instead of keeping the pointer.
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

// Embedded names and style take the place of the font's own in Base: the font is still called
// Body, yet Base says BodyEmbedded. The test searches for the Base element alone, so the rest of
// the output may change freely.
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

// first and second are the two numbers of DefaultVMetrics, in the order they are written.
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
    // The first row writes neither attribute, which makes 1000, -880 and 1000 the defaults. The
    // second sets the width and the second number to 500: both attributes appear, and -880 is
    // written too, because the pair goes out whole. A width of 0, or a second number of 0 or -5,
    // fails with 4206.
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
        // The record lives for one pass, and the write that uses it happens within that pass.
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
    // The records of the loop are gone by now, so the font is left with no widths set.
    m_font.SetFontWidthsInfo(nullptr);
}

// fragment is text that must occur in the XML; it is null for the rows that fail, whose output is
// not looked at.
struct DescriptorCase {
    uint8_t italic;
    int32_t subset;
    int32_t version;
    int32_t code;
    const char* fragment;
};

// Fixed pitch and serif stay at 1 and 0 while italic varies. Version 10 refuses the descriptor
// with 4207 in both subsets tried. At version 11 subset M takes it upright but refuses it italic,
// whereas subset A accepts the italic one and leaves the descriptor out: its fragment shows Font
// closing right after EmbeddedFont. Version 12 writes the Italic attribute.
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
    // Subset A fails with 4202 without an embedded program, which would hide the result its rows
    // are about.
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

// Takes a package from empty to its first font. Programs and map tables are stored first and
// numbered from 0; AddFont then joins one of each by index, and until that happens the package
// counts as empty.
TEST(FontPackage, TablesAndEntriesAreChecked)
{
    CQOBFontPackage package;
    package.SetID(4);
    uint8_t program[] = {1, 2, 3};
    QOBNamedBuffer data{u"ttf", 3, program};
    int32_t index = -1;
    ASSERT_EQ(package.AddFontData(&data, &index), 0);
    EXPECT_EQ(index, 0);
    // A table with no entries is refused with 5 and takes no number, so the valid table added next
    // still gets index 0.
    FontMapTableRecord empty{0, 0, 4, nullptr};
    EXPECT_EQ(package.AddMapTable(&empty, &index), 5);
    FontMapEntry entries[] = {{0x41, 36}, {0x42, 37}};
    FontMapTableRecord table{2, 0, 2, entries};
    ASSERT_EQ(package.AddMapTable(&table, &index), 0);
    EXPECT_EQ(index, 0);
    int32_t count = 0;
    // One program and one table exist, both at index 0. The pairs (1, 0) and (0, 1) are each one
    // past the end on one side, and the refused calls leave no font behind.
    EXPECT_EQ(package.AddFont(1, 0, &count), 5);
    EXPECT_EQ(package.AddFont(0, 1, &count), 5);
    EXPECT_TRUE(package.IsEmpty());
    EXPECT_FALSE(package.LeadsFontGroup());
    int32_t code = -1;
    // Stored programs and tables are not enough to write the element: without a font the result is
    // 4203.
    WriteInElement(u"EmbeddedFontCluster", [&](IXmlWriter* w) { return WriteFontPackageElement(w, &package); }, &code);
    EXPECT_EQ(code, 4203);
    ASSERT_EQ(package.AddFont(0, 0, &count), 0);
    EXPECT_EQ(count, 1);
    EXPECT_TRUE(package.LeadsFontGroup());
}

// A font file holds either its own data or a cluster reference, and setting one clears the other.
// After data is set, the cluster ID and the index both read 0 again.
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
    // Overwriting the source and still reading 7 shows that the file keeps its own copy of the
    // bytes.
    program[0] = 0;
    EXPECT_EQ(copy->data[0], 7);
    file.SetClusterFont(&package, 2);
    EXPECT_EQ(file.GetData(), nullptr);
    EXPECT_EQ(file.GetClusterId(), 9);
    file.SetFontData(&data);
    EXPECT_EQ(file.GetClusterId(), 0);
    EXPECT_EQ(file.GetIndex(), 0);
}

// Programs of a few hundred kilobytes, compressible like real ones (runs of
// repeated records with varying bytes between), and their maps.
void FillCluster(IQOBFontPackage* package, int32_t fonts, uint32_t seed)
{
    for (int32_t f = 0; f < fonts; ++f) {
        // The length grows with the number of the font: 90000, 97919 and 105838 bytes for three
        // fonts.
        std::vector<uint8_t> program(90000 + 7919 * static_cast<size_t>(f));
        uint32_t state = seed + static_cast<uint32_t>(f);
        for (size_t i = 0; i < program.size(); ++i) {
            // Unsigned arithmetic wraps by definition, so equal seeds give equal bytes everywhere.
            // The cluster comparisons rest on that.
            state = state * 1103515245u + 12345u;
            // In each run of 64 bytes the first 40 repeat their position and the other 24 take the
            // top byte of the generator.
            program[i] = i % 64 < 40 ? static_cast<uint8_t>(i % 64) : static_cast<uint8_t>(state >> 24);
        }
        QOBNamedBuffer data{u"ttf", static_cast<uint32_t>(program.size()), program.data()};
        int32_t fontIndex = -1;
        // A failed ASSERT leaves this function but not the test that called it.
        ASSERT_EQ(package->AddFontData(&data, &fontIndex), 0);
        std::vector<FontMapEntry> entries;
        // The first font maps 90 codes, 0x20 to 0x79, to the values 3 to 92. Each further font has
        // one code more.
        for (int32_t code = 0x20; code < 0x20 + 90 + f; ++code)
            entries.push_back({code, code - 0x1D});
        FontMapTableRecord table{static_cast<int32_t>(entries.size()), 0, 2, entries.data()};
        int32_t tableIndex = -1;
        ASSERT_EQ(package->AddMapTable(&table, &tableIndex), 0);
        int32_t count = 0;
        // The indexes handed back are used rather than f, because the package may already hold
        // programs from an earlier call.
        ASSERT_EQ(package->AddFont(fontIndex, tableIndex, &count), 0);
    }
}

// The bytes as stored of the item at `path`; empty when there is none.
std::string StoredItemBytes(const std::vector<StoredItem>& items, const std::string& path)
{
    for (const StoredItem& item : items)
        if (item.path == path)
            return item.bytes;
    return {};
}

// The directory count of an "!EFC" stream (its offset at byte 10).
uint32_t ClusterEntries(const std::string& stream)
{
    // Reads four bytes, lowest first: 2C 01 00 00 gives 300. Bytes beyond the end count as zero,
    // so a bad offset gives a wrong number instead of a read outside the stream.
    auto at = [&](size_t offset) {
        uint32_t value = 0;
        for (int b = 0; b < 4 && offset + b < stream.size(); ++b)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(stream[offset + b])) << (8 * b);
        return value;
    };
    // Fourteen bytes are the least that hold the whole offset field at bytes 10 to 13.
    if (stream.size() < 14 || stream.compare(0, 4, "!EFC") != 0)
        return 0;
    return at(at(10));
}

// A public embedded font cluster, coded beside the save, beside a page's
// cluster of the same content, which the package codes as it stores it.
class FontClusterBook : public BookTest
{
protected:
    void SetUp() override
    {
        BookTest::SetUp();
        // A fatal failure in the base SetUp returns from that function alone. Without this check
        // the lines below would use a document that may not be there.
        if (HasFatalFailure())
            return;
        m_public = Make<IQOBFontPackage>(QOB_KIND_FONT_PACKAGE);
        m_onPage = Make<IQOBFontPackage>(QOB_KIND_FONT_PACKAGE);
        ASSERT_NE(m_public, nullptr);
        ASSERT_NE(m_onPage, nullptr);
        m_doc->GetPublicRes()->AddObject(m_public);
        m_res->AddObject(m_onPage);
        // Named now: a save page by page lets go of the page's objects.
        m_publicItem = "/Doc_1/Res/EmbeddedFontCluster_" + std::to_string(m_public->GetID()) + ".efc";
        m_pageItem = "/Doc_1/Page_1/Res/EmbeddedFontCluster_" + std::to_string(m_onPage->GetID()) + ".efc";
    }


    // Both clusters' items of the saved book: stored the same, decoding to
    // the same stream of `entries` fonts.
    void ExpectTheSameItems(uint32_t entries)
    {
        const std::vector<StoredItem> items = StoredBookItems(BookPath());
        const std::string coded = StoredItemBytes(items, m_publicItem);
        const std::string byPackage = StoredItemBytes(items, m_pageItem);
        // A missing item gives empty bytes, and two missing ones would compare equal.
        ASSERT_GT(coded.size(), 1000u);
        // Compared as a bool, so that a mismatch prints two sizes and not the stored bytes.
        EXPECT_TRUE(coded == byPackage) << coded.size() << " stored bytes against " << byPackage.size();
        const std::string stream = ReadBookItem(BookPath(), m_publicItem);
        EXPECT_EQ(ClusterEntries(stream), entries);
        EXPECT_TRUE(stream == ReadBookItem(BookPath(), m_pageItem));
    }

    IQOBFontPackage* m_public = nullptr;
    IQOBFontPackage* m_onPage = nullptr;
    std::string m_publicItem;
    std::string m_pageItem;
};

// The same seed and count make the two clusters equal. The save in one go comes first, because the
// save page by page lets go of the page's objects, and with them the cluster on the page.
TEST_F(FontClusterBook, ItemCodedBesideTheSaveIsStoredAsThePackageCodesIt)
{
    FillCluster(m_public, 3, 11);
    FillCluster(m_onPage, 3, 11);
    for (const bool progressive : {false, true}) {
        SCOPED_TRACE(progressive ? "page by page" : "in one go");
        if (progressive) {
            ASSERT_EQ(m_file->BeginSave(U16(BookPath()).c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 0);
            ASSERT_EQ(m_doc->FlushPages(-1), 0);
            ASSERT_EQ(m_file->EndSave(), 0);
        } else {
            ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
        }
        ExpectTheSameItems(3);
        if (HasFailure())
            return;
    }
}

// Adding a program discards the prepared item, a new PrepareItem picks up the larger content, and
// the save uses the item up. Two fonts and one more make the 3 expected at the end; a stale item
// would hold 2.
TEST_F(FontClusterBook, ChangeAfterTheItemWasPreparedIsInTheBook)
{
    FillCluster(m_public, 2, 5);
    FillCluster(m_onPage, 2, 5);
    auto* package = FinalCast<CQOBFontPackage>(static_cast<IQOBObject*>(m_public));
    ASSERT_NE(package, nullptr);
    package->PrepareItem();
    EXPECT_TRUE(package->ItemPrepared());
    // Another program after the item was being coded: the coded bytes go.
    FillCluster(m_public, 1, 9);
    FillCluster(m_onPage, 1, 9);
    EXPECT_FALSE(package->ItemPrepared());
    package->PrepareItem();
    package->PrepareItem();  // once is enough
    EXPECT_TRUE(package->ItemPrepared());
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    EXPECT_FALSE(package->ItemPrepared());
    ExpectTheSameItems(3);
}

// Nothing here calls PrepareItem: the flush itself starts the coding of the public cluster. The
// page's cluster has both programs before the save begins, since the flush writes the page. The
// public one gets its second between the flush and EndSave, which must drop the item and code it
// again.
TEST_F(FontClusterBook, ClusterCompleteAtAFlushIsCodedBesideItAndDroppedWhenItGrows)
{
    // Two calls of one font, not one call of two: a second font in the same call would be 7919
    // bytes longer and could not match the public cluster, which is filled in two calls.
    FillCluster(m_onPage, 1, 21);
    FillCluster(m_onPage, 1, 22);
    FillCluster(m_public, 1, 21);
    auto* package = FinalCast<CQOBFontPackage>(static_cast<IQOBObject*>(m_public));
    ASSERT_NE(package, nullptr);
    ASSERT_EQ(m_file->BeginSave(U16(BookPath()).c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 0);
    ASSERT_EQ(m_doc->FlushPages(-1), 0);
    EXPECT_TRUE(package->ItemPrepared());
    FillCluster(m_public, 1, 22);
    EXPECT_FALSE(package->ItemPrepared());
    ASSERT_EQ(m_file->EndSave(), 0);
    ExpectTheSameItems(2);
}

TEST(FontPackage, EmptyPackagesPrepareNothingAndPreparedOnesWaitForTheirThread)
{
    CQOBFontPackage empty;
    empty.PrepareItem();
    EXPECT_FALSE(empty.ItemPrepared());
    // A prepared package destroyed before its write waits for its thread.
    auto prepared = std::make_unique<CQOBFontPackage>();
    FillCluster(prepared.get(), 1, 3);
    prepared->PrepareItem();
    EXPECT_TRUE(prepared->ItemPrepared());
    // Destroys the package without a write; the test passes if this returns.
    prepared.reset();
}

}  // namespace
