/*
 * Exercises the helpers for PDF values on a one-page document built in memory, from page lookup
 * and chained reads to new objects, streams, names and enumeration. googletest makes a new fixture
 * for each test, so edits to the document do not carry over to the next one. Null handles are the
 * common thread: a failed lookup yields one and the reading helpers accept it, so a chain of calls
 * needs no check between steps.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "PdfTestSupport.h"
#include "object/PdfValueHelpers.h"

namespace {

struct ValueHelperFixture : ::testing::Test {
    // The page refers to objects 4 and 5 instead of holding them, so reading Extra or List also
    // tests that a lookup follows references.
    MemoryDoc pdf{BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 612 792] >>"},
                            {3, "<< /Type /Page /Parent 2 0 R /Extra 4 0 R /List 5 0 R >>"},
                            {4, "<< /Inner 42 /N /Abc >>"},
                            {5, "[1 2 3]"}},
                           "<< /Size 6 /Root 1 0 R >>")};
    // Points into pdf, which is declared first and is therefore already built here.
    CDLDoc* doc = &pdf.doc;
};

TEST_F(ValueHelperFixture, PagesAndChainedLookups)
{
    ASSERT_TRUE(pdf.opened);
    EXPECT_EQ(PdfDocGetPageCount(doc), 1);
    EXPECT_EQ(PdfDocGetPageCount(nullptr), 0);
    EXPECT_EQ(PdfDocGetPage(doc, -1), nullptr);
    EXPECT_EQ(PdfDocGetPage(doc, 1), nullptr);
    EXPECT_EQ(PdfDocGetPage(nullptr, 0), nullptr);
    CHULObjectHandle page = PdfPageDict(PdfDocGetPage(doc, 0));
    EXPECT_EQ(PdfDictGet(PdfDictGet(page, "Extra"), "Inner").GetInteger(), 42);
    char name[kPdfNameBufferSize];
    EXPECT_TRUE(PdfGetNameText(PdfDictGet(PdfDictGet(page, "Extra"), "N"), name));
    EXPECT_STREQ(name, "Abc");
    // Chains over missing values answer null at every step.
    CHULObjectHandle missing = PdfDictGet(PdfDictGet(PdfPageDict(nullptr), "Extra"), "Inner");
    EXPECT_TRUE(missing.IsNull());
    EXPECT_EQ(PdfValueKind(missing), 0);
    // Storing a null value is refused and must not leave an empty key behind.
    EXPECT_FALSE(PdfDictSetValue(page, "New", missing));
    EXPECT_FALSE(PdfDictHasKey(page, "New"));
    EXPECT_FALSE(PdfDictHasKey(missing, "Extra"));
    EXPECT_FALSE(PdfGetNameText(missing, name));
    EXPECT_FALSE(PdfGetNameText(PdfDictGet(page, "Extra"), nullptr));
    EXPECT_TRUE(PdfDeref(CHULObjectHandle::Null()).IsNone());
    EXPECT_EQ(PdfArrayCount(missing), 0);
    EXPECT_TRUE(PdfArrayGetAt(missing, 0).IsNull());
    // A plain dictionary is not a stream, so asking for its stream dictionary gives null and not
    // the dictionary itself.
    EXPECT_TRUE(PdfStreamDict(page).IsNull());
}

TEST_F(ValueHelperFixture, ArraysFromTheirDictionary)
{
    // The dictionary lookup resolves the reference to the array.
    CHULObjectHandle page = PdfPageDict(PdfDocGetPage(doc, 0));
    CHULObjectHandle array = PdfDictGet(page, "List");
    EXPECT_EQ(PdfValueKind(array), PDFOBJ_ARRAY);
    EXPECT_EQ(PdfArrayCount(array), 3);
    // Indexes start at 0, so 2 is the last of the three elements and 3 is already outside.
    EXPECT_EQ(PdfArrayGetAt(array, 2).GetInteger(), 3);
    EXPECT_TRUE(PdfArrayGetAt(array, 3).IsNull());
    EXPECT_TRUE(PdfArrayGetAt(array, -1).IsNull());
    EXPECT_TRUE(PdfArraySetAt(array, 1, PdfMakeInteger(7)));
    // A fresh lookup sees the change, so the handle refers to the document's own array and not to
    // a copy.
    EXPECT_EQ(PdfArrayGetAt(PdfDictGet(page, "List"), 1).GetInteger(), 7);
    EXPECT_FALSE(PdfArraySetAt(page, 0, PdfMakeInteger(7)));
    EXPECT_FALSE(PdfArraySetAt(array, 0, CHULObjectHandle::Null()));
    CHULObjectHandle made = PdfNewArray(doc, 0);
    made.ArrayAdd(PdfMakeBool(false));
    EXPECT_EQ(PdfArrayCount(made), 1);
}

TEST_F(ValueHelperFixture, NewObjectsCountDownAndRegister)
{
    // New indirect objects take negative numbers counting down, which keeps them apart from the
    // positive numbers of objects read from a file.
    CHULObjectHandle first = PdfNewDictionary(doc, true, 0);
    CHULObjectHandle second = PdfNewDictionary(doc, true, 0);
    EXPECT_LT(first.GetObjNum(), 0);
    EXPECT_LT(second.GetObjNum(), first.GetObjNum());
    EXPECT_TRUE(doc->GetRegisteredObject(second.GetObjNum()).IsSame(second));
    EXPECT_TRUE(PdfNewDictionary(nullptr, true, 0).IsNone());
    EXPECT_TRUE(PdfNewArray(nullptr, 0).IsNull());
    CHULObjectHandle direct = PdfNewDictionary(doc, false, 0);
    EXPECT_FALSE(direct.IsIndirect());

    // Removing an entry drops its new object; a missing key changes nothing.
    EXPECT_TRUE(PdfDictSetValue(direct, "Font", second));
    EXPECT_FALSE(PdfDictRemoveObject(doc, direct, "Missing"));
    // The failed removal must not have touched the registry. The next call removes the entry and,
    // with it, the registered object it pointed to.
    EXPECT_TRUE(doc->GetRegisteredObject(second.GetObjNum()).IsSame(second));
    EXPECT_TRUE(PdfDictRemoveObject(doc, direct, "Font"));
    EXPECT_FALSE(PdfDictHasKey(direct, "Font"));
    EXPECT_TRUE(doc->GetRegisteredObject(second.GetObjNum()).IsNull());
}

TEST_F(ValueHelperFixture, StreamsCopyTheirBytes)
{
    CHULObjectHandle dict = PdfNewDictionary(doc, false, 0);
    PdfDictSetValue(dict, "Type", PdfMakeName(doc, "XObject"));
    auto bytes = std::make_unique<char[]>(5);
    std::memcpy(bytes.get(), "abcde", 5);
    CHULObjectHandle stream = PdfCreateStreamObject(doc, bytes.get(), 5, 0, dict);
    // The source buffer is freed before the stream is read, so the bytes must have been copied
    // when the stream was created.
    bytes.reset();
    ASSERT_EQ(stream.GetType(), PDFOBJ_STREAM);
    EXPECT_LT(stream.GetObjNum(), 0);
    ASSERT_NE(stream.GetMemoryStream(), nullptr);
    const auto& data = stream.GetMemoryStream()->GetData();
    EXPECT_EQ(std::string(data.begin(), data.end()), "abcde");
    char name[kPdfNameBufferSize];
    EXPECT_TRUE(PdfGetNameText(PdfDictGet(PdfStreamDict(stream), "Type"), name));
    EXPECT_STREQ(name, "XObject");
    EXPECT_TRUE(PdfCreateStreamObject(nullptr, "x", 1, 0, dict).IsNull());
    EXPECT_TRUE(PdfMakeName(nullptr, "X").IsNull());
}

TEST_F(ValueHelperFixture, LongNamesAreCutToTheBuffer)
{
    std::string longName(1000, 'n');
    CHULObjectHandle name = PdfMakeName(doc, longName.c_str());
    // The eight extra bytes act as a guard. The text may fill kPdfNameBufferSize - 1 characters
    // plus the terminator, and the 'x' right behind them must survive.
    char buffer[kPdfNameBufferSize + 8];
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_TRUE(PdfGetNameText(name, buffer));
    EXPECT_EQ(std::strlen(buffer), kPdfNameBufferSize - 1);
    EXPECT_EQ(buffer[kPdfNameBufferSize], 'x');
}

TEST(PdfValueHelpers, DirectValues)
{
    EXPECT_EQ(PdfMakeInteger(-5).GetInteger(), -5);
    EXPECT_TRUE(PdfMakeBool(true).GetBool());
    int32_t length = 0;
    // The length is passed because the string holds a zero byte; measuring it as a C string would
    // stop after "ab".
    CHULObjectHandle text = PdfMakeString("ab\0c", 4);
    const uint8_t* bytes = text.GetString(&length);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size_t(length)), std::string("ab\0c", 4));
    EXPECT_EQ(PdfMakeNameFromAtom(PdfNames::Type).GetName(), PdfNames::Type);
    EXPECT_FALSE(PdfDictEnumerate(CHULObjectHandle::Null(), nullptr, nullptr));
}

TEST_F(ValueHelperFixture, Enumerations)
{
    CHULObjectHandle extra = PdfDictGet(PdfPageDict(PdfDocGetPage(doc, 0)), "Extra");
    int visits = 0;
    // The callback answers 1 < 1, which is false, on its first visit. That ends the walk after one
    // of the two entries, yet the call still returns true: stopping early is not a failure.
    EXPECT_TRUE(PdfDictEnumerate(
        extra, [](PdfNameAtom, const CHULObjectHandle&, void* c) { return ++*static_cast<int*>(c) < 1; }, &visits));
    EXPECT_EQ(visits, 1);
    visits = 0;
    // Here the callback returns 1 and then 2, and both entries are visited, so a nonzero answer
    // means carry on.
    EXPECT_TRUE(PdfDictEnumerateEx(
        extra, [](PdfNameAtom, const CHULObjectHandle&, void* c) { return int32_t(++*static_cast<int*>(c)); },
        &visits));
    EXPECT_EQ(visits, 2);
    EXPECT_FALSE(PdfDictEnumerateEx(extra, nullptr, nullptr));
}

}  // namespace
