/*
 * Checks the kernel's exported C functions for their result codes and for what they leave in the
 * caller's variables. The cases share one process-wide kernel with a counted initialisation, so
 * the fixture winds the count back to zero after each of them. They cover the folders, the calls
 * made before initialisation, the traditional switch, font registration, message lookup and the
 * life of file objects.
 */
#include <gtest/gtest.h>

#include <string>

#include "api/KernelState.h"
#include "zem/QuirFile.h"
#include "zem/ZEMKernel.h"

namespace {

// Every case leaves the kernel uninitialised.
class KernelExports : public ::testing::Test {
protected:
    void TearDown() override
    {
        // Loops because a case may have initialised more than once, or stopped at a failed
        // assertion before its own ZEM_Destroy.
        while (zem::KernelInitCount() > 0)
            ZEM_Destroy();
    }
};

TEST_F(KernelExports, CountsInitialisationsAndKeepsTheFirstFolders)
{
    EXPECT_EQ(ZEM_Initialize(u"/tmp/first", u"/tmp/second/"), ZEM_OK);
    EXPECT_EQ(zem::KernelFolder(), u"/tmp/first/");
    EXPECT_EQ(zem::KernelSecondFolder(), u"/tmp/second/");
    // The second call only raises the count: the folder given here is ignored, and the first one
    // lasts until the count returns to 0.
    EXPECT_EQ(ZEM_Initialize(u"/tmp/other", nullptr), ZEM_OK);
    EXPECT_EQ(zem::KernelInitCount(), 2);
    EXPECT_EQ(zem::KernelFolder(), u"/tmp/first/");
    EXPECT_EQ(ZEM_Destroy(), ZEM_OK);
    EXPECT_EQ(zem::KernelInitCount(), 1);
    EXPECT_EQ(ZEM_Destroy(), ZEM_OK);
    EXPECT_EQ(zem::KernelInitCount(), 0);
    EXPECT_TRUE(zem::KernelFolder().empty());
    EXPECT_EQ(ZEM_Destroy(), ZEM_E_NOT_INITIALIZED);
    EXPECT_EQ(zem::KernelInitCount(), 0);
}

TEST_F(KernelExports, WithoutAFolderTakesItsOwn)
{
    ASSERT_EQ(ZEM_Initialize(u"", nullptr), ZEM_OK);
    ASSERT_FALSE(zem::KernelFolder().empty());
    // The folder chosen for an empty argument also ends in a slash, so names can be appended to it
    // directly.
    EXPECT_EQ(zem::KernelFolder().back(), u'/');
    EXPECT_TRUE(zem::KernelSecondFolder().empty());
}

TEST_F(KernelExports, AnswerNotInitialisedUntilInitialised)
{
    // A marker address that is never followed: finding it unchanged shows that the refused call
    // did not write to its output.
    IQuirFile* file = reinterpret_cast<IQuirFile*>(0x1);
    EXPECT_EQ(ZEM_CreateQUIRFile(&file), ZEM_E_NOT_INITIALIZED);
    EXPECT_EQ(file, reinterpret_cast<IQuirFile*>(0x1));
    uint8_t flag = 9;
    EXPECT_EQ(ZEM_GetGBToBig5(&flag), ZEM_E_NOT_INITIALIZED);
    // The null argument is reported even though the kernel is not initialised, so these two calls
    // do not answer ZEM_E_NOT_INITIALIZED.
    EXPECT_EQ(ZEM_DestroyQUIRFile(nullptr), ZEM_E_INVALID_ARG);
    EXPECT_EQ(ZEM_DestoryQUIRFile(nullptr), ZEM_E_INVALID_ARG);
    char16_t buffer[16];
    EXPECT_EQ(ZEM_ReturnCode2Message(0, buffer, 16), ZEM_E_FAIL);
}

TEST_F(KernelExports, TraditionalSwitchKeepsTheLowByteAcrossRestarts)
{
    ASSERT_EQ(ZEM_Initialize(u"/tmp", nullptr), ZEM_OK);
    // Only the low byte counts: 0x101 is stored as 1, and 0x100 below as 0 although the argument
    // is not zero.
    EXPECT_EQ(ZEM_SetGBToBig5(0x101), ZEM_OK);
    uint8_t flag = 0;
    EXPECT_EQ(ZEM_GetGBToBig5(&flag), ZEM_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(ZEM_SetGBToBig5(0x100), ZEM_OK);
    EXPECT_EQ(ZEM_GetGBToBig5(&flag), ZEM_OK);
    EXPECT_EQ(flag, 0);
    // The switch is set, the count drops to 0 and the kernel starts again; the flag must outlive
    // that, unlike the folders.
    ZEM_SetGBToBig5(1);
    ZEM_Destroy();
    ASSERT_EQ(ZEM_Initialize(u"/tmp", nullptr), ZEM_OK);
    EXPECT_EQ(ZEM_GetGBToBig5(&flag), ZEM_OK);
    EXPECT_EQ(flag, 1);
}

TEST_F(KernelExports, FontFaceNeedsNameAndPath)
{
    ASSERT_EQ(ZEM_Initialize(u"/tmp", nullptr), ZEM_OK);
    EXPECT_EQ(ZEM_RegisterFontFaceName(u"Face", u""), ZEM_E_INVALID_ARG);
    EXPECT_EQ(ZEM_RegisterFontFaceName(nullptr, u"/x.ttf"), ZEM_E_INVALID_ARG);
}

TEST_F(KernelExports, ReturnCodeMessages)
{
    ASSERT_EQ(ZEM_Initialize(u"/tmp", nullptr), ZEM_OK);
    struct Case {
        int32_t code;
        std::u16string text;
    };
    // One row of each table, the first and last rows, the two rows the parts
    // table begins with and the Chinese texts.
    const Case known[] = {
        {0, u"OK."},
        {53, u"Cannot save QUIR v1.0 file with local security. Should be saved as QUIR v1.1 or higher."},
        {1001, u"Generic XML parsing error."},
        {1165, u"Size of control is invalid"},
        {1261, u"Annotation has no Creator."},
        {3998, u"Failed to create XML Document."},
        {3997, u"Failed to create XML Node."},
        {3070, u"Missing Row Cell in Table."},
        {5000, u"XDA:\u5305\u5934\u6807\u8bc6\u65e0\u6548"},
        {5072, u"XDA:\u65e0\u6743\u4fee\u6539\u6216\u4fdd\u5b58\u6587\u4ef6(\u53ea\u8bfb)"},
        {6009, u"IO:\u6253\u5f00\u6a21\u5f0f\u975e\u6cd5"},
    };
    for (const Case& c : known) {
        char16_t buffer[128];
        ASSERT_EQ(ZEM_ReturnCode2Message(c.code, buffer, 128), ZEM_OK) << c.code;
        EXPECT_EQ(std::u16string(buffer), c.text) << c.code;
    }
    // Unknown codes, the builder kernel's validation codes and short buffers
    // answer 1 and leave the buffer as it was.
    for (int32_t code : {12, 54, 1000, 4001, 4998, 6010, -1}) {
        char16_t buffer[8] = u"keep";
        EXPECT_EQ(ZEM_ReturnCode2Message(code, buffer, 8), ZEM_E_FAIL) << code;
        EXPECT_EQ(std::u16string(buffer), u"keep");
    }
    // "OK." needs four units with its terminator, so a size of 4 is just enough and 1 is refused.
    // The refused calls come first, so the buffer still holds "abc" when it is checked.
    char16_t buffer[4] = u"abc";
    EXPECT_EQ(ZEM_ReturnCode2Message(0, buffer, 1), ZEM_E_FAIL);
    EXPECT_EQ(ZEM_ReturnCode2Message(0, nullptr, 16), ZEM_E_FAIL);
    EXPECT_EQ(ZEM_ReturnCode2Message(1, buffer, 4), ZEM_E_FAIL);
    EXPECT_EQ(std::u16string(buffer), u"abc");
    EXPECT_EQ(ZEM_ReturnCode2Message(0, buffer, 4), ZEM_OK);
    EXPECT_EQ(std::u16string(buffer), u"OK.");
}

}  // namespace

namespace {

TEST_F(KernelExports, FileObjectsAreMadeAndTakenBackUnderBothNames)
{
    ASSERT_EQ(ZEM_Initialize(u"/tmp", nullptr), ZEM_OK);
    // Both spellings are exported, and each must take back an object made by the same create call.
    for (auto destroy : {&ZEM_DestroyQUIRFile, &ZEM_DestoryQUIRFile}) {
        IQuirFile* file = nullptr;
        ASSERT_EQ(ZEM_CreateQUIRFile(&file), ZEM_OK);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(file->CastTo(23), file);
        // Open has to fail here; the object must still answer the count query, with 1, and be
        // destroyable.
        EXPECT_NE(file->Open(u"/nonexistent/book.quir", 0), 0);
        int32_t count = -1;
        EXPECT_EQ(file->GetDocumentCount(&count), 1);
        EXPECT_EQ(destroy(file), ZEM_OK);
    }
    EXPECT_EQ(ZEM_RegisterFontFace(nullptr), ZEM_E_INVALID_ARG);
}

}  // namespace
