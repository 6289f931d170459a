/*
 * Runs a table of stored Windows paths through the mapping: a leading drive letter is dropped and
 * backslashes become slashes, while a digit before the colon, as in 1:\x, is not taken for a
 * drive.
 */
#include "platform/PathMap.h"

#include <gtest/gtest.h>

namespace {

TEST(PathMap, MapsWindowsFormToSlashes) {
    struct Case {
        const char* stored;
        const char* mapped;
    } cases[] = {
        {"C:\\Data\\a.ini", "/Data/a.ini"},
        {"d:\\x", "/x"},
        {"D:b\\c", "b/c"},
        {"Sysdata\\Templates\\t.xml", "Sysdata/Templates/t.xml"},
        {"..\\up", "../up"},
        {"/already/unix", "/already/unix"},
        {"C:", ""},
        {"1:\\x", "1:/x"},
        {"\\\\server\\share", "//server/share"},
        {"", ""},
        {"\xE4\xB8\xAD\\\xE6\x96\x87", "\xE4\xB8\xAD/\xE6\x96\x87"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(platform::MapStoredPath(c.stored), c.mapped) << c.stored;
    // The UTF-16 form must follow the same rules.
    EXPECT_EQ(platform::MapStoredPath(u"E:\\\u4E2D\\\u6587.txt"), u"/\u4E2D/\u6587.txt");
}

}  // namespace
