/*
 * Checks the main header's helpers on literal values and headers built in memory, with no book
 * opened. CombinePackagePath is tried alone, then CompleteMainHeader is seen to rewrite body paths
 * in place, which the tests observe through the pointers AddBody returns. The revision lookups
 * work on a separate track object.
 */
#include <gtest/gtest.h>

#include <string>

#include "model/QuirDocModel.h"
#include "parts/MainHeader.h"

namespace {

TEST(MainHeaderTest, CombinesPackagePaths)
{
    struct Case {
        const char16_t* base;
        const char16_t* path;
        const char16_t* expected;
    };
    // A path with a leading slash ignores the base, ".." stops at the root, a backslash counts as
    // a separator, and a null base or path still gives "/".
    const Case cases[] = {
        {u"/", u"Doc_0/Document.xml", u"/Doc_0/Document.xml"},
        {u"/", u"./a/../b.xml", u"/b.xml"},
        {u"/", u"/x/y.xml", u"/x/y.xml"},
        {u"/Doc_0/", u"Pages/P1.xml", u"/Doc_0/Pages/P1.xml"},
        {u"/", u"../../up.xml", u"/up.xml"},
        {u"/", u"a\\b.xml", u"/a/b.xml"},
        {nullptr, u"", u"/"},
        {u"/", nullptr, u"/"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CombinePackagePath(c.base, c.path), std::u16string(c.expected));
}

CQuirDocBody* AddBody(CQuirMainHeader& header, const char16_t* root, const char16_t* security, const char16_t* id)
{
    // The header owns the body; the returned pointer is good only while the header keeps it.
    header.DocBody.emplace_back(new CQuirDocBody);
    CQuirDocBody* body = header.DocBody.back().get();
    body->DocRoot = CWideString(root);
    body->SecDescription = CWideString(security);
    // A null `id` leaves DocInfo unset, so the search must cope with a body that has none.
    if (id) {
        body->DocInfo.reset(new CQuirDocInfo);
        body->DocInfo->DocID = CWideString(id);
    }
    return body;
}

TEST(MainHeaderTest, CompletesPathsAndFindsDocuments)
{
    CQuirMainHeader header;
    CQuirDocBody* first = AddBody(header, u"Doc_0/Document.xml", u"", nullptr);
    CQuirDocBody* second = AddBody(header, u"./a/../b.xml", u"Doc_1/Security.xml", u"AbC");
    CompleteMainHeader(header);
    EXPECT_EQ(first->DocRoot, CWideString(u"/Doc_0/Document.xml"));
    // An absent security path stays empty and does not turn into "/".
    EXPECT_TRUE(first->SecDescription.IsEmpty());
    EXPECT_EQ(second->DocRoot, CWideString(u"/b.xml"));
    EXPECT_EQ(second->SecDescription, CWideString(u"/Doc_1/Security.xml"));

    // The index counts from 0; case is ignored, but the whole ID must match.
    EXPECT_EQ(FindDocumentIndex(header, u"abc"), 1);
    EXPECT_EQ(FindDocumentIndex(header, u"ABC"), 1);
    EXPECT_EQ(FindDocumentIndex(header, u"AB"), -1);
    EXPECT_EQ(FindDocumentIndex(header, u""), -1);
    EXPECT_EQ(FindDocumentIndex(header, nullptr), -1);
    EXPECT_EQ(FindDocumentIndex(CQuirMainHeader(), u"abc"), -1);
}

TEST(MainHeaderTest, RevisionTrackLookups)
{
    CQuirDocInfoItem track;
    EXPECT_EQ(CheckRevisionTrack(&track), 1);  // empty
    EXPECT_EQ(CheckRevisionTrack(nullptr), 1);
    // The pairs are {sequence, revision}: 3 leads to revision 2, and revision 4 back to sequence
    // 5.
    track.DocRevision = {{1, 1}, {3, 2}, {5, 4}};
    EXPECT_EQ(CheckRevisionTrack(&track), 0);
    EXPECT_EQ(GetRevisionNumber(&track, 3), 2);
    EXPECT_EQ(GetRevisionNumber(&track, 2), 0);
    EXPECT_EQ(GetPhysicalSeqNumber(&track, 4), 5);
    EXPECT_EQ(GetPhysicalSeqNumber(&track, 0), 0);
    EXPECT_EQ(GetMaxRevisionNumber(&track), 4);
    EXPECT_EQ(GetMaxRevisionNumber(nullptr), 0);

    CQuirDocInfoItem zero;
    // Zero is no valid key or revision, so the stored 7 is not returned.
    zero.DocRevision = {{0, 7}, {1, 0}};
    EXPECT_EQ(GetRevisionNumber(&zero, 0), 0);
    EXPECT_EQ(CheckRevisionTrack(&zero), 1);
}

}  // namespace
