// The package's path map: record lists kept in path order however paths arrive.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../src/XdaPathMap.h"

namespace {

// Copies the keys out in the map's own iteration order, so comparing the result with a literal
// list checks both the order and that each path occurs once.
std::vector<std::u16string> Paths(const XdaPathMap& map)
{
    std::vector<std::u16string> paths;
    for (const auto& [path, list] : map)
        paths.push_back(path.ToU16());
    return paths;
}

TEST(PathMap, PathsAddedInAnyOrderStayInPathOrder)
{
    XdaPathMap map;
    CXdaItemRecord records[5];
    // "/a" stands at index 1 and again at index 4, so only the last try_emplace finds its key
    // present: made is false for i == 4, and that record joins the list begun by records[1].
    const char16_t* order[] = {u"/b/2", u"/a", u"/c", u"/b/1", u"/a"};
    for (size_t i = 0; i < 5; ++i) {
        records[i].path = XdaPath(std::u16string_view(order[i]));
        auto [place, made] = map.try_emplace(records[i].path);
        EXPECT_EQ(made, i != 4) << i;
        place->second.push_back(&records[i]);
    }
    EXPECT_EQ(Paths(map), (std::vector<std::u16string>{u"/a", u"/b/1", u"/b/2", u"/c"}));
    auto a = map.find(CWideString(u"/a"));
    ASSERT_NE(a, map.end());
    ASSERT_EQ(a->second.size(), 2u);
    EXPECT_EQ(a->second[0], &records[1]);
    EXPECT_EQ(a->second[1], &records[4]);
    // "/b" is a prefix of two keys but no key itself. find must match the whole path and gives
    // end(), while lower_bound gives the first key not before it, "/b/1".
    EXPECT_EQ(map.find(CWideString(u"/b")), map.end());
    EXPECT_EQ(map.lower_bound(CWideString(u"/b"))->first.ToU16(), u"/b/1");
    EXPECT_EQ(map.count(CWideString(u"/c")), 1u);

    // Erasing by path drops the key with its list and returns the number of keys removed, so the
    // same call repeated returns 0.
    EXPECT_EQ(map.erase(records[3].path), 1u);
    EXPECT_EQ(map.erase(records[3].path), 0u);
    EXPECT_EQ(Paths(map), (std::vector<std::u16string>{u"/a", u"/b/2", u"/c"}));
    EXPECT_EQ(map.find(CWideString(u"/a"))->second.size(), 2u);  // lists move whole
}

// Paths kept in bytes (every unit below 256) or in wide units compare in
// unit order whichever way each is kept: as their texts compare unit by unit.
TEST(PathMap, PathsCompareInUnitOrderHoweverTheyAreKept)
{
    const std::u16string paths[] = {
        u"",           u"/",          u"/a",        u"/a/",       u"/a/b",      u"/ab",
        u"/Page_10",   u"/Page_2",    u"/Page_2/x", u"/\u00e9",   u"/\u00e9t\u00e9", u"/\u00ff",
        u"/\u007f",    u"/\u0080",    u"/\u0100",   u"/\u4e2d\u6587", u"/a\u4e2d",  u"/\uffff",
    };
    auto sign = [](int value) { return value < 0 ? -1 : value > 0 ? 1 : 0; };
    for (size_t i = 0; i < std::size(paths); ++i) {
        for (size_t j = 0; j < std::size(paths); ++j) {
            // Only signs are compared, as a comparison may return any magnitude. The order is by
            // code unit, not by number or language: "/Page_10" comes before "/Page_2" because '1'
            // is below '2'.
            const int expected = sign(paths[i].compare(paths[j]));
            const XdaPath a{std::u16string_view(paths[i])};
            const XdaPath b{std::u16string_view(paths[j])};
            EXPECT_EQ(sign(a.Compare(b)), expected) << i << " against " << j;
            EXPECT_EQ(sign(a.Compare(std::u16string_view(paths[j]))), expected) << i << " against " << j;
        }
    }
}

TEST(PathMap, AssignGroupsRecordsByPathInTheirOrderAndSharesOnePath)
{
    const char16_t* order[] = {u"/z", u"/m", u"/z", u"/a", u"/m", u"/z"};
    // The map holds bare pointers. Each record has its own allocation, so its address survives
    // growth of the vector, and owned is declared before the map, so it is destroyed after it.
    std::vector<std::unique_ptr<CXdaItemRecord>> owned;
    std::vector<CXdaItemRecord*> records;
    for (size_t i = 0; i < 6; ++i) {
        owned.push_back(std::make_unique<CXdaItemRecord>());
        owned.back()->path = XdaPath(std::u16string_view(order[i]));  // each its own copy
        owned.back()->identifier = static_cast<int32_t>(i);
        records.push_back(owned.back().get());
    }
    XdaPathMap map;
    map.Assign(records);
    EXPECT_EQ(Paths(map), (std::vector<std::u16string>{u"/a", u"/m", u"/z"}));
    const auto& z = map.find(CWideString(u"/z"))->second;
    ASSERT_EQ(z.size(), 3u);
    EXPECT_EQ(z[0]->identifier, 0);
    EXPECT_EQ(z[1]->identifier, 2);
    EXPECT_EQ(z[2]->identifier, 5);
    // The records came in with separate path copies; after Assign each must share storage with the
    // key it is listed under, not merely equal it.
    for (const auto& [path, list] : map)
        for (const CXdaItemRecord* record : list)
            EXPECT_TRUE(record->path.Shares(path));
}

}  // namespace
