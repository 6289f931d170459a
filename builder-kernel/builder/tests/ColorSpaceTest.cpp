/*
 * Checks how a colour space is written as XML, which settings are refused, and how its profile is
 * stored in a saved book. The plain tests build an object on the stack and pass it through Write,
 * which calls the element writer directly and gives back both XML and result code. The
 * ColorSpaceBook tests make the object through the kernel, add it to the resources, save, and read
 * the items back. Setters accept bad values quietly; the errors appear as codes when the object is
 * written or the book is saved.
 */
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "kernel/FamilyHooks.h"
#include "objects/ColorSpaceObject.h"
#include "objects/DrawParamObject.h"
#include "objects/PathObject.h"

namespace {

std::string Write(CQOBColorSpace& space, int32_t* code)
{
    // The writer's own result goes to *code; callers preset it to -1 so that a code left unset
    // cannot pass for success.
    return WriteInElement(u"ColorSpace", [&](IXmlWriter* w) { return WriteColorSpaceElement(w, &space); }, code);
}

struct TypeCase {
    int32_t type;
    int32_t bits;
    int32_t code;
    // Null skips the XML comparison, so a refused case checks the code alone.
    const char* xml;  // on success
};

TEST(ColorSpace, TypesAndTheBitsTheyTake)
{
    // An unknown type gives 4400 even with usable bits. GRAY, RGB and ARGB need an accepted bit
    // count, or the result is 4401: RGB takes 8 and 24 but not 16. SCRGB, CMYK and ACMYK ignore
    // the bits, so CMYK with 16 succeeds and writes no BitsPerComponent.
    const TypeCase cases[] = {
        {0, 8, 4400, nullptr},
        {7, 8, 4400, nullptr},
        {QOB_CS_GRAY, 1, 0, "<ColorSpace ID=\"3\" Type=\"GRAY\" BitsPerComponent=\"1\"/>"},
        {QOB_CS_RGB, 8, 0, "<ColorSpace ID=\"3\" Type=\"RGB\" BitsPerComponent=\"8\"/>"},
        {QOB_CS_ARGB, 32, 0, "<ColorSpace ID=\"3\" Type=\"ARGB\" BitsPerComponent=\"32\"/>"},
        {QOB_CS_RGB, 24, 0, "<ColorSpace ID=\"3\" Type=\"RGB\" BitsPerComponent=\"24\"/>"},
        {QOB_CS_RGB, 16, 4401, nullptr},
        {QOB_CS_GRAY, 0, 4401, nullptr},
        {QOB_CS_ARGB, 2, 4401, nullptr},
        {QOB_CS_SCRGB, 0, 0, "<ColorSpace ID=\"3\" Type=\"SCRGB\"/>"},
        {QOB_CS_CMYK, 16, 0, "<ColorSpace ID=\"3\" Type=\"CMYK\"/>"},
        {QOB_CS_ACMYK, 8, 0, "<ColorSpace ID=\"3\" Type=\"ACMYK\"/>"},
    };
    for (const TypeCase& c : cases) {
        CQOBColorSpace space;
        space.SetID(3);
        space.SetType(c.type);
        space.SetBitsPerComponent(c.bits);
        int32_t code = -1;
        std::string xml = Write(space, &code);
        EXPECT_EQ(code, c.code) << c.type << " " << c.bits;
        if (c.xml != nullptr) {
            EXPECT_EQ(xml, c.xml);
        }
    }
}

TEST(ColorSpace, WithoutIdFails)
{
    CQOBColorSpace space;
    // CMYK needs no bit count, which leaves the missing ID as the one fault and pins code 1 to it.
    space.SetType(QOB_CS_CMYK);
    int32_t code = -1;
    Write(space, &code);
    EXPECT_EQ(code, 1);
    EXPECT_EQ(WriteColorSpaceElement(nullptr, &space), 5);
}

TEST(ColorSpace, PaletteEntriesInTheOrderAdded)
{
    CQOBColorSpace space;
    space.SetID(3);
    space.SetType(QOB_CS_RGB);
    space.SetBitsPerComponent(8);
    ASSERT_NE(space.AddColor(255, 0, 0), nullptr);
    ASSERT_NE(space.AddColor(0, 0, 255), nullptr);
    int32_t code = -1;
    EXPECT_EQ(Write(space, &code),
              "<ColorSpace ID=\"3\" Type=\"RGB\" BitsPerComponent=\"8\"><Palette Count=\"2\"><CV>[R 255 0 0]</CV>"
              "<CV>[R 0 0 255]</CV></Palette></ColorSpace>");
    EXPECT_EQ(code, 0);
}

TEST(ColorSpace, PaletteColoursInEveryForm)
{
    CQOBColorSpace space;
    space.SetID(4);
    space.SetType(QOB_CS_CMYK);
    // The overload decides the prefix: three integers give R, four give AR, four doubles after no
    // alpha give C, and five give AC. Integers are clamped to 0..255, so 300, -5, 128 becomes 255
    // 0 128. The forms mix freely, whatever the type of the space.
    space.AddColor(300, -5, 128);
    space.AddColor(128, 1, 2, 3);
    space.AddColor(0.5, 0.0, 0.25, 1.0);
    space.AddColor(0.5, 0.1, 0.2, 0.3, 0.4);
    int32_t code = -1;
    std::string xml = Write(space, &code);
    EXPECT_EQ(code, 0);
    // The match stops after 0.5, so the formatting of the remaining components is left open.
    EXPECT_NE(xml.find("<Palette Count=\"4\"><CV>[R 255 0 128]</CV><CV>[AR 128 1 2 3]</CV><CV>[C 0.5"), std::string::npos)
        << xml;
    EXPECT_NE(xml.find("<CV>[AC 0.5"), std::string::npos) << xml;
}

TEST(ColorSpace, HooksOfTheKernel)
{
    CQOBColorSpace space;
    space.SetID(12);
    EXPECT_TRUE(ConfigureClusterColorSpace(&space, QOB_CS_GRAY, 8));
    int32_t code = -1;
    EXPECT_EQ(Write(space, &code), "<ColorSpace ID=\"12\" Type=\"GRAY\" BitsPerComponent=\"8\"/>");
    CQOBPath path;
    // The hook takes a general object and reports false for one that is not a colour space,
    // instead of configuring it.
    EXPECT_FALSE(ConfigureClusterColorSpace(&path, QOB_CS_GRAY, 8));
    EXPECT_EQ(ColorSpaceIdOf(&space), 12);
    // Null maps to ID 0.
    EXPECT_EQ(ColorSpaceIdOf(nullptr), 0);
    CQOBDrawParam drawParam;
    EXPECT_EQ(drawParam.SetColorSpace(&space), 12);
}

class ColorSpaceBook : public BookTest
{
protected:
    IQOBColorSpace* AddSpace()
    {
        auto* space = Make<IQOBColorSpace>(QOB_KIND_COLOR_SPACE);
        EXPECT_NE(space, nullptr);
        // CMYK is complete without a bit count, so tests can save this space as it is.
        space->SetType(QOB_CS_CMYK);
        m_res->AddObject(space);
        return space;
    }
};

TEST_F(ColorSpaceBook, ProfileBecomesAnItemAndOnlyTheLastIsKept)
{
    IQOBColorSpace* space = AddSpace();
    uint8_t first[] = {1, 2, 3};
    // Contains a zero byte, so the expected string below is built with an explicit length; a plain
    // C string would stop after four bytes.
    uint8_t second[] = {'a', 'c', 's', 'p', 0, 9};
    QOBNamedBuffer profile{u"icc", sizeof(first), first};
    ASSERT_NE(space->SetProfile(&profile), nullptr);
    profile = QOBNamedBuffer{u"icm", sizeof(second), second};
    const QOBNamedBuffer* kept = space->SetProfile(&profile);
    ASSERT_NE(kept, nullptr);
    // The kept record has its own bytes, not the caller's array.
    EXPECT_NE(kept->data, second);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_11), 0);
    // The name joins the ID and the buffer's extension: ID 7 with "icm" gives
    // ColorSpace_7_Profile.icm. The replaced "icc" profile must leave no item behind.
    std::string name = "ColorSpace_" + std::to_string(space->GetID()) + "_Profile.icm";
    EXPECT_EQ(ResItem(name), std::string(reinterpret_cast<char*>(second), sizeof(second)));
    EXPECT_FALSE(HasResItem("ColorSpace_" + std::to_string(space->GetID()) + "_Profile.icc"));
    EXPECT_EQ(AttributeOf(PageRes(), "ColorSpace", "Profile"), name);
}

