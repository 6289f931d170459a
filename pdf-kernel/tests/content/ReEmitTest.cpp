// Page contents rewritten in the rewrite mode by the plain re-emitter.
#include <gtest/gtest.h>

#include <string>

#include "PdfTestSupport.h"
#include "writer/PlainReEmitter.h"

namespace {

std::string Stream(const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// The rewritten content of a one-page document with the content given and
// the simple font /F1.
std::string Rewrite(const std::string& content)
{
    MemoryDoc doc(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R >>"},
                            {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 /MediaBox [0 0 200 100] >>"},
                            {3, "<< /Type /Page /Parent 2 0 R /Contents 4 0 R "
                                "/Resources << /Font << /F1 5 0 R >> >> >>"},
                            {4, Stream(content)},
                            {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}},
                           "/Root 1 0 R"));
    EXPECT_TRUE(doc.opened);
    CDLPage* page = doc.doc.GetPageAt(0);
    if (page == nullptr)
        return "(no page)";
    CPdfPlainReEmitter reEmitter;
    EXPECT_TRUE(page->RunRewrite(&reEmitter));
    return reEmitter.Text();
}

}  // namespace

TEST(PdfReEmit, TextOperatorsAreWrittenAnew)
{
    const struct {
        const char* content;
        const char* out;
    } cases[] = {
        {"BT /F1 10.5 Tf (abc) Tj ET", "BT\r/F1 10.5 Tf\r[(abc)]TJ\rET\r"},
        {"BT /F1 12 Tf [(a) -120 (b)] TJ ET", "BT\r/F1 12 Tf\r[(a)-120 (b)]TJ\rET\r"},
        {"BT /F1 12 Tf [(a) 12.5 (b\\351)] TJ ET", "BT\r/F1 12 Tf\r[(a)12.5 (b\xe9)]TJ\rET\r"},
        {"BT /F1 12 Tf [(one)] TJ ET", "BT\r/F1 12 Tf\r[(one)]TJ\rET\r"},
        // A lone adjustment still moves the text.
        {"BT /F1 12 Tf [5] TJ ET", "BT\r/F1 12 Tf\r[5 ]TJ\rET\r"},
        {"BT /F1 12 Tf [] TJ () Tj ET", "BT\r/F1 12 Tf\rET\r"},
        {"BT /F1 12 Tf (a\\rb) Tj ET", "BT\r/F1 12 Tf\r[(a\\015b)]TJ\rET\r"},
        {"BT /F1 12 Tf (q) ' 1 2 (r) \" ET", "BT\r/F1 12 Tf\r(q) '\r1 2 (r) \"\rET\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rewrite(c.content), c.out) << c.content;
}

TEST(PdfReEmit, WhatIsNotRewrittenPassesThrough)
{
    const struct {
        const char* content;
        const char* out;
    } cases[] = {
        // A font that is not there keeps its operator, and the text after it
        // does not take the previous font.
        {"BT /F1 12 Tf /F9 9.25 Tf (x) Tj ET", "BT\r/F1 12 Tf\r/F9 9.25 Tf\r(x) Tj\rET\r"},
        {"(x) Tj [(y) 3] TJ", "(x) Tj\r[ (y)3 ] TJ\r"},
        {"q /F1 12 Tf Q (z) Tj", "q\r/F1 12 Tf\rQ\r(z) Tj\r"},
        {"/F1 Tf 1 (a) Tj", "/F1 Tf\r1 (a) Tj\r"},
        {"1 0 0 1 72 700 Tm 0.5 w [0.5 0.5] 0.25 d", "1 0 0 1 72 700 Tm\r0.5 w\r[ 0.5 0.5 ] 0.25 d\r"},
        {"/P << /Open true >> BDC /Q << /Alt null >> BDC /R << /Ref 7 0 R >> BDC EMC",
         "/P <</Open true \r>>\rBDC\r/Q <</Alt null \r>>\rBDC\r/R <</Ref 7 0 R \r>>\rBDC\rEMC\r"},
        {"/A#20B gs /Cs#2F1 cs", "/A#20B gs\r/Cs#2f1 cs\r"},
        {"1 2 3 4 5 6 7 8 9 10 xyzzyplugh", "1 2 3 4 5 6 7 8 9 10 xyzzyplugh\r"},
        {"0.123456 0.000001 -98765.4321 rg", "0.123456 0.000001 -98765.4321 rg\r"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Rewrite(c.content), c.out) << c.content;
}

TEST(PdfReEmit, InlineImagesKeepDictionaryAndRawData)
{
    // Data holding E I without white space before them.
    const std::string data("\x00\xff" "EI\x01xEIy", 10);
    const std::string content = "q BI /W 4 /H 2 /BPC 8 /CS /G /F /AHx ID " + data + "\nEI Q 1 g";
    EXPECT_EQ(Rewrite(content), "q\rBI\r/W 4 /H 2 /BPC 8 /CS /G /F /AHx ID " + data + "\nEI\rQ\r1 g\r");
    // Unfiltered data of a known length may hold white space, E, I.
    EXPECT_EQ(Rewrite("BI /W 4 /H 1 /BPC 8 /CS /G ID  EI\n\nEI 0 g"), "BI\r/W 4 /H 1 /BPC 8 /CS /G ID  EI\n\nEI\r0 g\r");
    EXPECT_EQ(Rewrite("BI /IM true /W 9 /H 2 ID  EI\n\nEI"), "BI\r/IM true /W 9 /H 2 ID  EI\n\nEI\r");
    // An image cut short keeps what there is.
    EXPECT_EQ(Rewrite("BI /W 1 /H 1 ID \x41\x42"), "BI\r/W 1 /H 1 ID AB\r");
}
