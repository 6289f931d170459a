/*
 * Checks the lookup of message texts by return code, both through the kernel function and directly
 * in the row table. The parameterised suite starts the kernel for each sample, because the lookup
 * answers only between KernelInitialize and KernelDestroy. The plain tests walk the table without
 * the kernel or start and stop it themselves, to compare the answers before, during and after its
 * life. They also cover buffers that are refused, too small or just large enough.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "BuilderTestSupport.h"
#include "kernel/Kernel.h"
#include "kernel/ReturnCodeTable.h"
#include "platform/CodePage.h"

namespace {

struct MessageCase {
    int32_t code;
    const char16_t* text;
};

// The samples mix plain ASCII, Chinese and mixed texts. The comparison is exact, so odd
// punctuation such as the repeated colons belongs to the expected text.
const MessageCase kMessages[] = {
    {0, u"OK."},
    {8, u"Memory allocation fail."},
    {53, u"Cannot save QUIR v1.0 file with local security. Should be saved as QUIR v1.1 or higher."},
    {4998, u"添加一个DOM树节点失败"},
    {4101, u"暂时未使用"},
    {4011, u"IQOBActionGoto[R]::::SetDestType,必须设置"},
    {4113, u"IQOBPattern::::SetXStep/SetYStep, 正值有效"},
    {4315, u"IQOBPage::SetPageBox, Physical、Application、Content(1.2可选)BOX全设置或全不设置。"},
    {4427, u"IQOBAnnotation::SetModifyDate"},
    {5000, u"XDA:包头标识无效"},
    {5072, u"XDA:无权修改或保存文件(只读)"},
    {6009, u"IO:打开模式非法"},
};

class ReturnCodeMessage : public testing::TestWithParam<MessageCase>
{
protected:
    void SetUp() override { ASSERT_EQ(KernelInitialize(U16(DRAVO_BIN_DIR).c_str()), 1); }
    void TearDown() override { KernelDestroy(); }
};

TEST_P(ReturnCodeMessage, GivesTheTableText)
{
    char16_t buffer[256];
    ASSERT_EQ(KernelReturnCode2Message(GetParam().code, buffer, 256), 1);
    EXPECT_EQ(std::u16string(buffer), std::u16string(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Table, ReturnCodeMessage, testing::ValuesIn(kMessages));

TEST(ReturnCodeTable, GroupsHaveTheirRowsAndEachCodeOnce)
{
    // The row count of each group, in table order. Adding or removing a message means changing the
    // number here too.
    const size_t expected[] = {19, 155, 40, 10};
    std::set<int32_t> seen;
    size_t group = 0;
    // Two end marks are in play: a null pointer ends the list of groups and a row with code -1
    // ends a group. So -1 can never be a real code, and the lookup below refuses it.
    for (const ReturnCodeRow* const* rows = kReturnCodeGroups; *rows != nullptr; ++rows, ++group) {
        size_t count = 0;
        for (const ReturnCodeRow* row = *rows; row->code != -1; ++row, ++count)
            EXPECT_TRUE(seen.insert(row->code).second) << row->code;
        // Stops before `expected` is read past its four entries if a group is added.
        ASSERT_LT(group, 4u);
        EXPECT_EQ(count, expected[group]);
    }
    EXPECT_EQ(group, 4u);
    EXPECT_EQ(kReturnCodeGroups[1][0].code, 4998);
}

TEST(ReturnCodeTable, RefusesWithoutTouchingTheBuffer)
{
    char16_t buffer[8] = u"keep";
    // Not started.
    EXPECT_EQ(KernelReturnCode2Message(0, buffer, 8), 0);
    EXPECT_EQ(std::u16string(buffer), u"keep");

    ASSERT_EQ(KernelInitialize(U16(DRAVO_BIN_DIR).c_str()), 1);
    EXPECT_EQ(KernelReturnCode2Message(-1, buffer, 8), 0);
    EXPECT_EQ(KernelReturnCode2Message(12345, buffer, 8), 0);
    // One unit has room for nothing but a terminator, and this size is refused like a null buffer,
    // with the content left alone. A size of 3 gets an empty text instead, as the next test shows.
    EXPECT_EQ(KernelReturnCode2Message(0, buffer, 1), 0);
    EXPECT_EQ(KernelReturnCode2Message(0, nullptr, 8), 0);
    EXPECT_EQ(std::u16string(buffer), u"keep");
    KernelDestroy();

    // Stopped again.
    EXPECT_EQ(KernelReturnCode2Message(0, buffer, 8), 0);
    EXPECT_EQ(std::u16string(buffer), u"keep");
}

TEST(ReturnCodeTable, TooSmallBufferGetsAnEmptyTextAndNoOverflow)
{
    ASSERT_EQ(KernelInitialize(U16(DRAVO_BIN_DIR).c_str()), 1);
    // "OK." needs four units with its terminator; the guard units around the
    // three-unit window must stay as they are.
    char16_t buffer[5] = {u'#', u'x', u'x', u'x', u'#'};
    // The function is told of three units starting at buffer + 1. "OK." does not fit, so it
    // returns 0 and ends the text at its first unit.
    EXPECT_EQ(KernelReturnCode2Message(0, buffer + 1, 3), 0);
    EXPECT_EQ(buffer[1], u'\0');
    EXPECT_EQ(buffer[0], u'#');
    EXPECT_EQ(buffer[4], u'#');

    // Four units are the smallest size that works: three characters and the terminator.
    char16_t exact[4];
    EXPECT_EQ(KernelReturnCode2Message(0, exact, 4), 1);
    EXPECT_EQ(std::u16string(exact), u"OK.");
    KernelDestroy();
}

TEST(ReturnCodeTable, ChineseTextFollowsTheAnsiCodePage)
{
    ASSERT_EQ(KernelInitialize(U16(DRAVO_BIN_DIR).c_str()), 1);
    // The code page outlives this test, so the former one is kept and put back at the end;
    // otherwise later tests would read Chinese messages as Western text.
    unsigned previous = platform::GetAnsiCodePage();
    ASSERT_TRUE(platform::SetAnsiCodePage(1252));
    char16_t buffer[64];
    ASSERT_EQ(KernelReturnCode2Message(4101, buffer, 64), 1);
    // The five GBK characters are ten bytes, read as ten Western characters.
    EXPECT_EQ(std::u16string(buffer).size(), 10u);
    EXPECT_NE(std::u16string(buffer), u"暂时未使用");
    platform::SetAnsiCodePage(previous);
    KernelDestroy();
}

}  // namespace
