/*
 * Saves documents to real files in a temporary folder and opens the result again to see what
 * arrived. A save writes the objects that can be reached from the trailer, under new numbers
 * without gaps, taking changes made in memory into account. The tests cover a plain save, edited
 * and added objects, the choice of new object numbers, saving over the opened file, and paths that
 * cannot be written. Objects added in memory need a number from AssignNewObjectNumber and a
 * reference from something reachable before the save.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "PdfTestSupport.h"
#include "hul/PdfBodies.h"
#include "object/PdfValueHelpers.h"

namespace {

// Length counts the data alone, without the line breaks around it.
std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Numbers 10 and 11 are left out and nothing refers to 12, so nine objects are reachable, 9 of
// them through Info alone. As 12 is the highest number, Size is 13. The font is on the tree node
// and both pages inherit it.
std::string SourceFile()
{
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] "
                         "/Resources << /Font << /F1 7 0 R >> >> >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R /Annots [8 0 R] >>"},
                     {4, "<< /Type /Page /Parent 2 0 R /Contents 6 0 R >>"},
                     {5, Stream("BT /F1 12 Tf 10 10 Td (first page) Tj ET")},
                     {6, Stream("BT /F1 12 Tf 10 10 Td (second page) Tj ET")},
                     {7, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"},
                     {8, "<< /Type /Annot /Subtype /Text /Rect [0 0 5 5] /Contents (note) >>"},
                     {9, "<< /Title (Saved) >>"},
                     {12, "(unreachable)"}},
                    "/Root 1 0 R /Info 9 0 R");
}

class SaveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_folder = MakeTempFolder("save");
        // A fatal failure here keeps the test body from running, so no test writes to a path
        // without its folder.
        ASSERT_FALSE(m_folder.empty());
    }
    void TearDown() override { std::filesystem::remove_all(m_folder); }
    std::string Path(const char* name) const { return m_folder + "/" + name; }
    // Turns each byte into one UTF-16 unit, which keeps a path the same as long as it is ASCII.
    static std::u16string Wide(const std::string& path) { return std::u16string(path.begin(), path.end()); }
    static std::string ReadFile(const std::string& path)
    {
        // Binary mode matters: offsets in the file count bytes, and a translation of line ends
        // would shift them.
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string m_folder;
};

TEST_F(SaveTest, WritesEveryReachableObjectDenselyNumbered)
{
    MemoryDoc source(SourceFile());
    ASSERT_TRUE(source.opened);
    ASSERT_TRUE(source.doc.SaveToPath(Wide(Path("out.pdf")).c_str()));
    const std::string bytes = ReadFile(Path("out.pdf"));
    EXPECT_EQ(bytes.find("unreachable"), std::string::npos);
    MemoryDoc saved(bytes);
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.doc.GetXRef()->GetSize(), 11);  // entry 0, nine objects, one free number after them
    EXPECT_EQ(saved.doc.GetPageCount(), 2);
    EXPECT_EQ(saved.doc.GetXRef()->GetRootNum(), 1);
    CHULObjectHandle info = saved.doc.GetXRef()->GetTrailer().DictGet(PdfNames::Info);
    EXPECT_EQ(info.DictGetResolvedByName("Title").GetStringBytes(), "Saved");
    // Room for 32 characters and the closing zero. The first part of ID must be the identifier the
    // source reports; the second is not compared.
    char id[33];
    source.doc.GetFileID(id);
    EXPECT_NE(bytes.find("/ID [<" + std::string(id) + "><"), std::string::npos);
    // Finding the text shows that the content stream arrived whole and is still tied to the right
    // page under its new number.
    EXPECT_EQ(saved.doc.GetPage(2)->GetPageText(false).find(u"second page") != std::u16string::npos, true);
    // No file is left beside the target.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        files += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(files, 1);
}

TEST_F(SaveTest, ObjectsInMemoryAndTheChangeList)
{
    MemoryDoc source(SourceFile());
    ASSERT_TRUE(source.opened);
    // A page dictionary for writing, changed in memory, is what is written.
    CHULObjectHandle page = source.doc.GetPage(2)->GetResources();
    CHULObjectHandle rotate;
    rotate.InitInteger(90);
    // No change entry is added for the page: the edited dictionary alone is enough for the save to
    // write it.
    page.DictSet(PdfNames::Rotate, rotate);
    // A new object numbered from Size up, referenced from the catalog.
    CHULObjectHandle extra;
    extra.InitDictionary(source.doc.GetXRef(), false, 0, 0);
    extra.DictSetByName("Made", rotate);
    const int32_t number = source.doc.AssignNewObjectNumber(extra);
    // The highest number in the source is 12, so the first new one is 13, although 10 and 11 are
    // unused.
    EXPECT_EQ(number, 13);
    // A null object gets no number; 0 says so.
    EXPECT_EQ(source.doc.AssignNewObjectNumber(CHULObjectHandle()), 0);
    CHULObjectHandle ref;
    ref.InitRef(number, 0);
    // Without this reference the new object would be unreachable and left out, like object 12.
    source.doc.GetCatalog().DictSetByName("Extra", ref);
    // A new annotation (change 2) in page 1's Annots, the old one removed (3).
    CHULObjectHandle note;
    note.InitDictionary(source.doc.GetXRef(), false, 0, 0);
    note.DictSetByName("Made", rotate);
    const int32_t noteNumber = source.doc.AssignNewObjectNumber(note);
    CHULObjectHandle annots = source.doc.GetPage(1)->GetResources().DictGet(PdfNames::Annots);
    CHULObjectHandle noteRef;
    noteRef.InitRef(noteNumber, 0);
    // Added behind the reference to object 8, so the new annotation has index 1 and the old one
    // index 0.
    annots.ArrayAdd(noteRef);
    auto* added = new CPdfAnnotEntry();
    added->dict = note;
    added->change = 2;
    source.doc.AddChange(added);
    auto* removed = new CPdfAnnotEntry();
    // Object 8 stays listed in Annots; it is the change entry that marks it as removed.
    removed->dict = source.doc.GetXRef()->Fetch(8, 0);
    removed->change = 3;
    source.doc.AddChange(removed);
    ASSERT_EQ(source.doc.GetChangeList().size(), 2u);

    ASSERT_TRUE(source.doc.SaveToPath(Wide(Path("out.pdf")).c_str()));
    MemoryDoc saved(ReadFile(Path("out.pdf")));
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.doc.GetPage(2)->GetRotate(), 90);
    EXPECT_EQ(saved.doc.GetCatalog().DictGetResolvedByName("Extra").DictGetResolvedByName("Made").GetInteger(), 90);
    CHULObjectHandle savedAnnots = saved.doc.GetPage(1)->GetDict().DictGet(PdfNames::Annots);
    // The removed annotation keeps its place as a reference to nothing, so the array still has two
    // elements and the index of the new one does not move.
    ASSERT_EQ(savedAnnots.ArrayGetCount(), 2);
    EXPECT_TRUE(savedAnnots.ArrayGetAt(0).IsNull());  // the removed one
    EXPECT_EQ(savedAnnots.ArrayGetAt(1).GetType(), PDFOBJ_DICTIONARY);
}

TEST_F(SaveTest, NewNumbersLieAboveEveryNumberTheFileNames)
{
    // Size is 6; the second page names 40 0 R, which the file lacks, and a
    // temporary's number, which no file may name.
    MemoryDoc source(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                               {2, "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 200 200] >>"},
                               {3, "<< /Type /Page /Parent 2 0 R /Contents 5 0 R >>"},
                               {4, "<< /Type /Page /Parent 2 0 R /Dangling [7 0 R 40 0 R] /Temporary -1 0 R >>"},
                               {5, Stream("0 0 10 10 re f")}},
                              "/Root 1 0 R"));
    ASSERT_TRUE(source.opened);
    // Size alone would make 6 the first new number and 7 the second. Object 7 would then turn up
    // where page 2 has a dangling reference.
    ASSERT_EQ(source.doc.GetXRef()->GetSize(), 6);
    CHULObjectHandle made;
    made.InitInteger(7);
    auto newDict = [&]() {
        CHULObjectHandle dict;
        dict.InitDictionary(source.doc.GetXRef(), false, 0, 0);
        dict.DictSetByName("Made", made);
        return dict;
    };
    CHULObjectHandle temporary = PdfNewDictionary(&source.doc, true, 0);
    // Temporaries have negative numbers. This one is registered so that the document knows such an
    // object while the file contains a reference to -1.
    ASSERT_LT(temporary.GetObjNum(), 0);
    source.doc.RegisterObject(temporary);
    CHULObjectHandle first = newDict();
    CHULObjectHandle second = newDict();
    // 41 is one above the highest number the file mentions, the 40 in Dangling, even though no
    // object 40 exists.
    EXPECT_EQ(source.doc.AssignNewObjectNumber(first), 41);
    EXPECT_EQ(source.doc.AssignNewObjectNumber(second), 42);
    CHULObjectHandle refs;
    refs.InitArray(source.doc.GetXRef(), false, 0, 0);
    for (int32_t number : {41, 42}) {
        CHULObjectHandle ref;
        ref.InitRef(number, 0);
        refs.ArrayAdd(ref);
    }
    source.doc.GetCatalog().DictSetByName("Extra", refs);

    ASSERT_TRUE(source.doc.SaveToPath(Wide(Path("out.pdf")).c_str()));
    MemoryDoc saved(ReadFile(Path("out.pdf")));
    ASSERT_TRUE(saved.opened);
    CHULObjectHandle extra = saved.doc.GetCatalog().DictGetResolvedByName("Extra");
    // The save may renumber both objects, so they are reached through the catalog and not by 41
    // and 42.
    ASSERT_EQ(extra.ArrayGetCount(), 2);
    EXPECT_EQ(extra.ArrayGetAt(0).DictGetResolvedByName("Made").GetInteger(), 7);
    EXPECT_EQ(extra.ArrayGetAt(1).DictGetResolvedByName("Made").GetInteger(), 7);
    // The dangling references still lead nowhere.
    CHULObjectHandle page = saved.doc.GetPage(2)->GetDict();
    CHULObjectHandle dangling = page.DictGetResolvedByName("Dangling");
    ASSERT_EQ(dangling.ArrayGetCount(), 2);
    EXPECT_TRUE(dangling.ArrayGetAt(0).IsNull());
    EXPECT_TRUE(dangling.ArrayGetAt(1).IsNull());
    // A value here would mean that the reference in the file had been matched with an object that
    // exists in memory alone.
    EXPECT_TRUE(page.DictGetResolvedByName("Temporary").IsNull());
}

TEST_F(SaveTest, SavedOverTheFileItWasOpenedFrom)
{
    const std::string path = Path("same.pdf");
    {
        std::ofstream out(path, std::ios::binary);
        out << SourceFile();
    }
    CDLDoc doc;
    ASSERT_TRUE(doc.OpenFile(Wide(path).c_str()));
    ASSERT_TRUE(doc.SaveToPath(Wide(path).c_str()));
    // The document still reads from the file it opened, now replaced.
    EXPECT_NE(doc.GetPage(2)->GetPageText(false).find(u"second page"), std::u16string::npos);
    // The second save has to read the objects again after the first one replaced the file, so it
    // fails if the document lost its source.
    ASSERT_TRUE(doc.SaveToPath(Wide(path).c_str()));
    MemoryDoc saved(ReadFile(path));
    ASSERT_TRUE(saved.opened);
    EXPECT_EQ(saved.doc.GetPageCount(), 2);
}

TEST_F(SaveTest, AFileThatCannotBeWrittenAnswersFalse)
{
    MemoryDoc source(SourceFile());
    ASSERT_TRUE(source.opened);
    // The folder does not exist and is not created by the save.
    EXPECT_FALSE(source.doc.SaveToPath(Wide(Path("missing/out.pdf")).c_str()));
    EXPECT_FALSE(source.doc.SaveToPath(nullptr));
    // A document that was never opened has nothing to write, even though this path could be
    // written.
    CDLDoc closed;
    EXPECT_FALSE(closed.SaveToPath(Wide(Path("closed.pdf")).c_str()));
}

}  // namespace
