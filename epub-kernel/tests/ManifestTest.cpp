/*
 * Checks the manifest as an owner of items that are reached by href, by index and by id. Adding an
 * href either makes an item or returns the existing one, and the pointers handed out must survive
 * later growth, because ids and spine entries refer to items by address. Ids form a separate index
 * in which the first item given for an id wins the lookup. Clearing the manifest empties it and
 * leaves it ready for new items.
 */
#include "package/Manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Widens byte by byte, which is correct only for ASCII stems.
std::u16string ManifestName(const char* stem, int n)
{
    std::u16string name;
    for (const char c : std::string(stem) + std::to_string(n))
        name += static_cast<char16_t>(c);
    return name;
}

CWideString ManifestWide(const std::u16string& text)
{
    return CWideString(text.c_str());
}

// Items of a long book stay where they were made and are found by their own hrefs.
TEST(ManifestTest, ManyItemsKeepTheirAddressesAndAreFound)
{
    constexpr int kItems = 20000;
    EKManifest manifest;
    std::vector<ManifestItem*> made;
    for (int i = 0; i < kItems; ++i) {
        // Set to the opposite of the expected answer, so the check fails if Add does not write the
        // flag. The second loop does the same with true.
        bool fresh = false;
        made.push_back(manifest.Add(ManifestWide(ManifestName("OEBPS/c", i) + u".xhtml"), &fresh));
        ASSERT_TRUE(fresh) << i;
        // Written through the pointer just returned and read back after the remaining items have
        // been added, which shows that the item itself was neither moved nor replaced.
        made.back()->spinePosition = i + 1;
    }
    ASSERT_EQ(manifest.Size(), static_cast<std::size_t>(kItems));
    for (int i = 0; i < kItems; ++i) {
        const std::u16string href = ManifestName("OEBPS/c", i) + u".xhtml";
        ASSERT_EQ(manifest.Find(href), made[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(&manifest.At(static_cast<std::size_t>(i)), made[static_cast<std::size_t>(i)]);
        EXPECT_EQ(made[static_cast<std::size_t>(i)]->spinePosition, i + 1);
        bool fresh = true;
        // Adding a known href must return the old item and report it as not fresh. The size check
        // after the loop confirms that these 20000 repeats added nothing.
        EXPECT_EQ(manifest.Add(ManifestWide(href), &fresh), made[static_cast<std::size_t>(i)]);
        EXPECT_FALSE(fresh);
    }
    EXPECT_EQ(manifest.Size(), static_cast<std::size_t>(kItems));
    // Near misses: a prefix, a longer text, another case, an empty href.
    EXPECT_EQ(manifest.Find(u"OEBPS/c1"), nullptr);
    EXPECT_EQ(manifest.Find(u"OEBPS/c1.xhtmlx"), nullptr);
    EXPECT_EQ(manifest.Find(u"oebps/c1.xhtml"), nullptr);
    EXPECT_EQ(manifest.Find(u""), nullptr);
    // An empty href is an ordinary key: not found until an item is added under it, then found like
    // the others.
    ManifestItem* empty = manifest.Add(CWideString());
    EXPECT_EQ(manifest.Find(u""), empty);
    EXPECT_EQ(empty->kind, EK_MANIFEST_OTHER);
}

TEST(ManifestTest, IdsKeepTheirFirstItemAndTheirOrder)
{
    EKManifest manifest;
    ManifestItem* a = manifest.Add(CWideString(u"a.xhtml"));
    ManifestItem* b = manifest.Add(CWideString(u"b.xhtml"));
    manifest.AddId(u"one", a);
    manifest.AddId(u"two", b);
    manifest.AddId(u"one", b);  // a repeated id keeps its first item
    manifest.AddId(u"three", a);
    // The empty id is stored and can be found, whereas an id given with a null item reads back as
    // null.
    manifest.AddId(u"", b);
    manifest.AddId(u"lost", nullptr);
    EXPECT_EQ(manifest.FindById(u"one"), a);
    EXPECT_EQ(manifest.FindById(u"two"), b);
    EXPECT_EQ(manifest.FindById(u"three"), a);
    EXPECT_EQ(manifest.FindById(u""), b);
    EXPECT_EQ(manifest.FindById(u"lost"), nullptr);
    EXPECT_EQ(manifest.FindById(u"on"), nullptr);
    EXPECT_EQ(manifest.IdsOf(a), (std::vector<std::u16string_view>{u"one", u"three"}));
    // The repeated id is still listed for b, although looking up "one" gives a. IdsOf follows the
    // AddId calls, not the winners of the lookup.
    EXPECT_EQ(manifest.IdsOf(b), (std::vector<std::u16string_view>{u"two", u"one", u""}));
    // Many ids: the shared text grows, the ids read back whole.
    for (int i = 0; i < 5000; ++i)
        manifest.AddId(ManifestName("id", i), i % 2 ? a : b);
    for (int i = 0; i < 5000; ++i)
        ASSERT_EQ(manifest.FindById(ManifestName("id", i)), i % 2 ? a : b) << i;
    // Odd numbers go to a, which adds 2500 ids to its "one" and "three". Index 2 is therefore
    // "id1", as "id0" went to b.
    EXPECT_EQ(manifest.IdsOf(a).size(), 2u + 2500u);
    EXPECT_EQ(manifest.IdsOf(a)[2], u"id1");
}

TEST(ManifestTest, EachItemHasOneSpineEntry)
{
    EKManifest manifest;
    ManifestItem* a = manifest.Add(CWideString(u"a.xhtml"));
    EXPECT_EQ(a->spineEntry, nullptr);
    // The first call makes the entry and links it both ways; later calls for the same item return
    // that entry.
    SpineEntry* entry = manifest.SpineEntryOf(a);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->item, a);
    EXPECT_EQ(a->spineEntry, entry);
    EXPECT_EQ(entry->state, EK_SPINE_NOT_PARSED);
    EXPECT_EQ(manifest.SpineEntryOf(a), entry);
    EXPECT_EQ(manifest.SpineEntryOf(nullptr), nullptr);
    // Neither a nor entry is used after this call; the checks go through the manifest again.
    manifest.Clear();
    EXPECT_EQ(manifest.Size(), 0u);
    EXPECT_EQ(manifest.Find(u"a.xhtml"), nullptr);
    EXPECT_NE(manifest.Add(CWideString(u"a.xhtml")), nullptr);
}

}  // namespace
