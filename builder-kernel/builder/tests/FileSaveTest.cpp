// Saving a file object: the one-shot save, the progressive save, their
// refusals and what they leave at the output path.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "BuilderTestSupport.h"
#include "document/Document.h"

namespace {

// Keeps what the save reports so that a test can look at it afterwards. Phases and steps are
// merely counted, without their weights, and fractions are stored in order of arrival so that
// their sequence can be checked.
class RecordingProgress : public IDKEstimateEngine
{
public:
    void AddSubPhases(int32_t count, const float* weights) override { ++subPhases; }
    void EndStep() override {}
    void BeginStep() override { ++steps; }
    void SetFraction(float fraction) override { fractions.push_back(fraction); }
    void Report(int32_t, int32_t) override {}

    int subPhases = 0;
    int steps = 0;
    std::vector<float> fractions;
};

class FileSave : public KernelTest
{
protected:
    // A file with `documents` documents of `pages` pages each.
    IQOBFile* Book(int documents, int pages)
    {
        // Each call starts a new file object, so a test can hold several independent books at
        // once.
        IQOBFile* file = NewFile();
        for (int d = 0; d < documents; ++d) {
            IQOBDoc* doc = file->AddDocument();
            for (int p = 0; p < pages; ++p)
                doc->AddPage();
        }
        return file;
    }
};

TEST_F(FileSave, WithoutDocumentsGives4305AndWritesNothing)
{
    IQOBFile* file = NewFile();
    EXPECT_EQ(file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_11, nullptr), 4305);
    EXPECT_FALSE(FileExists(Path("book.quir")));
    // An empty file is no reason for BeginSave to refuse, since documents may still be added while
    // the save runs. The check falls to EndSave, which gives the same 4305 as the one-shot save.
    EXPECT_EQ(file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_11, nullptr), 0);
    EXPECT_EQ(file->EndSave(), 4305);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

struct SubsetVersionCase {
    int32_t subset;
    int32_t version;
    int32_t code;
};

// FileSave is not a parameterised fixture, so the parameter interface is mixed in to make
// GetParam() and TEST_P available while Book() stays in reach.
class SaveSubsetVersion : public FileSave, public testing::WithParamInterface<SubsetVersionCase>
{
};

TEST_P(SaveSubsetVersion, GivesTheCodeAndNoFile)
{
    IQOBFile* file = Book(1, 1);
    const SubsetVersionCase& c = GetParam();
    EXPECT_EQ(file->Save(WidePath("book.quir").c_str(), c.subset, c.version, nullptr), c.code);
    EXPECT_FALSE(FileExists(Path("book.quir")));
}

// The row with subset 2 and version 259 breaks both rules and expects 4301, so the version is
// checked before the subset. In the first row subset and version are each valid but do not go
// together, which gives the general code 1.
INSTANTIATE_TEST_SUITE_P(Refusals, SaveSubsetVersion,
                         testing::Values(SubsetVersionCase{QOB_SUBSET_M, QOB_VERSION_10, 1},
                                         SubsetVersionCase{2, QOB_VERSION_12, 4300},
                                         SubsetVersionCase{QOB_SUBSET_FULL, 259, 4301},
                                         SubsetVersionCase{2, 259, 4301},
                                         SubsetVersionCase{QOB_SUBSET_A, 255, 4301}));

