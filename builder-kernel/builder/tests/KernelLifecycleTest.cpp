/*
 * Exercises starting and stopping the kernel, and the tables that map a document key to its
 * document, package writer and cluster manager. The start count and the resource folder are shared
 * by the whole process, so the tests that start the kernel pair KernelInitialize with
 * KernelDestroy and expect to begin with it stopped. The Registries tests take their setup from
 * KernelTest and check that deleting a file clears the entries of its documents.
 */
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "base/FileUtils.h"
#include "base/WideString.h"
#include "document/Document.h"
#include "kernel/Kernel.h"
#include "kernel/Registry.h"
#include "platform/TempNames.h"

namespace {

TEST(KernelLifecycle, SecondStartKeepsTheFirstFolderAndCountsCalls)
{
    ASSERT_EQ(KernelInitialize(u"/first/folder"), 1);
    // A repeated start also returns 1, but it only raises the count: the folder given here is
    // ignored.
    ASSERT_EQ(KernelInitialize(u"/second/folder"), 1);
    ASSERT_NE(GetKernelResourceFolder(), nullptr);
    EXPECT_TRUE(GetKernelResourceFolder()->IsEqualTo(u"/first/folder"));
    EXPECT_EQ(KernelStartCount(), 2);

    // Two starts need two stops: the first takes the count from 2 to 1 and the kernel stays up,
    // the second ends it and drops the folder.
    EXPECT_EQ(KernelDestroy(), 1);
    EXPECT_TRUE(IsKernelStarted());
    EXPECT_EQ(KernelDestroy(), 1);
    EXPECT_FALSE(IsKernelStarted());
    EXPECT_EQ(GetKernelResourceFolder(), nullptr);
}

TEST(KernelLifecycle, NullOrEmptyFolderMeansTheLibraryFolder)
{
    for (const char16_t* folder : {static_cast<const char16_t*>(nullptr), u""}) {
        ASSERT_EQ(KernelInitialize(folder), 1);
        const CWideString* resource = GetKernelResourceFolder();
        ASSERT_NE(resource, nullptr);
        // A length above 1 keeps the two slash checks from passing on the same character.
        ASSERT_GT(resource->GetLength(), 1);
        EXPECT_EQ(resource->GetAt(0), u'/');
        EXPECT_EQ(resource->GetAt(resource->GetLength() - 1), u'/');
        KernelDestroy();
    }
}

TEST(KernelLifecycle, DeleteFileOfNullDoesNothing)
{
    EXPECT_EQ(KernelDeleteFile(nullptr), 1);
}

TEST(KernelLifecycle, FileMadeWhileStoppedFailsToSaveWithFive)
{
    // No start comes first here: creating the file and adding a document still work, and the
    // refusal shows only in Save.
    IQOBFile* file = KernelCreateFile(nullptr);
    ASSERT_NE(file, nullptr);
    ASSERT_NE(file->AddDocument(), nullptr);
    EXPECT_EQ(file->Save(u"/nonexistent/out.quir", QOB_SUBSET_FULL, QOB_VERSION_12, nullptr), 5);
    KernelDeleteFile(file);
}

class Registries : public KernelTest
{
};

TEST_F(Registries, LookupsFindEveryDocumentOfAFile)
{
    IQOBFile* file = NewFile();
    auto* first = static_cast<CQOBDocument*>(file->AddDocument());
    auto* second = static_cast<CQOBDocument*>(file->AddDocument());
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first->GetKey(), second->GetKey());
    EXPECT_EQ(LookupDocument(first->GetKey()), first);
    EXPECT_EQ(LookupDocument(second->GetKey()), second);
    EXPECT_NE(LookupPackageWriter(first->GetKey()), nullptr);
    // Both documents belong to one file, so their keys lead to the same package writer.
    EXPECT_EQ(LookupPackageWriter(first->GetKey()), LookupPackageWriter(second->GetKey()));
    EXPECT_NE(LookupClusterManager(first->GetKey()), nullptr);
    EXPECT_EQ(LookupDocument(nullptr), nullptr);
}

TEST_F(Registries, DeletedFileLeavesNoEntriesJobAfterJob)
{
    size_t before = GetRegisteredDocumentCount();
    for (int job = 0; job < 20; ++job) {
        IQOBFile* file = KernelCreateFile(WidePath("work").c_str());
        ASSERT_NE(file, nullptr);
        // The keys are kept because the documents are gone once the file is deleted.
        std::vector<QOBDocumentKey> keys;
        for (int i = 0; i < 3; ++i)
            keys.push_back(static_cast<CQOBDocument*>(file->AddDocument())->GetKey());
        EXPECT_EQ(GetRegisteredDocumentCount(), before + 3);
        KernelDeleteFile(file);
        EXPECT_EQ(GetRegisteredDocumentCount(), before);
        for (QOBDocumentKey key : keys) {
            EXPECT_EQ(LookupDocument(key), nullptr);
            EXPECT_EQ(LookupPackageWriter(key), nullptr);
            EXPECT_EQ(LookupClusterManager(key), nullptr);
        }
    }
}

TEST_F(Registries, MissingWorkFolderIsCreated)
{
    std::string work = Path("notyet");
    IQOBFile* file = KernelCreateFile(U16(work).c_str());
    ASSERT_NE(file, nullptr);
    EXPECT_TRUE(FileExists(work));
    IQOBDoc* doc = file->AddDocument();
    doc->AddPage();
    EXPECT_EQ(file->Save(WidePath("book.quir").c_str(), QOB_SUBSET_A, QOB_VERSION_11, nullptr), 0);
    KernelDeleteFile(file);
}

}  // namespace
