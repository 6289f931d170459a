/*
 * Loads real and made-up shared libraries at run time and checks when they are mapped, which
 * functions are found and what is reported on failure. Names are given as a list ended by null,
 * and a function is fetched by its index in that list once Load has succeeded. The last test lets
 * a load hook call back into the library being loaded, through two globals.
 */
#include "platform/LazyLibrary.h"

#include <gtest/gtest.h>
#include <link.h>

#include <cstring>
#include <string>

namespace {

// Whether a library whose file name contains `part` is mapped in this process.
bool IsMapped(const char* part)
{
    // The callback is a plain C function pointer and can capture nothing, so the query travels
    // through the void pointer.
    struct Query {
        const char* part;
        bool found;
    } query{part, false};
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            auto* q = static_cast<Query*>(data);
            if (info->dlpi_name && std::strstr(info->dlpi_name, q->part))
                q->found = true;
            // Zero keeps the walk going; any other value would end it.
            return 0;
        },
        &query);
    return query.found;
}

}  // namespace

TEST(LazyLibraryTest, MapsOnFirstLoadAndFindsEveryFunction)
{
    // The print client library, which the suite installs and this program does not link.
    static const char* const kNames[] = {"cupsServer", "ippTagString", nullptr};
    platform::LazyLibrary library("libcups.so.2", kNames);
    // Mappings belong to the whole process, so this holds only while nothing run earlier in this
    // program has loaded the library.
    ASSERT_FALSE(IsMapped("libcups.so")) << "nothing is mapped before the first use";
    EXPECT_FALSE(library.IsLoaded());
    EXPECT_EQ(library.Function(0), nullptr);
    ASSERT_TRUE(library.Load()) << library.Error();
    EXPECT_TRUE(IsMapped("libcups.so"));
    EXPECT_TRUE(library.Load()) << "a second load answers the first";
    using TagString = const char* (*)(int);
    auto tagString = reinterpret_cast<TagString>(library.Function(1));
    ASSERT_NE(tagString, nullptr);
    EXPECT_STREQ(tagString(0x01), "operation-attributes-tag");
}

TEST(LazyLibraryTest, MissingLibraryOrFunctionIsReportedByName)
{
    static const char* const kNone[] = {"anything", nullptr};
    platform::LazyLibrary missing("libdravo-no-such-library.so.9", kNone);
    EXPECT_FALSE(missing.Load());
    EXPECT_NE(missing.Error().find("libdravo-no-such-library.so.9"), std::string::npos) << missing.Error();
    EXPECT_EQ(missing.Function(0), nullptr);

    // The first name exists in zlib and the second does not, so one missing function must make the
    // whole load fail.
    static const char* const kWrong[] = {"zlibVersion", "dravo_no_such_function", nullptr};
    platform::LazyLibrary wrong("libz.so.1", kWrong);
    EXPECT_FALSE(wrong.Load());
    EXPECT_NE(wrong.Error().find("dravo_no_such_function"), std::string::npos) << wrong.Error();
    EXPECT_EQ(wrong.Function(0), nullptr) << "a library missing a function is not half used";
}

TEST(LazyLibraryDeathTest, RequiredLibraryMissingEndsLikeTheLoader)
{
    static const char* const kNone[] = {"anything", nullptr};
    platform::LazyLibrary missing("libdravo-no-such-library.so.9", kNone);
    // The call runs in a child process, so its exit does not end the test program. The text is
    // matched against what the child writes to standard error.
    EXPECT_EXIT(missing.Require(), testing::ExitedWithCode(127), "libdravo-no-such-library.so.9");
}

namespace {

// The hook takes no arguments, so the test hands it the library and gets its answer back through
// these globals.
platform::LazyLibrary* g_hooked = nullptr;
const char* g_hookAnswer = nullptr;

// A load hook that calls the library it was loaded with, as the image
// library's start does.
void CallBackFromHook()
{
    // Runs while the outer Load is still in progress; if this call waited for that one to finish,
    // neither would return.
    ASSERT_TRUE(g_hooked->Load()) << "the hook's own load answers at once";
    using Version = const char* (*)();
    g_hookAnswer = reinterpret_cast<Version>(g_hooked->Function(0))();
}

}  // namespace

TEST(LazyLibraryTest, LoadHookCallsTheLibraryWithoutWaitingForItself)
{
    static const char* const kNames[] = {"zlibVersion", nullptr};
    platform::LazyLibrary library("libz.so.1", kNames, CallBackFromHook);
    // Must be set before Load, which runs the hook, and is reset below before the local library
    // goes away.
    g_hooked = &library;
    ASSERT_TRUE(library.Load()) << library.Error();
    ASSERT_NE(g_hookAnswer, nullptr) << "the hook ran before Load answered";
    EXPECT_EQ(g_hookAnswer[0], '1');
    g_hooked = nullptr;
}
