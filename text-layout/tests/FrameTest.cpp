// Start and release of the library and its resource folder.
#include <gtest/gtest.h>

#include <filesystem>

#include "LayoutTestSupport.h"
#include "frame/Library.h"
#include "language/LanguageGuess.h"

namespace ostral::test {
namespace {

// Starts are counted: after two of them the first OP_Destroy keeps the folder, the second clears
// it, and a third has nothing to release and returns false.
TEST(Frame, StartCountAndResourceFolder) {
    ASSERT_TRUE(OP_Initialize(u"/tmp/ostral-res"));
    EXPECT_EQ(ResourceFolder(), u"/tmp/ostral-res/");
    ASSERT_TRUE(OP_Initialize(u"/elsewhere/"));  // only counts
    EXPECT_EQ(ResourceFolder(), u"/tmp/ostral-res/");
    EXPECT_TRUE(OP_Destroy());
    EXPECT_EQ(ResourceFolder(), u"/tmp/ostral-res/");
    EXPECT_TRUE(OP_Destroy());
    EXPECT_TRUE(ResourceFolder().empty());
    EXPECT_FALSE(OP_Destroy());

    ASSERT_TRUE(OP_Initialize(u"/tmp/with/"));
    EXPECT_EQ(ResourceFolder(), u"/tmp/with/");
    EXPECT_TRUE(OP_Destroy());

    ASSERT_TRUE(OP_Initialize(nullptr));
    // Without a folder the library takes the directory of the running program, which Linux exposes
    // through this link.
    std::string exe = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() + "/";
    EXPECT_EQ(ResourceFolder(), Wide(exe));
    EXPECT_TRUE(OP_Destroy());
}

TEST(Frame, LanguageDataComeAndGoWithTheLibrary) {
    const char16_t* english = u"The quick brown fox jumps over the lazy dog and the other animals.";
    // With no language data loaded even plain English is guessed as "zh", so the change to "en"
    // and back shows the data being loaded and released.
    EXPECT_STREQ(GuessLanguage(english), "zh");
    ASSERT_TRUE(OP_Initialize(BinFolder().c_str()));
    EXPECT_STREQ(GuessLanguage(english), "en");
    EXPECT_TRUE(OP_Destroy());
    EXPECT_STREQ(GuessLanguage(english), "zh");
}

} // namespace
} // namespace ostral::test
