// Permissions: which bits are taken, how constraints are stored, what each
// version allows, and the canonical form whose bytes the keys depend on.
#include <gtest/gtest.h>

#include <memory>

#include "FamilyTestSupport.h"
#include "base/EosStream.h"
#include "base/XmlWriter.h"
#include "document/SecurityObjects.h"
#include "objects/PermissionObject.h"

namespace {

// Writes with the full subset, so differences between the results come from the version and the
// permission alone.
std::string Write(CQOBPermission& permission, int32_t version, int32_t* code)
{
    return WriteInElement(u"Permission", [&](IXmlWriter* w) { return permission.Write(w, QOB_SUBSET_FULL, version); },
                          code);
}

// A stream that cannot be opened or read gives an empty string, which then fails the caller's
// comparison. The text is assigned with its size because UTF-16 bytes contain zeros that would end
// a plain C string early. The buffer belongs to the caller and is deleted here.
std::string StreamBytes(IEosStream* stream)
{
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    std::string text;
    if (stream->Open(EOS_MODE_READ) == EOS_OK && ReadEosStreamAll(stream, &bytes, &size) == EOS_OK)
        text.assign(reinterpret_cast<char*>(bytes), static_cast<size_t>(size));
    delete[] bytes;
    return text;
}

// Puts a zero byte after each character, so "<" becomes 3C 00. This holds for ASCII only.
std::string Utf16Le(const std::string& ascii)
{
    std::string bytes;
    for (char c : ascii) {
        bytes.push_back(c);
        bytes.push_back('\0');
    }
    return bytes;
}

// A permission without constraints is an empty element. A constraint lists its content types by
// name and its segments by ID, here 3 and 5, and also grants the permission it belongs to.
TEST(Permission, TheDocumentedExample)
{
    CQOBPermission permission;
    CQOBSegment third(3);
    CQOBSegment fifth(5);
    permission.AddPermission(QOB_PERMISSION_VIEW);
    const int32_t types[] = {QOB_CONTENT_TEXT, QOB_CONTENT_IMAGE};
    IQOBSegment* const segments[] = {&third, &fifth};
    permission.AddConstraint(QOB_PERMISSION_PRINT, types, 2, segments, 2);
    int32_t code = -1;
    EXPECT_EQ(Write(permission, QOB_VERSION_11, &code),
              "<Permission><View/><Print><Constraint Type=\"[Text Image]\" Segment=\"[3 5]\"/></Print></Permission>");
    EXPECT_EQ(code, 0);
}

// The value 3 has two bits set, and 1024 and 0 have no slot either. None of these calls makes the
// later write fail.
TEST(Permission, BitsWithoutSlotAreIgnored)
{
    CQOBPermission permission;
    permission.AddPermission(3);
    permission.AddPermission(1024);
    permission.AddPermission(0);
    permission.AddConstraint(3, QOB_CONTENT_TEXT, nullptr);
    int32_t code = -1;
    EXPECT_EQ(Write(permission, QOB_VERSION_11, &code), "<Permission/>");
    EXPECT_EQ(code, 0);
}

// The value for all permissions is accepted when added, and only the write rejects it.
TEST(Permission, AllPermissionsSlotFailsTheWrite)
{
    CQOBPermission permission;
    permission.AddPermission(QOB_PERMISSION_ALL);
    int32_t code = -1;
    Write(permission, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4417);
}

TEST(Permission, ConstraintStorage)
{
    CQOBPermission permission;
    CQOBSegment segment(8);
    // The entry for all content among the types removes the whole Type attribute, even with text
    // and image beside it. The null segment is kept and written as ID 0, hence "[8 0]".
    const int32_t types[] = {QOB_CONTENT_TEXT, QOB_CONTENT_ALL, QOB_CONTENT_IMAGE};
    IQOBSegment* const segments[] = {&segment, nullptr};
    permission.AddConstraint(QOB_PERMISSION_EXPORT, types, 3, segments, 2);
    // Ignored: null arrays and zero counts.
    permission.AddConstraint(QOB_PERMISSION_EDIT, nullptr, 1, segments, 1);
    permission.AddConstraint(QOB_PERMISSION_EDIT, types, 1, nullptr, 1);
    permission.AddConstraint(QOB_PERMISSION_EDIT, types, 0, segments, 1);
    permission.AddConstraint(QOB_PERMISSION_EDIT, types, 1, segments, 0);
    int32_t code = -1;
    // No Edit element appears: an ignored constraint does not grant its permission either.
    EXPECT_EQ(Write(permission, QOB_VERSION_12, &code),
              "<Permission><Export><Constraint Segment=\"[8 0]\"/></Export></Permission>");
    EXPECT_EQ(code, 0);
}

TEST(Permission, WhatEachVersionAllows)
{
    struct Case {
        const char* what;
        int32_t bit;
        int32_t type;  // 0: no constraint
        int32_t codes[3];  // versions 1.0, 1.1, 1.2
        // Null for the unknown type, which fails in all three versions, so it is never searched
        // for.
        const char* element;
    };
    const Case cases[] = {
        {"Fill", QOB_PERMISSION_FILL, 0, {0, 0, 4417}, "<Fill/>"},
        {"Play", QOB_PERMISSION_PLAY, 0, {0, 0, 4417}, "<Play/>"},
        {"Annotate", QOB_PERMISSION_ANNOTATE, 0, {0, 0, 4417}, "<Annotate/>"},
        {"Signature", QOB_PERMISSION_SIGNATURE, 0, {0, 0, 4417}, "<Signature/>"},
        {"ExportForAccessibility", QOB_PERMISSION_EXPORT_FOR_ACCESSIBILITY, 0, {4417, 4417, 0},
         "<ExportForAccessibility/>"},
        {"Assemble", QOB_PERMISSION_ASSEMBLE, 0, {0, 0, 0}, "<Assemble/>"},
        {"body content", QOB_PERMISSION_VIEW, QOB_CONTENT_BODY, {4415, 4415, 0}, "Type=\"[BodyContent]\""},
        {"form data", QOB_PERMISSION_VIEW, QOB_CONTENT_FORM_DATA, {4415, 4415, 0}, "Type=\"[FormData]\""},
        {"text", QOB_PERMISSION_VIEW, QOB_CONTENT_TEXT, {0, 0, 4415}, "Type=\"[Text]\""},
        {"extension", QOB_PERMISSION_VIEW, QOB_CONTENT_EXTENSION, {0, 0, 4415}, "Type=\"[Extension]\""},
        {"annotation", QOB_PERMISSION_VIEW, QOB_CONTENT_ANNOTATION, {0, 0, 0}, "Type=\"[Annotation]\""},
        {"all types", QOB_PERMISSION_VIEW, QOB_CONTENT_ALL, {0, 0, 0}, "<Constraint Segment=\"[2]\"/>"},
        {"unknown type", QOB_PERMISSION_VIEW, 3, {4415, 4415, 4415}, nullptr},
    };
    const int32_t versions[] = {QOB_VERSION_10, QOB_VERSION_11, QOB_VERSION_12};
    for (const Case& c : cases) {
        // The index picks both the version and its expected code, so the two arrays must keep the
        // same order. Each round starts with a new permission, because grants add up.
        for (int v = 0; v < 3; ++v) {
            CQOBPermission permission;
            CQOBSegment segment(2);
            if (c.type == 0)
                permission.AddPermission(c.bit);
            else
                permission.AddConstraint(c.bit, c.type, &segment);
            int32_t code = -1;
            std::string xml = Write(permission, versions[v], &code);
            EXPECT_EQ(code, c.codes[v]) << c.what << " in version " << versions[v];
            if (c.codes[v] == 0) {
                EXPECT_NE(xml.find(c.element), std::string::npos) << c.what << "\n" << xml;
            }
        }
    }
}

// After Freeze both calls are dropped without an error: Print is missing, and View gets no
// constraint.
TEST(Permission, FrozenPermissionsTakeNothingMore)
{
    CQOBPermission permission;
    permission.AddPermission(QOB_PERMISSION_VIEW);
    permission.Freeze();
    permission.AddPermission(QOB_PERMISSION_PRINT);
    permission.AddConstraint(QOB_PERMISSION_VIEW, QOB_CONTENT_TEXT, nullptr);
    int32_t code = -1;
    EXPECT_EQ(Write(permission, QOB_VERSION_11, &code), "<Permission><View/></Permission>");
}

// In the canonical form Segment comes before Type, even the blank between element name and
// attribute is gone, and empty elements get an end tag. Any change to these bytes changes what the
// keys are derived from.
TEST(RightsObject, CanonicalFormIsUtf16WithSortedAttributesAndNoBlanks)
{
    CQOBPermission permission;
    CQOBSegment segment(5);
    permission.AddConstraint(QOB_PERMISSION_PRINT, QOB_CONTENT_TEXT, &segment);
    IEosStream* stream = nullptr;
    ASSERT_EQ(WriteRightsObject(&permission, true, QOB_SUBSET_FULL, QOB_VERSION_11, &stream), 0);
    // The caller owns the returned stream. The next call overwrites the raw pointer while this
    // owner still holds the first stream, and the reset then deletes it.
    std::unique_ptr<IEosStream> owned(stream);
    EXPECT_EQ(StreamBytes(stream),
              Utf16Le("<RightsObject><Permission><Print><ConstraintSegment=\"[5]\"Type=\"[Text]\"></Constraint>"
                      "</Print></Permission></RightsObject>"));

    // The plain form keeps the order in which attributes are written, uses short tags for empty
    // elements and takes one byte per character.
    ASSERT_EQ(WriteRightsObject(&permission, false, QOB_SUBSET_FULL, QOB_VERSION_11, &stream), 0);
    owned.reset(stream);
    EXPECT_EQ(StreamBytes(stream), "<RightsObject><Permission><Print><Constraint Type=\"[Text]\" Segment=\"[5]\"/>"
                                   "</Print></Permission></RightsObject>");
}

// A null permission is allowed and gives the same element as one that grants nothing.
TEST(RightsObject, WithoutPermissionsAnEmptyPermissionElement)
{
    IEosStream* stream = nullptr;
    ASSERT_EQ(WriteRightsObject(nullptr, true, QOB_SUBSET_FULL, QOB_VERSION_12, &stream), 0);
    std::unique_ptr<IEosStream> owned(stream);
    EXPECT_EQ(StreamBytes(stream), Utf16Le("<RightsObject><Permission></Permission></RightsObject>"));
}

TEST(RightsObject, AWriteFailureLeavesNoStream)
{
    CQOBPermission permission;
    permission.AddPermission(QOB_PERMISSION_FILL);
    // A value that is not null and must never be followed: the check for null below passes only if
    // the failing call itself clears the pointer.
    IEosStream* stream = reinterpret_cast<IEosStream*>(1);
    EXPECT_EQ(WriteRightsObject(&permission, true, QOB_SUBSET_FULL, QOB_VERSION_12, &stream), 4417);
    EXPECT_EQ(stream, nullptr);
}

}  // namespace
