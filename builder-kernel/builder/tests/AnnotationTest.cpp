/*
 * Checks how annotations become XML, which types and parts a version or subset lets through, and
 * where attachment bytes end up in a saved book. The plain tests write one annotation through
 * Write and compare its text and code. The AnnotationBook tests attach annotations to paths among
 * the page's resources, save, and read the items back. An annotation needs a valid type, then a
 * creator; an empty date is filled in during writing, so tests that compare whole elements set a
 * fixed one.
 */
#include <gtest/gtest.h>

#include <cctype>

#include "FamilyTestSupport.h"
#include "objects/AnnotationObject.h"
#include "objects/Attachments.h"
#include "objects/PathObject.h"

namespace {

// Hands back the text written so far even on failure, with the writer's result in code. Subset and
// version stay open to the caller because both change what is written.
std::string Write(IQOBAnnotation* annotation, int32_t subset, int32_t version, int32_t* code)
{
    return WriteInElement(u"Annot", [&](IXmlWriter* w) { return WriteAnnotElement(w, annotation, subset, version); },
                          code);
}

// One type at one version with its expected code; word is the name written for the type, or null
// where the type is refused.
struct TypeCase {
    int32_t type;
    int32_t version;
    int32_t code;
    const char* word;
};

TEST(Annotation, TypesByVersion)
{
    // Types 0, 5 and 14 are refused with 4425 even at version 12. Type 2 depends on the version:
    // refused at 10, written as Note at 11. The remaining types already pass at 10.
    const TypeCase cases[] = {
        {0, QOB_VERSION_12, 4425, nullptr},      {5, QOB_VERSION_12, 4425, nullptr},
        {14, QOB_VERSION_12, 4425, nullptr},     {2, QOB_VERSION_10, 4425, nullptr},
        {2, QOB_VERSION_11, 0, "Note"},          {1, QOB_VERSION_10, 0, "Text"},
        {3, QOB_VERSION_10, 0, "Link"},          {4, QOB_VERSION_10, 0, "Path"},
        {6, QOB_VERSION_10, 0, "Highlight"},     {10, QOB_VERSION_10, 0, "Stamp"},
        {12, QOB_VERSION_10, 0, "Attachment"},   {13, QOB_VERSION_10, 0, "Watermark"},
    };
    for (const TypeCase& c : cases) {
        CQOBAnnotation annotation(5, nullptr);
        annotation.SetType(c.type);
        annotation.SetCreator(u"me");
        annotation.SetModifyDate(u"01/02/24 10:00:00");
        int32_t code = -1;
        std::string xml = Write(&annotation, QOB_SUBSET_FULL, c.version, &code);
        EXPECT_EQ(code, c.code) << c.type << " " << c.version;
        if (c.word != nullptr) {
            // Flag is written as 0 even though no bit was set, so the attribute is expected in
            // every successful row.
            EXPECT_EQ(xml, std::string("<Annot Type=\"") + c.word +
                               "\" Creator=\"me\" Flag=\"0\" LastModDate=\"01/02/24 10:00:00\"/>");
        }
    }
}

TEST(Annotation, CreatorIsRequiredAfterTheType)
{
    CQOBAnnotation annotation(5, nullptr);
    annotation.SetType(QOB_ANNOT_TEXT);
    annotation.SetCreator(u"me");
    // A null creator clears the one set before. The type has already been written when the writer
    // stops with 4426, which leaves the start tag unclosed.
    annotation.SetCreator(nullptr);
    int32_t code = -1;
    std::string xml = Write(&annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4426);
    EXPECT_EQ(xml, "<Annot Type=\"Text\"");
}

TEST(Annotation, EmptyDateBecomesTheTimeOfTheSaveAndStays)
{
    CQOBAnnotation annotation(5, nullptr);
    annotation.SetType(QOB_ANNOT_TEXT);
    annotation.SetCreator(u"me");
    int32_t code = -1;
    std::string xml = Write(&annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 0);
    std::string date = AttributeOf(xml, "Annot", "LastModDate");
    const std::string shape = "00/00/00 00:00:00";
    // The lengths must match before the loop, which uses one index for both strings.
    ASSERT_EQ(date.size(), shape.size()) << date;
    for (size_t i = 0; i < shape.size(); ++i) {
        // A 0 in the shape stands for any digit, while slashes, colons and the space must match
        // exactly. The cast is needed because isdigit is undefined for negative char values.
        bool fits = shape[i] == '0' ? std::isdigit(static_cast<unsigned char>(date[i])) != 0 : date[i] == shape[i];
        EXPECT_TRUE(fits) << date;
    }
    // The generated date is stored back in the annotation, so writing changes the object and a
    // later save finds a date already set.
    EXPECT_EQ(U8(annotation.GetModifyDate().GetText()), date);
}

TEST(Annotation, FlagBits)
{
    CQOBAnnotation annotation(5, nullptr);
    annotation.SetType(QOB_ANNOT_TEXT);
    annotation.SetCreator(u"me");
    annotation.SetModifyDate(u"d");
    annotation.SetFlagBit2(true);
    annotation.SetFlagBit16(true);
    int32_t code = -1;
    // Bits 2 and 16 add up to 18.
    EXPECT_EQ(AttributeOf(Write(&annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code), "Annot", "Flag"), "18");
    annotation.SetFlagBit2(false);
    annotation.SetFlagBit1(true);
    annotation.SetFlagBit4(true);
    annotation.SetFlagBit8(true);
    // Clearing bit 2 leaves 16, and adding 1, 4 and 8 gives 29. A setter must therefore change its
    // own bit and keep the others.
    EXPECT_EQ(AttributeOf(Write(&annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code), "Annot", "Flag"), "29");
}

TEST(Annotation, SubsetALeavesOutAssociateInformationAndAttachment)
{
    CQOBAnnotation annotation(5, nullptr);
    annotation.SetType(QOB_ANNOT_ATTACHMENT);
    annotation.SetCreator(u"me");
    annotation.SetModifyDate(u"d");
    annotation.SetRemark(u"r");
    annotation.SetAssociate(u"a");
    annotation.SetCustomInfomation(u"c");
    // A name without bytes is allowed: the null buffer leaves only the file name to write, and the
    // save in subset M below still succeeds.
    annotation.SetAttachment(nullptr, u"report.pdf");
    int32_t code = -1;
    // Only the remark survives in subset A. The other three parts are dropped without an error, so
    // the code stays 0.
    EXPECT_EQ(Write(&annotation, QOB_SUBSET_A, QOB_VERSION_12, &code),
              "<Annot Type=\"Attachment\" Creator=\"me\" Flag=\"0\" LastModDate=\"d\"><Remark>r</Remark></Annot>");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(Write(&annotation, QOB_SUBSET_M, QOB_VERSION_12, &code),
              "<Annot Type=\"Attachment\" Creator=\"me\" Flag=\"0\" LastModDate=\"d\"><Remark>r</Remark>"
              "<Associate>a</Associate><CustomInfomation>c</CustomInfomation><Galleries><Attachment>report.pdf"
              "</Attachment></Galleries></Annot>");
    EXPECT_EQ(code, 0);
}

TEST(Annotation, AttachmentOnlyForAttachmentAnnotations)
{
    CQOBAnnotation annotation(5, nullptr);
    annotation.SetType(QOB_ANNOT_TEXT);
    annotation.SetCreator(u"me");
    annotation.SetModifyDate(u"d");
    // The type is still Text here, so the attachment is ignored. Changing the type afterwards does
    // not bring it back, which means SetType has to come before SetAttachment.
    annotation.SetAttachment(nullptr, u"report.pdf");
    annotation.SetType(QOB_ANNOT_ATTACHMENT);
    int32_t code = -1;
    EXPECT_EQ(Write(&annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code).find("Galleries"), std::string::npos);
}

TEST(Annotation, AttachmentBytesNeedAnOwner)
{
    // The 0 leaves the annotation without an owner. Bytes given without a name take their file
    // name from the owner's ID, so writing fails with 1.
    CQOBAnnotation annotation(0, nullptr);
    annotation.SetType(QOB_ANNOT_ATTACHMENT);
    annotation.SetCreator(u"me");
    annotation.SetModifyDate(u"d");
    uint8_t bytes[] = {'%', 'P'};
    QOBNamedBuffer file{u"pdf", sizeof(bytes), bytes};
    annotation.SetAttachment(&file, nullptr);
    int32_t code = -1;
    Write(&annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 1);
}

TEST(Annotation, RecordFillsTheUnitsAnnotation)
{
    CQOBPath path;
    path.SetID(12);
    uint8_t bytes[] = {1, 2, 3};
    QOBNamedBuffer file{u"pdf", sizeof(bytes), bytes};
    AnnotRecord record{QOB_ANNOT_ATTACHMENT, u"me", 3, u"date", u"remark", nullptr, u"info", &file};
    path.SetAnnot(&record);
    // SetAnnot has already created the annotation, so passing false is enough to get it. The same
    // pointer is used after the later SetAnnot calls, which refill this object.
    IQOBAnnotation* annotation = path.GetAnnot(false);
    ASSERT_NE(annotation, nullptr);
    int32_t code = -1;
    // Subset A hides the information text and the attachment although the record supplied both;
    // the flag value 3 is carried over whole.
    EXPECT_EQ(Write(annotation, QOB_SUBSET_A, QOB_VERSION_12, &code),
              "<Annot Type=\"Attachment\" Creator=\"me\" Flag=\"3\" LastModDate=\"date\"><Remark>remark</Remark>"
              "</Annot>");
    // A record of type 12 without bytes frees the attachment; another type leaves it.
    record.attachment = nullptr;
    record.type = QOB_ANNOT_TEXT;
    // A null creator in the record overwrites the stored one, which the 4426 below confirms.
    record.creator = nullptr;
    path.SetAnnot(&record);
    Write(annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code);
    EXPECT_EQ(code, 4426);
    record.type = QOB_ANNOT_ATTACHMENT;
    record.creator = u"me";
    path.SetAnnot(&record);
    // Back at the attachment type with a null buffer, the record leaves no attachment behind, so
    // Galleries is missing and the code is 0.
    EXPECT_EQ(Write(annotation, QOB_SUBSET_FULL, QOB_VERSION_12, &code).find("Galleries"), std::string::npos);
    EXPECT_EQ(code, 0);
}

// Annotations saved with their units.
class AnnotationBook : public BookTest
{
protected:
    // The path must be added to the page's resources, since its annotation is saved along with it
    // and is looked up there.
    IQOBPath* AddPath()
    {
        auto* path = Make<IQOBPath>(QOB_KIND_PATH);
        path->AddRect(0, 0, 1, 1);
        m_res->AddObject(path);
        return path;
    }
};

TEST_F(AnnotationBook, AttachmentNamedByTheOwnerOrTheCaller)
{
    IQOBPath* first = AddPath();
    IQOBPath* second = AddPath();
    uint8_t bytes[] = {'%', 'P', 'D', 'F'};
    QOBNamedBuffer file{u"pdf", sizeof(bytes), bytes};
    // No file name can be given in the record, so the name is built from the path's ID and the
    // buffer's extension. With ID 7 it would be Annot_7_Galleries.pdf.
    AnnotRecord record{QOB_ANNOT_ATTACHMENT, u"me", 0, u"d", nullptr, nullptr, nullptr, &file};
    first->SetAnnot(&record);
    // The second path has no annotation yet; passing true creates one.
    IQOBAnnotation* named = second->GetAnnot(true);
    named->SetType(QOB_ANNOT_ATTACHMENT);
    named->SetCreator(u"me");
    named->SetAttachment(&file, u"report.pdf");
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string generated = "Annot_" + std::to_string(first->GetID()) + "_Galleries.pdf";
    std::string res = PageRes();
    EXPECT_NE(res.find("<Galleries><Attachment>" + generated + "</Attachment></Galleries>"), std::string::npos) << res;
    EXPECT_NE(res.find("<Galleries><Attachment>report.pdf</Attachment></Galleries>"), std::string::npos) << res;
    // Both items must hold the bytes themselves, not just be named in the XML.
    EXPECT_EQ(ResItem(generated), "%PDF");
    EXPECT_EQ(ResItem("report.pdf"), "%PDF");
}

TEST_F(AnnotationBook, AttachmentNameThatLeavesTheFolderIsRefused)
{
    // The names cover a parent step, a subfolder, a bare parent folder and a drive path with a
    // backslash.
    for (const char16_t* name : {u"../x.pdf", u"a/b.pdf", u"..", u"c:\\x.pdf"}) {
        IQOBPath* path = AddPath();
        IQOBAnnotation* annotation = path->GetAnnot(true);
        annotation->SetType(QOB_ANNOT_ATTACHMENT);
        annotation->SetCreator(u"me");
        uint8_t bytes[] = {1};
        QOBNamedBuffer file{u"pdf", sizeof(bytes), bytes};
        annotation->SetAttachment(&file, name);
        // SetAttachment reports nothing to the caller; the bad name comes to light in the save,
        // which returns 5 and leaves no book file.
        EXPECT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 5);
        EXPECT_FALSE(FileExists(BookPath()));
        // Without the removal, this path would make the next round's save fail as well, and that
        // round would prove nothing about its own name.
        m_res->RemoveObject(path);
    }
}

TEST_F(AnnotationBook, NoteBeforeVersion11FailsTheSave)
{
    AnnotRecord record{QOB_ANNOT_NOTE, u"me", 0, nullptr, nullptr, nullptr, nullptr, nullptr};
    AddPath()->SetAnnot(&record);
    // The annotation writer's own code comes out of the whole save unchanged. The same document
    // can then be saved at version 11.
    EXPECT_EQ(SaveBook(QOB_SUBSET_A, QOB_VERSION_10), 4425);
    ASSERT_EQ(SaveBook(QOB_SUBSET_A, QOB_VERSION_11), 0);
    // The record has no date, so the time of the save is written and the search text has to end
    // before its value.
    EXPECT_NE(PageRes().find("<Annot Type=\"Note\" Creator=\"me\" Flag=\"0\" LastModDate=\""), std::string::npos);
}

}  // namespace
