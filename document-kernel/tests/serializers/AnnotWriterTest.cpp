// The Annot writer: every subtype read, written and read again, the subset
// gates of its children and galleries, and the values it requires.
#include <gtest/gtest.h>

#include <string>

#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "serializers/AnnotWriter.h"
#include "serializers/RoundTrip.h"

namespace {

using roundtrip::WriteXml;

constexpr int32_t k11 = 0x101, k12 = 0x102;
constexpr int32_t kA = 1, kM = 8, kFull = 16;

// A resource part of one path unit holding `annot`.
std::string PathRes(const std::string& annot)
{
    // The annotation is placed ahead of the path data, and an empty string would leave a plain
    // path unit.
    return R"(<Res BaseLoc="Res"><Paths><Path ID="4">)" + annot +
           R"(<AbbreviatedData>R 20 20 40 30</AbbreviatedData></Path></Paths></Res>)";
}

// Returns a borrowed pointer into the part, valid only while the PartRead lives. A part of another
// type, an empty group, a first item that is not a graphic, or a graphic without an annotation all
// give null.
CQuirAnnot* AnnotOf(const PartRead& read)
{
    auto* part = read.part.As<CQuirResPart>();
    if (!part || part->Groups.empty() || part->Groups[0]->Items.empty())
        return nullptr;
    auto* unit = dynamic_cast<CQuirGraphic*>(part->Groups[0]->Items[0].get());
    return unit ? unit->Annot.get() : nullptr;
}

// WriteAnnotElement writes the whole element itself, so no tag is opened here, and it takes the
// subset but no version.
std::string AnnotXml(CQuirAnnot* annot, int32_t subset, int32_t* code)
{
    return WriteXml([&](IXmlWriter* w) { return WriteAnnotElement(annot, w, subset); }, code);
}

TEST(AnnotWriterTest, EverySubtypeReadsBackAsItWasRead)
{
    // The escaped ampersand in Creator makes each row test attribute escaping on both reading and
    // writing.
    const std::string common = R"(Creator="Ann &amp; Bob" Flag="5" LastModDate="03/05/11 15:00:00")";
    // Each row holds only children that its subset writes. The kM row has no Galleries and the kA
    // row no Associate, because the writer would drop them and the second model would differ from
    // the first.
    const struct {
        int32_t version, subset;
        std::string annot;
    } cases[] = {
        {k12, kFull, R"(<Annot Type="Text" )" + common + R"(><Remark>r</Remark><Associate>a</Associate>)"
                     R"(<CustomInfomation>c</CustomInfomation></Annot>)"},
        {k12, kFull, R"(<Annot Type="Note" )" + common + "/>"},
        {k12, kFull, R"(<Annot Type="Link" )" + common + R"(><Remark>see &lt;here&gt;</Remark></Annot>)"},
        {k12, kFull, R"(<Annot Type="Path" )" + common + "/>"},
        {k12, kFull, R"(<Annot Type="Highlight" )" + common + "/>"},
        {k12, kFull, R"(<Annot Type="Stamp" )" + common + R"(><Galleries><Signature>77</Signature></Galleries></Annot>)"},
        {k12, kFull, R"(<Annot Type="Attachment" )" + common +
                         R"(><Galleries><Attachment>Res/note.bin</Attachment></Galleries></Annot>)"},
        {k12, kFull, R"(<Annot Type="Watermark" )" + common + "/>"},
        {k11, kM, R"(<Annot Type="Note" )" + common + R"(><Associate>a</Associate></Annot>)"},
        {k11, kA, R"(<Annot Type="Stamp" )" + common + R"(><Remark>r</Remark><Galleries><Signature>3</Signature>)"
                  R"(</Galleries></Annot>)"},
    };
    for (const auto& c : cases) {
        // The rows share the assertions below, so the trace names the annotation that failed.
        SCOPED_TRACE(c.annot);
        PartRead first = ReadPartText(c.version, c.subset, PathRes(c.annot));
        ASSERT_EQ(first.result, 0);
        EXPECT_TRUE(first.log.empty());
        CQuirAnnot* annot = AnnotOf(first);
        ASSERT_TRUE(annot);
        int32_t code = -1;
        const std::string written = AnnotXml(annot, c.subset, &code);
        ASSERT_EQ(code, 0);
        EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
        EXPECT_TRUE(roundtrip::SchemaCodes(c.version, c.subset, PathRes(written))) << written;
        PartRead second = ReadPartText(c.version, c.subset, PathRes(written));
        ASSERT_EQ(second.result, 0);
        EXPECT_TRUE(second.log.empty()) << written;
        const std::string before = roundtrip::ModelText(c.version, c.subset, first.part);
        // Guards the next comparison: without it, two dumps that both missed the annotation would
        // count as a successful round trip.
        EXPECT_NE(before.find("/Annot\t@Creator"), std::string::npos);
        EXPECT_EQ(roundtrip::ModelText(c.version, c.subset, second.part), before) << written;
    }
}

// Fills in the values that the writer insists on, so that a test can remove or change one and know
// what caused the failure. The types used here are 2 for Note, 10 for Stamp and 12 for Attachment.
std::unique_ptr<CQuirAnnot> Annot(int32_t type)
{
    auto annot = std::make_unique<CQuirAnnot>();
    annot->Type = type;
    annot->Creator = u"c";
    annot->Flag = 2;
    annot->LastModDate = u"d";
    return annot;
}

TEST(AnnotWriterTest, SubsetsGateChildrenAndGalleries)
{
    // One annotation is written three times and only the subset changes, so every difference in
    // the text comes from the gates.
    auto annot = Annot(12);
    annot->Associate = u"a";
    annot->CustomInfomation = u"i";
    annot->Galleries = std::make_unique<CQuirGalleries>();
    annot->Galleries->Name() = u"Res/file.bin";
    int32_t code = -1;
    // With kA the Associate, CustomInfomation and attachment are all left out silently, and the
    // element closes itself. Dropping them is not an error.
    EXPECT_EQ(AnnotXml(annot.get(), kA, &code), R"(<Annot Type="Attachment" Creator="c" Flag="2" LastModDate="d"/>)");
    EXPECT_EQ(AnnotXml(annot.get(), kM, &code),
              R"(<Annot Type="Attachment" Creator="c" Flag="2" LastModDate="d"><Associate>a</Associate>)"
              R"(<CustomInfomation>i</CustomInfomation></Annot>)");
    // Only the full subset adds the attachment. The type decides which child Galleries gets: Name
    // is written as Attachment for type 12, Signature as Signature for type 10.
    EXPECT_EQ(AnnotXml(annot.get(), kFull, &code),
              R"(<Annot Type="Attachment" Creator="c" Flag="2" LastModDate="d"><Associate>a</Associate>)"
              R"(<CustomInfomation>i</CustomInfomation><Galleries><Attachment>Res/file.bin</Attachment>)"
              R"(</Galleries></Annot>)");
    // The gate on galleries depends on the type as well: kA leaves out the attachment above but
    // keeps the signature of a stamp.
    auto stamp = Annot(10);
    stamp->Galleries = std::make_unique<CQuirGalleries>();
    stamp->Galleries->Signature = 8;
    EXPECT_EQ(AnnotXml(stamp.get(), kA, &code),
              R"(<Annot Type="Stamp" Creator="c" Flag="2" LastModDate="d"><Galleries><Signature>8</Signature>)"
              R"(</Galleries></Annot>)");
    EXPECT_EQ(code, 0);
}

TEST(AnnotWriterTest, RequiredValuesStopTheWriter)
{
    int32_t code = -1;
    // Type 5 has no name to write, so the writer stops with the general code 1.
    auto bad = Annot(5);
    AnnotXml(bad.get(), kFull, &code);
    EXPECT_EQ(code, 1);
    // A missing creator and a missing date have separate codes, 1261 and 1260, so a caller can
    // tell which value is absent.
    auto noCreator = Annot(2);
    noCreator->Creator = CWideString();
    AnnotXml(noCreator.get(), kFull, &code);
    EXPECT_EQ(code, 1261);
    auto noDate = Annot(2);
    noDate->LastModDate = CWideString();
    // The remark is there to be missed: it is a valid child, so its absence from the text shows
    // that writing ended at the date.
    noDate->Remark = u"r";
    // Nothing after the failing item: the start tag stays open.
    EXPECT_EQ(AnnotXml(noDate.get(), kFull, &code), R"(<Annot Type="Note" Creator="c" Flag="2")");
    EXPECT_EQ(code, 1260);
    // The date is still missing here, so 5 instead of 1260 shows that the null writer is checked
    // first.
    EXPECT_EQ(WriteAnnotContent(*noDate, nullptr, kFull), 5);
    // A null annotation is taken as absent, which writes nothing and succeeds.
    EXPECT_EQ(AnnotXml(nullptr, kFull, &code), "");
    EXPECT_EQ(code, 0);
}

}  // namespace