TEST_F(ColorSpaceBook, ProfileExtensionThatLeavesTheFolderIsRefused)
{
    IQOBColorSpace* space = AddSpace();
    uint8_t bytes[] = {1};
    // The extension becomes part of an item name, so a path in it could point outside the resource
    // folder. The save refuses it with 5 and leaves no book file.
    QOBNamedBuffer profile{u"../x", sizeof(bytes), bytes};
    space->SetProfile(&profile);
    EXPECT_EQ(SaveBook(QOB_SUBSET_A, QOB_VERSION_12), 5);
    EXPECT_FALSE(FileExists(BookPath()));
}

TEST_F(ColorSpaceBook, UnsetTypeFailsTheSave)
{
    auto* space = Make<IQOBColorSpace>(QOB_KIND_COLOR_SPACE);
    // The bits are valid and the type is left untouched, so the 4400 seen from the element writer
    // must come through the whole save unchanged.
    space->SetBitsPerComponent(8);
    m_res->AddObject(space);
    EXPECT_EQ(SaveBook(QOB_SUBSET_M, QOB_VERSION_12), 4400);
}

TEST_F(ColorSpaceBook, DocumentDefaultNamesTheSpace)
{
    IQOBColorSpace* space = AddSpace();
    // The document refers to the space by ID, so it is also placed in the document's public
    // resources.
    m_doc->GetPublicRes()->AddObject(space);
    m_doc->SetDefaultColorSpace(space);
    ASSERT_EQ(SaveBook(QOB_SUBSET_FULL, QOB_VERSION_12), 0);
    std::string document = ReadBookItem(BookPath(), "/Doc_1/Document.xml");
    EXPECT_NE(document.find("<DefaultCS>" + std::to_string(space->GetID()) + "</DefaultCS>"), std::string::npos)
        << document;
}

}  // namespace
