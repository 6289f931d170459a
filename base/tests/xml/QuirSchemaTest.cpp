// The generated schema files accept the parts the builder writes and bring
// them back unchanged, for every subset and version.
#include "SxcFixture.h"

namespace {

// Names one generated schema. The version is the minor number: it goes into the Version attribute,
// the schema's file name and the test's name, and the builders below compare it to decide which
// elements to write.
struct Target {
  std::string subset;
  int version;  // 0, 1, 2 for 1.0, 1.1, 1.2
};

// M has no entry for 1.0, so in the conditions below a subset other than A at version 0 means
// Full.
const Target kTargets[] = {{"A", 0}, {"A", 1}, {"A", 2}, {"M", 1}, {"M", 2}, {"Full", 0}, {"Full", 1}, {"Full", 2}};

// Builds the main part. {M, 2} gives Version 1.2, SubsetType QUIR_M and both optional blocks; {A,
// 0} gets neither block. The escaped ampersand in the title has to survive encoding and decoding.
std::string MainHeader(const Target& t) {
  std::string xml = "<__main Version=\"1." + std::to_string(t.version) + "\" PhysicalModel=\"Fixed\" SubsetType=\"QUIR_" +
                    t.subset + "\"><RevisionTrack><DocRevision PhysicalSeqNumber=\"1\" RevisionNumber=\"2\"/></RevisionTrack>"
                    "<DocBody><DocInfo><DocID>8c1f</DocID><Title>A &amp; B</Title>"
                    "<CreatorInfo><Creator>Conv</Creator><CreationDate>2026-01-01</CreationDate><Version>5.0</Version>"
                    "</CreatorInfo>";
  if (t.version >= 2)
    xml += "<ModifierInfo><Modifier>m</Modifier><ModDate>2026-02-02</ModDate><Version>5.0</Version></ModifierInfo>";
  if (t.version >= 1)
    xml += "<CustomInfo ItemName=\"k\" ItemValue=\"v\"/>";
  return xml + "</DocInfo><DocRoot>Doc_0/Document.xml</DocRoot></DocBody></__main>";
}

// Builds the document part, adding what the target knows. The template page comes with 1.1 in each
// subset. The rest is for M and Full: actions in any version, page sections and the structure root
// from 1.1, the reading mode from 1.2.
std::string DocumentPart(const Target& t) {
  std::string xml =
      "<Document><CommonData><DefaultUnit>0.25</DefaultUnit><MaxUnitID>12</MaxUnitID><PageArea>"
      "<PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>0 0 210 297</ApplicationBox>"
      "<ContentBox>10 10 190 277.5</ContentBox></PageArea><PublicRes>PublicRes.xml</PublicRes>";
  if (t.version >= 1)
    xml += "<TemplatePage ID=\"11\" BaseLoc=\"Tpl_11/Content.xml\" ZOrderType=\"Background\"/>";
  xml += "<DefaultCS>4</DefaultCS>";
  if (t.version >= 2 && t.subset != "A")
    xml += "<PreferredReadingMode DefaultType=\"Reflow\"><ReadingMode ScreenSize=\"Small\" Type=\"Reflow\"/></PreferredReadingMode>";
  xml += "</CommonData><Pages>";
  if (t.version >= 1 && t.subset != "A")
    xml += "<PageSections><PageSection Title=\"Front\" PageSeqBegin=\"1\" PageSeqEnd=\"2\" Prefix=\"p\"/></PageSections>";
  // The outer Count of 3 takes in the page of the nested set. That set stands between two pages,
  // so the order of pages and sets has to come back too.
  xml += "<PageSet Count=\"3\"><Page ID=\"1\" BaseLoc=\"Page_1/Content.xml\"/><PageSet Count=\"1\">"
         "<Page ID=\"2\" BaseLoc=\"Page_2/Content.xml\"/></PageSet><Page ID=\"3\" BaseLoc=\"Page_3/Content.xml\"/>"
         "</PageSet></Pages><Outlines><OutlineElem Title=\"One\" Expanded=\"true\"><Actions><Action Event=\"LMD\">"
         "<Goto><Dest Type=\"XYZ\" PageNum=\"1\" Left=\"0\" Top=\"10.5\" Zoom=\"1\"/></Goto></Action></Actions>"
         "<OutlineElem Title=\"Sub\"/></OutlineElem></Outlines>";
  if (t.subset != "A")
    xml += "<Actions><Action Event=\"DO\"><URI URI=\"https://example.org/\"/></Action></Actions>";
  // M documents are refused without this element; M gets it for each of its targets because they
  // start at 1.1.
  if (t.version >= 1 && t.subset != "A")
    xml += "<StructureRoot>StructureRoot.xml</StructureRoot>";
  return xml + "</Document>";
}

std::string PagePart(const Target& t) {
  // From 1.1 the page objects carry an ID, the same 6 on all three, so the schema must not demand
  // unique values. The leading space is part of the string, so 1.0 leaves no gap.
  std::string id = t.version >= 1 ? " ID=\"6\"" : "";
  return "<Page><Area><PhysicalBox>0 0 210 297</PhysicalBox><ApplicationBox>0 0 210 297</ApplicationBox>"
         "<ContentBox>0 0 210 297</ContentBox></Area><PageRes>PageRes.xml</PageRes><Content><Layer Type=\"Body\">"
         "<PageBlock ID=\"5\"><PageObject" + id + " BaseRef=\"7\" CTM=\"[1 0 0 1 0 0]\" Boundary=\"0 0 10 10\"/>"
         "<PageBlock ID=\"8\"><PageObject" + id + " BaseRef=\"7\" Boundary=\"1 1 2 2\"><Clips><Area PageObject=\"7\"/>"
         "</Clips></PageObject></PageBlock><PageObject" + id + " BaseRef=\"9\" Boundary=\"3 3 4 4\"/></PageBlock>"
         "</Layer></Content><Actions><Action Event=\"ME\"><Region><Area Start=\"0 0\"><Line>10 0</Line>"
         "<CubicBezier Point3=\"5 5\"/><Line>0 0</Line></Area></Region><Goto><Dest Type=\"Fit\" PageNum=\"2\"/></Goto>"
         "</Action></Actions></Page>";
}

std::string ResourcePart(const Target&) {
  // Two ColorSpaces lists stand apart, with draw parameters and fonts between them; they must come
  // back in their places and not merged.
  return "<Res BaseLoc=\"Res\"><ColorSpaces><ColorSpace ID=\"1\" Type=\"RGB\"/></ColorSpaces><DrawParams>"
         "<DrawParam ID=\"2\"><FillColor Value=\"[R 255 0 0]\"/><Width>0.25</Width></DrawParam></DrawParams><Fonts>"
         "<Font ID=\"3\" FontName=\"SimSun\" Italic=\"0\"><EmbeddedFont><Base FontName=\"SimSun\"/><FontFile>font_3.ttf"
         "</FontFile></EmbeddedFont></Font></Fonts><ColorSpaces><ColorSpace ID=\"4\" Type=\"Gray\" BitsPerComponent=\"8\"/>"
         "</ColorSpaces></Res>";
}

std::string SecurityPart(const Target& t) {
  // A gets the element with nothing but its ID; the content below is for M and Full.
  if (t.subset == "A")
    return "<Security ID=\"20\"/>";
  return "<Security ID=\"20\"><DigestMethod>SHA-1</DigestMethod><EncryptMethod>AES-128-CTR</EncryptMethod>"
         "<EncryptMode>0</EncryptMode><SegmentDescription><SegmentMethod>Standard</SegmentMethod><SegmentTable>"
         "<Segment SegID=\"21\" PageRange=\"[1-3 7]\" EncryptMethod=\"AES-128-CTR\"><Component>Content</Component>"
         "</Segment></SegmentTable></SegmentDescription><LocalSecurity><PwdMethod>Standard</PwdMethod>"
         "<AdminPassword>a</AdminPassword><UserPassword>u</UserPassword><RightsObject><Permission><View/><Print>"
         "<Constraint Type=\"[Annotation]\" Segment=\"[21]\"/></Print></Permission></RightsObject>"
         "<CKEncryptMethod>Standard</CKEncryptMethod><ECK>e|k</ECK></LocalSecurity></Security>";
}

std::string StructurePart(const Target&) {
  // Pieces and markers alternate within a fragment and a subsection holds another, so the schema
  // has to follow both a repeated choice and a recursion.
  return "<StructureRoot><Story Name=\"Main\"><Section Name=\"s1\"><Paragraph Name=\"p\"><Fragment PageID=\"1\">"
         "<Piece Type=\"Graph\" Visible=\"false\"/><Marker Type=\"Space\" Value=\"3\"/><Piece StyleID=\"2\"/></Fragment>"
         "</Paragraph><SubSection Name=\"s2\"><SubSection Name=\"s3\"/></SubSection></Section></Story></StructureRoot>";
}

std::string StyleTablePart(const Target&) {
  return "<StyleTable><PieceStyle ID=\"1\" Name=\"body\"><Text><Align>Right</Align><Indent>2</Indent></Text>"
         "<Font><Name>SimSun</Name><Size>10.5</Size><Encoding>PRC</Encoding></Font></PieceStyle></StyleTable>";
}

class QuirSchemaTest : public SxcTest, public ::testing::WithParamInterface<Target> {
protected:
  // {M, 2} loads QUIR_M_v1.2.bsg. GoogleTest's ASSERT macros cannot be used in a function that
  // returns a value, so a failed load is only recorded here; the tests then stop by asserting the
  // schema themselves.
  SchemaRef LoadGenerated() {
    const Target& t = GetParam();
    std::filesystem::path path = std::filesystem::path(DRAVO_BIN_DIR) / "Resource" / "BinarySchema" /
                                 ("QUIR_" + t.subset + "_v1." + std::to_string(t.version) + ".bsg");
    SchemaRef ref;
    EXPECT_TRUE(LoadBinarySchema(U16(path).c_str(), ref)) << path;
    return ref;
  }
  // Encodes the part, decodes it and compares the two files in the scratch folder, where the name
  // keeps the parts of one test apart. A failed ASSERT leaves only this function, so the test goes
  // on with its next part.
  void ExpectRoundTrip(const SchemaRef& schema, const std::string& name, const std::string& xml) {
    std::string printed, decoded;
    ASSERT_TRUE(Encode(schema, xml, name, &printed)) << name << printed;
    ASSERT_TRUE(Decode(schema, name, &decoded)) << name;
    // Canonical forms are compared because the decoder may spell the same content differently,
    // such as an empty element written with two tags.
    EXPECT_EQ(Canonical(folder / (name + ".out.xml")), Canonical(folder / (name + ".xml"))) << name;
  }
};

TEST_P(QuirSchemaTest, PartsComeBackUnchanged) {
  // Only this test is skipped without xmllint; the refusal test below looks at nothing but the
  // result of Encode and still runs.
  if (!HaveTool("xmllint"))
    GTEST_SKIP() << "xmllint not installed";
  SchemaRef schema = LoadGenerated();
  ASSERT_TRUE(schema.schema);
  const Target& t = GetParam();
  ExpectRoundTrip(schema, "main", MainHeader(t));
  ExpectRoundTrip(schema, "document", DocumentPart(t));
  ExpectRoundTrip(schema, "page", PagePart(t));
  ExpectRoundTrip(schema, "res", ResourcePart(t));
  ExpectRoundTrip(schema, "security", SecurityPart(t));
  // The refusal test uses the opposite of this condition for the style table, so each target
  // either brings that part back or has it refused.
  if (t.version >= 1 && t.subset != "A") {
    ExpectRoundTrip(schema, "structure", StructurePart(t));
    ExpectRoundTrip(schema, "styles", StyleTablePart(t));
  }
}

// What a subset or version lacks is refused.
TEST_P(QuirSchemaTest, ItemsOutsideTheirSubsetOrVersionAreRefused) {
  SchemaRef schema = LoadGenerated();
  ASSERT_TRUE(schema.schema);
  const Target& t = GetParam();
  std::string printed;
  if (t.version < 2) {
    std::string xml = MainHeader(t);
    // The header is the one that round-trips for this target, with the added block as its only
    // change, so a refusal can be put down to that block.
    xml.insert(xml.find("</DocInfo>"), "<ModifierInfo><Modifier>m</Modifier><ModDate>d</ModDate><Version>1</Version></ModifierInfo>");
    EXPECT_FALSE(Encode(schema, xml, "modifier", &printed));
  }
  if (t.subset == "A" || t.version == 0) {
    EXPECT_FALSE(Encode(schema, StyleTablePart(t), "styles", &printed)) << "no style table part";
  }
  if (t.subset == "M") {
    // Leaves out the structure root, which DocumentPart writes for M, and keeps the page set empty
    // with a Count of 0.
    EXPECT_FALSE(Encode(schema, "<Document><CommonData><MaxUnitID>1</MaxUnitID><PageArea><PhysicalBox>0 0 1 1</PhysicalBox>"
                                "<ApplicationBox>0 0 1 1</ApplicationBox></PageArea></CommonData><Pages><PageSet Count=\"0\"/>"
                                "</Pages></Document>", "nostructure", &printed))
        << "QUIR_M documents need their structure part";
  }
}

INSTANTIATE_TEST_SUITE_P(Generated, QuirSchemaTest, ::testing::ValuesIn(kTargets),
                         [](const ::testing::TestParamInfo<Target>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // point in the version becomes an underscore: {Full, 2} is named
                           // Full_v1_2. Names must also differ, which subset and version together
                           // ensure.
                           return info.param.subset + "_v1_" + std::to_string(info.param.version);
                         });

}  // namespace
