// The content context's inline-image set: equal inline images (the same
// dictionary and data) are one image object of the context, drawn and
// recorded at each showing; images that differ in either stay apart.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "KeepingSink.h"
#include "PdfTestSupport.h"
#include "content/ContentStream.h"
#include "content/GraphicObject.h"
#include "content/GraphicsState.h"
#include "hul/HULDataObjs.h"

namespace {

std::string InlineStream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

std::string InlineImagesPdf(const std::string& content)
{
    return BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                     {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
                     {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 400 400] /Contents 4 0 R >>"},
                     {4, InlineStream(content)}},
                     "/Root 1 0 R");
}

// A 2 x 2 grey image of the four bytes given, at (x, y).
std::string ShowImage(int x, int y, const std::string& pixels, const std::string& extra = "")
{
    return "q 4 0 0 4 " + std::to_string(x) + " " + std::to_string(y) + " cm BI /W 2 /H 2 /CS /G /BPC 8" + extra +
           " ID " + pixels + " EI Q\n";
}

}  // namespace

TEST(PdfInlineImageSet, EqualInlineImagesAreOneImageObjectAndOneNumber)
{
    std::string content;
    for (int i = 0; i < 1000; ++i)
        content += ShowImage(i % 100 * 4, i / 100 * 4, "ABCD");
    MemoryDoc file(InlineImagesPdf(content));
    ASSERT_TRUE(file.opened);
    // The data run: a record at each showing, all of one inline image.
    CHULDataObjs objects;
    ASSERT_TRUE(file.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
    std::set<int32_t> numbers;
    int records = 0;
    for (int32_t i = 0; i < objects.GetCount(); ++i)
        if (objects.GetAt(i)->kind == HUL_DATA_IMAGE) {
            const auto* image = static_cast<const HUL_DATA_IMAGE_OBJ*>(objects.GetAt(i));
            ++records;
            numbers.insert(image->inlineImage);
            EXPECT_EQ(image->width, 2);
            EXPECT_FALSE(image->bits.empty());
        }
    EXPECT_EQ(records, 1000);
    EXPECT_EQ(numbers, std::set<int32_t>{1});
    // The drawing run: the same image object at each showing.
    CHULObjectHandle stream;
    file.doc.GetXRef()->FetchObject(&stream, 4, 0);
    const double box[4] = {0, 0, 400, 400};
    CSLState base(0, box);
    CKeepingSink sink;
    CSLContentStream interpreter;
    ASSERT_TRUE(interpreter.RunContent(&file.doc, stream, CHULObjectHandle(), base, RUN_DISPLAY, &sink));
    std::set<const CSLGraphicObject*> images;
    size_t shown = 0;
    for (const CSLDisplayItem& item : sink.items)
        if (item.object->GetKind() == GRAPHIC_IMAGE) {
            images.insert(item.object);
            ++shown;
        }
    EXPECT_EQ(shown, 1000u);
    EXPECT_EQ(images.size(), 1u);
}

TEST(PdfInlineImageSet, ImagesThatDifferInDataOrDictionaryStayApart)
{
    const std::string content = ShowImage(0, 0, "ABCD") + ShowImage(10, 0, "ABCE") + ShowImage(20, 0, "ABCD") +
                                ShowImage(30, 0, "ABCD", " /I true") + ShowImage(40, 0, "ABCE");
    MemoryDoc file(InlineImagesPdf(content));
    ASSERT_TRUE(file.opened);
    CHULDataObjs objects;
    ASSERT_TRUE(file.doc.GetPage(1)->GetPageData(&objects, nullptr, nullptr));
    std::vector<int32_t> numbers;
    for (int32_t i = 0; i < objects.GetCount(); ++i)
        if (objects.GetAt(i)->kind == HUL_DATA_IMAGE)
            numbers.push_back(static_cast<const HUL_DATA_IMAGE_OBJ*>(objects.GetAt(i))->inlineImage);
    EXPECT_EQ(numbers, (std::vector<int32_t>{1, 2, 1, 3, 2}));
}
