// The file identifier, the information record with its XMP fallback and the
// form field kinds of the catalog.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PdfTestSupport.h"
#include "hul/Catalog.h"

namespace {

const std::string kCatalog = "<< /Type /Catalog /Pages 2 0 R >>";
const std::string kPages = "<< /Type /Pages /Kids [] /Count 0 >>";

// Opens an empty document with the given trailer entries and returns its identifier as text.
std::string FileId(const std::string& trailerExtra)
{
    MemoryDoc m(BuildPdf({{1, kCatalog}, {2, kPages}}, "/Root 1 0 R " + trailerExtra));
    EXPECT_TRUE(m.opened);
    // 32 hexadecimal digits for 16 bytes, and the terminator.
    char id[33];
    m.doc.GetFileID(id);
    return id;
}

// Good enough for comparing ASCII: other units become a question mark, and a null field gives an
// empty string.
std::string Utf8(const char16_t* text)
{
    std::string out;
    for (; text && *text; ++text)
        out += static_cast<char>(*text < 128 ? *text : '?');
    return out;
}

}  // namespace

TEST(FileID, FromTheTrailerOrNewAndStable)
{
    // The first string of the array is used, and a bare string is accepted as well. The result is
    // 16 bytes long in each case: two bytes are padded with zeros, and eighteen are cut after the
    // sixteenth.
    const struct {
        const char* trailer;
        const char* id;
    } cases[] = {
        {"/ID [<00112233445566778899aabbccddeeff> <ff>]", "00112233445566778899AABBCCDDEEFF"},
        {"/ID <0a0b>", "0A0B0000000000000000000000000000"},
        {"/ID [<0102030405060708090a0b0c0d0e0f101112>]", "0102030405060708090A0B0C0D0E0F10"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.id, FileId(c.trailer)) << c.trailer;

    // The array holds numbers and no string, so an identifier is made up. Asking twice must give
    // the same one for the open document.
    MemoryDoc m(BuildPdf({{1, kCatalog}, {2, kPages}}, "/Root 1 0 R /ID [1 2]"));
    ASSERT_TRUE(m.opened);
    char first[33];
    char again[33];
    m.doc.GetFileID(first);
    m.doc.GetFileID(again);
    EXPECT_STREQ(first, again);
    EXPECT_EQ(32u, std::strlen(first));
    // The fixed mark, then 12 digits from 1 to 9.
    EXPECT_EQ(0, std::strncmp(first, "56656D7261447261766F", 20));
    for (int i = 20; i < 32; ++i)
        EXPECT_TRUE(first[i] >= '1' && first[i] <= '9') << first;
}

TEST(DocInfo, InfoFieldsThenXmpForTheRest)
{
    // The title here competes with the one in the Info dictionary, while creator and date exist
    // only in the XMP.
    const std::string xmp =
        "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
        "<rdf:Description xmlns:dc='http://purl.org/dc/elements/1.1/' xmlns:xmp='http://ns.adobe.com/xap/1.0/'>"
        "<dc:title><rdf:Alt><rdf:li>First</rdf:li><rdf:li>Second</rdf:li></rdf:Alt></dc:title>"
        "<dc:creator><rdf:Seq><rdf:li>Ann</rdf:li><rdf:li>Bo</rdf:li></rdf:Seq></dc:creator>"
        "<xmp:CreateDate>2021-03-04T05:06:07.25-02:30</xmp:CreateDate>"
        "</rdf:Description></rdf:RDF></x:xmpmeta>";
    const std::string metadata = "<< /Type /Metadata /Subtype /XML /Length " + std::to_string(xmp.size()) +
                                 " >>\nstream\n" + xmp + "\nendstream";
    MemoryDoc m(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R /Metadata 3 0 R >>"},
                          {2, kPages},
                          {3, metadata},
                          {4, "<< /Title <FEFF0041004200430020> /Subject () /Keywords 5 >>"}},
                         "/Root 1 0 R /Info 4 0 R"));
    ASSERT_TRUE(m.opened);
    const PdfDocInfo* info = m.doc.GetDocInfo();
    ASSERT_NE(nullptr, info);
    // The Info title wins over the XMP title, and its trailing space is kept.
    EXPECT_EQ("ABC ", Utf8(info->fields[PDFINFO_TITLE]));
    // The entries of the creator list are joined with a comma and a space.
    EXPECT_EQ("Ann, Bo", Utf8(info->fields[PDFINFO_AUTHOR]));
    // The date is rewritten in PDF form: the fraction .25 is dropped and the zone -02:30 becomes
    // -02'30'.
    EXPECT_EQ("D:20210304050607-02'30'", Utf8(info->fields[PDFINFO_CREATIONDATE]));
    EXPECT_FALSE(info->Has(PDFINFO_SUBJECT));   // an empty string stays null
    EXPECT_FALSE(info->Has(PDFINFO_KEYWORDS));  // not a string
    // The second call returns the same record, not a new one.
    EXPECT_EQ(info, m.doc.GetDocInfo());

    // A direct Info dictionary is not used; without XMP there is no record.
    MemoryDoc direct(BuildPdf({{1, kCatalog}, {2, kPages}}, "/Root 1 0 R /Info << /Title (T) >>"));
    ASSERT_TRUE(direct.opened);
    EXPECT_EQ(nullptr, direct.doc.GetDocInfo());
    PdfDocInfo record;
    EXPECT_FALSE(PdfFillInfoFromXmp("<not xml", &record));
}

TEST(FormFields, KindsOfTheTopLevelFields)
{
    // The lone 3 between the references is a number, not a field, and is skipped. Object 6 has no
    // type of its own, only a child with one.
    MemoryDoc m(BuildPdf({{1, "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [3 0 R 4 0 R 3 5 0 R 6 0 R] >> >>"},
                          {2, kPages},
                          {3, "<< /FT /Tx >>"},
                          {4, "<< /FT /Sig >>"},
                          {5, "<< /FT /Foo >>"},
                          {6, "<< /Kids [7 0 R] >>"},
                          {7, "<< /FT /Tx /Parent 6 0 R >>"}},
                         "/Root 1 0 R"));
    ASSERT_TRUE(m.opened);
    const auto* fields = m.doc.GetCatalogRecord()->GetFormFields();
    ASSERT_NE(nullptr, fields);
    std::vector<int32_t> kinds;
    for (const auto* field : *fields)
        kinds.push_back(field->kind);
    // Text gives 2 and signature 4. The unknown type Foo and the field without a type both give 5,
    // so the child's Tx is not taken over by its parent.
    EXPECT_EQ((std::vector<int32_t>{2, 4, 5, 5}), kinds);

    PdfFormFieldKind kind;
    EXPECT_FALSE(kind.Read(CHULObjectHandle()));
    MemoryDoc none(BuildPdf({{1, kCatalog}, {2, kPages}}, "/Root 1 0 R"));
    // Without an AcroForm entry the list is null rather than empty.
    EXPECT_EQ(nullptr, none.doc.GetCatalogRecord()->GetFormFields());
}
