/*
 * Checks the file context on its own and over packages held in memory. Ids, units, schema choice
 * and change tracking need no package, while successful writes, parses and page reference lookups
 * start with AttachPackage and then go by item path. Result code 0 means success, and a refused
 * call shows by its code or by what it leaves behind. Data goes in through WriteItemData and comes
 * back as item text, parse events or page references, so writing and reading check each other.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../SaxRecorder.h"
#include "MemoryPackage.h"
#include "package/XdaPackage.h"
#include "parts/FileContext.h"
#include "schema/Diagnostics.h"
#include "serializers/StoredPageRefs.h"

TEST(FileContextTest, FreshContextDefaults)
{
    CQuirFileContext context(u"/res/");
    EXPECT_EQ(context.GetVersion(), 0x100);
    EXPECT_EQ(context.GetSubset(), 16);
    EXPECT_EQ(context.GetPackage(), nullptr);
    EXPECT_EQ(context.GetResourceFolder(), CWideString(u"/res/"));
    EXPECT_DOUBLE_EQ(context.GetDefaultUnit(), 0.1);
    EXPECT_FALSE(context.GetDiagnostics()->IsEnabled());
    EXPECT_FALSE(context.GetKeyInfo().HasKey());
    EXPECT_EQ(context.GetDefaultSecurity(), nullptr);
}

TEST(FileContextTest, ObjectIds)
{
    CQuirFileContext old;
    EXPECT_EQ(old.NextUnitID(), 0);  // no counter yet
    // With the default version, new ids count down from -1, which keeps them apart from ids
    // counted up from a stored maximum.
    EXPECT_EQ(old.NewObjectID(), -1);
    EXPECT_EQ(old.NewObjectID(), -2);

    CQuirFileContext current;
    // The version decides which way ids run: at 0x101 they go on from the maximum, 40 to 41. The
    // fold test below also sets a maximum but stays at the default version, and still gets
    // negative ids.
    current.SetVersionAndSubset(0x101, 16);
    current.SetMaxUnitID(40);
    EXPECT_EQ(current.NewObjectID(), 41);
    EXPECT_EQ(current.NewObjectID(), 42);
    EXPECT_EQ(current.GetMaxUnitID(), 42);
}

TEST(FileContextTest, FoldTemporaryIdsRaisesTheCounter)
{
    CQuirFileContext context;
    context.SetMaxUnitID(10);
    for (int i = 0; i < 3; ++i)
        context.NewObjectID();
    // Three ids were handed out (-1, -2, -3), so folding raises the maximum from 10 to 13 and
    // restarts the temporary counter, and the next id is -1 again.
    context.FoldTemporaryIDs();
    EXPECT_EQ(context.GetMaxUnitID(), 13);
    EXPECT_EQ(context.GetNextTemporaryID(), 0);
    EXPECT_EQ(context.NewObjectID(), -1);
}

TEST(FileContextTest, DefaultUnitClamps)
{
    struct Case {
        double unit;
        double expected;
    };
    // Zero, negative and tiny units fall back to the default 0.1, not to the nearest permitted
    // value; 0.5 and 1 are taken as given.
    const Case cases[] = {{0, 0.1}, {0.00005, 0.1}, {-2, 0.1}, {0.5, 0.5}, {1, 1}};
    for (const Case& c : cases) {
        CQuirFileContext context;
        context.SetDefaultUnit(c.unit);
        EXPECT_DOUBLE_EQ(context.GetDefaultUnit(), c.expected) << c.unit;
        // 72 points are one inch, or 25.4 mm, so a unit of 0.1 gives 254 units and a unit of 0.5
        // gives 50.8.
        EXPECT_DOUBLE_EQ(context.PointsToUnits(72), 25.4 / c.expected) << c.unit;
    }
}

TEST(FileContextTest, VersionAndSubsetSelectTheSchema)
{
    CQuirFileContext context;
    context.SetVersionAndSubset(0x102, 8);
    EXPECT_EQ(context.GetVersion(), 0x102);
    EXPECT_EQ(context.GetSubset(), 8);
    EXPECT_NE(context.GetSchema(), nullptr);
}

TEST(FileContextTest, WritesRefuseBadArguments)
{
    CQuirFileContext bare;
    const char data[] = "x";
    EXPECT_EQ(bare.WriteItemData(2, QuirKeyInfo(), u"/a", data, 1), 1);  // no package
    // A parse with neither package nor handler answers 8, not the 1 a write gives.
    EXPECT_EQ(bare.ParsePart(u"/a.xml", nullptr, nullptr), 8);

    auto package = NewMemoryPackage();
    ASSERT_TRUE(package);
    CQuirFileContext context;
    ASSERT_EQ(context.AttachPackage(package.get()), 0);
    EXPECT_NE(context.GetPartNamer(), nullptr);
    // From here each call has a single bad argument, so a missing check cannot hide behind another
    // one.
    EXPECT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/a", data, 0), 1);
    EXPECT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/a", data, -1), 1);
    EXPECT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/a", nullptr, 1), 1);
    EXPECT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"", data, 1), 1);
    EXPECT_EQ(context.WriteItemFromFile(QuirKeyInfo(), u"/a", u""), 1);
    EXPECT_EQ(context.WriteItemStream(2, QuirKeyInfo(), u"/a", nullptr), 1);
    EXPECT_EQ(package->GetPathKind(u"/a"), 0);  // nothing written
}

TEST(FileContextTest, WritesAndReplacesItems)
{
    auto package = NewMemoryPackage();
    ASSERT_TRUE(package);
    CQuirFileContext context;
    ASSERT_EQ(context.AttachPackage(package.get()), 0);
    const std::string first = "first", second = "second text";
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/Doc_0/a.bin", first.data(), 5), 0);
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/a.bin"), first);
    // The new content is longer than the old, 11 bytes against 5, so a replacement that kept the
    // old length would read back cut short.
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/Doc_0/a.bin", second.data(), 11), 0);
    EXPECT_EQ(ReadItemText(context, u"/Doc_0/a.bin"), second);

    // Both outputs start with values a failed read must overwrite: a caller that frees or measures
    // the result afterwards then finds null and 0.
    uint8_t* bytes = reinterpret_cast<uint8_t*>(1);
    int64_t length = 5;
    EXPECT_NE(context.ReadItem(QuirKeyInfo(), u"/missing", &bytes, &length), 0);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(length, 0);
}

TEST(FileContextTest, InnerPackageTakesWritesOnly)
{
    auto outer = NewMemoryPackage();
    auto inner = NewMemoryPackage();
    ASSERT_TRUE(outer && inner);
    CQuirFileContext context;
    ASSERT_EQ(context.AttachPackage(outer.get()), 0);
    const std::string text = "<a/>";
    // Written before the inner package is set, so this item lands in the outer one and can show
    // where later reads go.
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/p.xml", text.data(), 4), 0);
    context.SetInnerPackage(inner.get());
    EXPECT_TRUE(context.HasInnerPackage());
    EXPECT_EQ(context.GetPackage(), inner.get());
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/q.xml", text.data(), 4), 0);
    EXPECT_EQ(inner->GetPathKind(u"/q.xml"), 2);
    EXPECT_EQ(outer->GetPathKind(u"/q.xml"), 0);
    EXPECT_EQ(ReadItemText(context, u"/p.xml"), text);  // reads stay on the outer package
    SaxRecorder recorder;
    // Parsing takes the same route as reading: /p.xml exists in the outer package alone, so
    // success means the inner one was not consulted for it.
    EXPECT_EQ(context.ParsePart(u"/p.xml", &recorder, nullptr), 0);
    EXPECT_FALSE(context.GetDefaultKeyInfo().HasKey());
}

TEST(FileContextTest, ParsesPartsAndRecordsFailures)
{
    auto package = NewMemoryPackage();
    ASSERT_TRUE(package);
    CQuirFileContext context;
    ASSERT_EQ(context.AttachPackage(package.get()), 0);
    const std::string good = "<Root><Item Name=\"a\"/></Root>";
    const std::string bad = "<Root><Item></Root>";
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/good.xml", good.data(), int64_t(good.size())), 0);
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/bad.xml", bad.data(), int64_t(bad.size())), 0);

    SaxRecorder recorder;
    ASSERT_EQ(context.ParsePart(u"/good.xml", &recorder, nullptr), 0);
    EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "S Item"), recorder.events.end());

    // A fresh context has diagnostics switched off, so they must be enabled before the failing
    // parse or no entry would be recorded.
    context.GetDiagnostics()->SetEnabled(true);
    SaxRecorder second;
    EXPECT_NE(context.ParsePart(u"/bad.xml", &second, nullptr), 0);
    ASSERT_EQ(context.GetDiagnostics()->GetCount(), 1);
    QuirDiagnosticEntry entry = context.GetDiagnostics()->GetEntry(0);
    EXPECT_EQ(entry.level, QUIR_DIAG_FATAL);
    EXPECT_EQ(entry.code, QUIR_READ_PARSE);
    EXPECT_NE(context.ParsePart(u"/missing.xml", &second, nullptr), 0);
}

// Page references kept from a part's parse are those a scan of the stored
// part finds; a parse whose handler refused an element, a failed parse and
// any write keep none, and a scan reads the part again.
TEST(FileContextTest, KeptPageRefsAreThoseAScanFinds)
{
    auto package = NewMemoryPackage();
    ASSERT_TRUE(package);
    CQuirFileContext context;
    ASSERT_EQ(context.AttachPackage(package.get()), 0);
    // Three destinations: page 3 with id 44 under Goto, page 9 under GotoR, and page 5 written
    // with blanks around it inside the Layer.
    const std::string links = R"(<Page><Actions><Action><Goto><Dest PageNum="3" PageID="44"/></Goto></Action>)"
                              R"(<Action><GotoR><Dest PageNum="9"/></GotoR></Action></Actions>)"
                              R"(<Layer><Unit><Goto><Dest PageNum=" 5 "/></Goto></Unit></Layer></Page>)";
    const std::string bad = "<Page><Goto><Dest PageNum=\"2\"/></Page>";
    for (const char16_t* path : {u"/a.xml", u"/b.xml", u"/c.xml"})
        ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), path, links.data(), int64_t(links.size())), 0);
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/bad.xml", bad.data(), int64_t(bad.size())), 0);
    // The GotoR page 9 is not collected, and " 5 " counts as 5, which leaves pages 3 and 5 and the
    // single id 44.
    const std::vector<int32_t> numbers{3, 5}, ids{44};
    const auto kept = [&](const char16_t* path) {
        std::vector<int32_t> n, i;
        return context.FindKeptPageRefs(path, n, i) && n == numbers && i == ids;
    };
    const auto scanned = [&](const char16_t* path) {
        // The list starts with a 1 to show that a scan appends to what the caller passes in and
        // does not clear it.
        std::vector<int32_t> n{1}, i;
        return ScanStoredPageRefs(context, path, n, i) == 0 && n == std::vector<int32_t>{1, 3, 5} && i == ids;
    };

    SaxRecorder recorder;
    ASSERT_EQ(context.ParsePart(u"/a.xml", &recorder, nullptr), 0);
    EXPECT_FALSE(kept(u"/a.xml")) << "not keeping yet";

    context.KeepPageRefs(true);
    SaxRecorder all;
    ASSERT_EQ(context.ParsePart(u"/a.xml", &all, nullptr), 0);
    EXPECT_EQ(all.events, recorder.events) << "the handler sees every event as before";
    EXPECT_TRUE(kept(u"/a.xml"));
    EXPECT_TRUE(scanned(u"/a.xml"));
    SaxRecorder skipping;
    // The refused Layer holds the reference to page 5, so a list kept from this parse would have 3
    // alone and pass for complete.
    skipping.skip = {u"Layer"};
    ASSERT_EQ(context.ParsePart(u"/b.xml", &skipping, nullptr), 0);
    EXPECT_FALSE(kept(u"/b.xml")) << "a refused element may hide references";
    EXPECT_TRUE(scanned(u"/b.xml"));
    SaxRecorder failing;
    EXPECT_NE(context.ParsePart(u"/bad.xml", &failing, nullptr), 0);
    std::vector<int32_t> n, i;
    // Asked directly and not through kept(), which would also answer false if a wrong list had
    // been kept.
    EXPECT_FALSE(context.FindKeptPageRefs(u"/bad.xml", n, i));

    // The write goes to /c.xml, yet the references of /a.xml are dropped too: forgetting covers
    // the whole context, not just the written path.
    ASSERT_EQ(context.WriteItemData(2, QuirKeyInfo(), u"/c.xml", bad.data(), int64_t(bad.size())), 0);
    EXPECT_FALSE(kept(u"/a.xml")) << "a write forgets what was kept";
    // Parsed again while keeping is still on, so the last check fails to find references because
    // of KeepPageRefs(false) and not because of the write above.
    ASSERT_EQ(context.ParsePart(u"/a.xml", &all, nullptr), 0);
    context.KeepPageRefs(false);
    EXPECT_FALSE(kept(u"/a.xml"));
}

TEST(FileContextTest, ModifiedNodesAndMarker)
{
    CQuirFileContext context;
    EXPECT_EQ(context.EnsureOpenMarker(), 0);
    EXPECT_EQ(context.EnsureOpenMarker(), 0);
    context.ReleaseOpenMarker();
    // The pointer does not lead to a real node, so the tracking calls must treat it as a plain
    // key; following it would read the context's own bytes as a node.
    auto* node = reinterpret_cast<CQuirNode*>(&context);
    context.AddModifiedPart(node);
    context.AddModifiedPart(node);
    EXPECT_EQ(context.GetModifiedParts().size(), 1u);
    context.MarkModified(node);
    context.UnmarkModified(node);
    // The node is no longer marked here, and unmarking it once more has to be harmless.
    context.UnmarkModified(node);
}
