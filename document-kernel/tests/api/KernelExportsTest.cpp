#include <gtest/gtest.h>

#include "api/KernelState.h"
#include "zem/ZEMKernel.h"

namespace {

// Every case leaves the kernel uninitialised.
class KernelExports : public ::testing::Test {
protected:
    void TearDown() override
    {
        while (zem::KernelInitCount() > 0)
            ZEM_Destroy();
    }
};

TEST_F(KernelExports, CountsInitialisationsAndKeepsTheFirstFolders)
{
    EXPECT_EQ(ZEM_Initialize(u"/tmp/first", u"/tmp/second/"), ZEM_OK);
    EXPECT_EQ(zem::KernelFolder(), u"/tmp/first/");
    EXPECT_EQ(zem::KernelSecondFolder(), u"/tmp/second/");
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
    EXPECT_EQ(zem::KernelFolder().back(), u'/');
    EXPECT_TRUE(zem::KernelSecondFolder().empty());
}

TEST_F(KernelExports, AnswerNotInitialisedUntilInitialised)
{
    IQuirFile* file = reinterpret_cast<IQuirFile*>(0x1);
    EXPECT_EQ(ZEM_CreateQUIRFile(&file), ZEM_E_NOT_INITIALIZED);
    EXPECT_EQ(file, reinterpret_cast<IQuirFile*>(0x1));
    uint8_t flag = 9;
    EXPECT_EQ(ZEM_GetGBToBig5(&flag), ZEM_E_NOT_INITIALIZED);
    EXPECT_EQ(ZEM_DestroyQUIRFile(nullptr), ZEM_E_INVALID_ARG);
    EXPECT_EQ(ZEM_DestoryQUIRFile(nullptr), ZEM_E_INVALID_ARG);
    char16_t buffer[16];
    EXPECT_EQ(ZEM_ReturnCode2Message(0, buffer, 16), ZEM_E_FAIL);
}

TEST_F(KernelExports, TraditionalSwitchKeepsTheLowByteAcrossRestarts)
{
    ASSERT_EQ(ZEM_Initialize(u"/tmp", nullptr), ZEM_OK);
    EXPECT_EQ(ZEM_SetGBToBig5(0x101), ZEM_OK);
    uint8_t flag = 0;
    EXPECT_EQ(ZEM_GetGBToBig5(&flag), ZEM_OK);
    EXPECT_EQ(flag, 1);
    EXPECT_EQ(ZEM_SetGBToBig5(0x100), ZEM_OK);
    EXPECT_EQ(ZEM_GetGBToBig5(&flag), ZEM_OK);
    EXPECT_EQ(flag, 0);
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

}  // namespace