TEST_F(FileSave, WithoutOutputPathBuildsButSavesNothing)
{
    IQOBFile* file = Book(1, 2);
    // The one-shot save answers 1 to a missing path, whether null or empty. BeginSave answers 5 to
    // the same two inputs, as the next test shows.
    EXPECT_EQ(file->Save(nullptr, QOB_SUBSET_A, QOB_VERSION_12, nullptr), 1);
    EXPECT_EQ(file->Save(u"", QOB_SUBSET_A, QOB_VERSION_12, nullptr), 1);
    // The file object stays usable for the next save.
    EXPECT_EQ(file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
}

TEST_F(FileSave, ProgressiveSaveRefusals)
{
    IQOBFile* file = Book(1, 1);
    // Without a running save there is nothing to end, which is code 8.
    EXPECT_EQ(file->EndSave(), 8);
    EXPECT_EQ(file->BeginSave(u"", QOB_SUBSET_A, QOB_VERSION_12, nullptr), 5);
    EXPECT_EQ(file->BeginSave(nullptr, QOB_SUBSET_A, QOB_VERSION_12, nullptr), 5);
    EXPECT_EQ(file->BeginSave(WidePath("b.quir").c_str(), QOB_SUBSET_A, 259, nullptr), 4301);
    EXPECT_EQ(file->BeginSave(WidePath("b.quir").c_str(), 3, QOB_VERSION_12, nullptr), 4300);
    EXPECT_EQ(file->BeginSave(WidePath("b.quir").c_str(), QOB_SUBSET_M, QOB_VERSION_10, nullptr), 1);
    // Still 8 after five refused calls: a BeginSave that fails must not leave a save running.
    EXPECT_EQ(file->EndSave(), 8);
}

TEST_F(FileSave, SecondBeginSaveLeavesTheRunningSaveIntact)
{
    IQOBFile* file = Book(1, 3);
    ASSERT_EQ(file->BeginSave(WidePath("one.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    // The refusal must not touch the save in progress: the EndSave that follows finishes one.quir,
    // and two.quir never appears.
    EXPECT_EQ(file->BeginSave(WidePath("two.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 1);
    EXPECT_EQ(file->EndSave(), 0);
    EXPECT_TRUE(FileExists(Path("one.quir")));
    EXPECT_FALSE(FileExists(Path("two.quir")));
    // The first EndSave used up the running save, so this one is back to having nothing to end.
    EXPECT_EQ(file->EndSave(), 8);
}

TEST_F(FileSave, TwoDocumentsGetTheirFoldersAndProgressReachesOne)
{
    for (bool progressive : {false, true}) {
        IQOBFile* file = Book(2, 2);
        RecordingProgress progress;
        // Each round has its own file name, so the progressive round cannot pass by reading the
        // book of the one-shot round.
        std::string book = Path(progressive ? "p.quir" : "s.quir");
        if (progressive) {
            ASSERT_EQ(file->BeginSave(U16(book).c_str(), QOB_SUBSET_A, QOB_VERSION_12, &progress), 0);
            ASSERT_EQ(file->EndSave(), 0);
        } else {
            ASSERT_EQ(file->Save(U16(book).c_str(), QOB_SUBSET_A, QOB_VERSION_12, &progress), 0);
        }
        std::string main = ReadBookItem(book, "/__main.xml");
        EXPECT_EQ(CountOf(main, "<DocBody>"), 2u);
        EXPECT_NE(main.find("<DocRoot>Doc_1/Document.xml</DocRoot>"), std::string::npos);
        EXPECT_NE(main.find("<DocRoot>Doc_2/Document.xml</DocRoot>"), std::string::npos);
        for (const char* item : {"/Doc_1/Document.xml", "/Doc_2/Document.xml", "/Doc_1/Page_2/Content.xml",
                                 "/Doc_2/Page_1/Content.xml"})
            EXPECT_TRUE(BookHasItem(book, item)) << item;
        // One set of phases and one step cover the whole save, even with two documents.
        EXPECT_EQ(progress.subPhases, 1);
        EXPECT_EQ(progress.steps, 1);
        // Has to stop the test here, as calling back() on an empty vector below would be
        // undefined.
        ASSERT_FALSE(progress.fractions.empty());
        // The halfway mark must be reported: one of two documents, or two of four pages, is 0.5.
        // An exact comparison works because a float holds 0.5 without rounding.
        EXPECT_NE(std::find(progress.fractions.begin(), progress.fractions.end(), 0.5f), progress.fractions.end());
        EXPECT_FLOAT_EQ(progress.fractions.back(), 1.0f);
        // Starts at 1 to compare each fraction with the one before. Repeated values are fine, but
        // progress must not go back.
        for (size_t i = 1; i < progress.fractions.size(); ++i)
            EXPECT_GE(progress.fractions[i], progress.fractions[i - 1]);
    }
}

TEST_F(FileSave, DocumentAddedDuringProgressiveSaveIsFinishedToo)
{
    IQOBFile* file = Book(1, 1);
    ASSERT_EQ(file->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_11, nullptr), 0);
    // Added while the save is already running. EndSave has to pick it up with both of its pages,
    // as Doc_2, and list it in the main part.
    IQOBDoc* late = file->AddDocument();
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->GetWrittenPageCount(), 0);
    late->AddPage();
    late->AddPage();
    ASSERT_EQ(file->EndSave(), 0);
    EXPECT_TRUE(BookHasItem(Path("book.quir"), "/Doc_2/Page_2/Content.xml"));
    EXPECT_EQ(CountOf(ReadBookItem(Path("book.quir"), "/__main.xml"), "<DocBody>"), 2u);
}

TEST_F(FileSave, MainPartOfAFullBook)
{
    IQOBFile* file = Book(1, 1);
    ASSERT_EQ(file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 0);
    std::string main = ReadBookItem(Path("book.quir"), "/__main.xml");
    EXPECT_NE(main.find("<__main Version=\"1.2\" PhysicalModel=\"XDA\" SubsetType=\"QUIR_Full\">"),
              std::string::npos) << main;
    // The tags are matched back to back, so this also fixes their order and the absence of white
    // space between them.
    EXPECT_EQ(CountOf(main, "<DocBody><DocInfo><DocID>"), 1u);
    EXPECT_NE(main.find("</DocInfo><DocRoot>Doc_1/Document.xml</DocRoot></DocBody></__main>"), std::string::npos);
    // The book was built without security, so the main part must not mention it.
    EXPECT_EQ(main.find("SecDescription"), std::string::npos);
}

TEST_F(FileSave, FailedSaveKeepsTheEarlierFile)
{
    IQOBFile* file = Book(1, 2);
    ASSERT_EQ(file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    std::string before = ReadFileBytes(Path("book.quir"));
    // If both reads came back empty, the comparisons below would hold without proving anything.
    ASSERT_FALSE(before.empty());

    IQOBFile* broken = Book(1, 1);
    // The faulty document is the second one, after a document that can be saved, so the failure
    // does not depend on the file being bad from its first document.
    broken->AddDocument()->SetDefaultUnit(-1);
    EXPECT_EQ(broken->Save(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 4311);
    EXPECT_EQ(ReadFileBytes(Path("book.quir")), before);

    IQOBFile* again = Book(1, 1);
    again->AddDocument()->SetDefaultUnit(-1);
    // The bad unit does not stop BeginSave; it surfaces in EndSave with the same 4311. The earlier
    // book has to survive this route as well.
    ASSERT_EQ(again->BeginSave(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    EXPECT_EQ(again->EndSave(), 4311);
    EXPECT_EQ(ReadFileBytes(Path("book.quir")), before);

    // Nothing but the book and the work folder is left beside it.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(m_folder))
        names.push_back(entry.path().filename().string());
    // Directory iteration has no fixed order, so the names are sorted before comparing. A leftover
    // temporary file from one of the failed saves would show up as an extra name.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"book.quir", "work"}));
}

TEST_F(FileSave, SavingTwiceGivesTheSameParts)
{
    IQOBFile* file = Book(1, 3);
    ASSERT_EQ(file->Save(WidePath("a.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_12, nullptr), 0);
    // The first save must not use up the file object: the second one, in another version, has to
    // give the same list of parts, with the version in the main part following the call.
    ASSERT_EQ(file->Save(WidePath("b.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_11, nullptr), 0);
    EXPECT_EQ(ListBookItems(Path("a.quir")), ListBookItems(Path("b.quir")));
    EXPECT_NE(ReadBookItem(Path("b.quir"), "/__main.xml").find("Version=\"1.1\""), std::string::npos);
}

}  // namespace
