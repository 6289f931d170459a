// Form controls of all nine kinds and their styles: read, written back and
// read again to the same model; the written text against a golden; the
// writers' codes and defaults as tables.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "WrittenXml.h"
#include "model/QuirControls.h"
#include "model/QuirDocModel.h"
#include "parts/Resources.h"
#include "serializers/ControlStyleWriters.h"
#include "serializers/ControlWriters.h"
#include "serializers/ResourcePartWriter.h"
#include "serializers/RoundTrip.h"
#include "storage/ValueText.h"

namespace {

// Versions and subsets are both plain int32_t, so the compiler won't notice a swap. The writers
// take the subset before the version, while ReadPartText, ModelText and SchemaCodes take the
// version first.
constexpr int32_t k10 = 0x100, k11 = 0x101, k12 = 0x102;
constexpr int32_t kA = 1, kM = 8, kFull = 16;

// Every control kind, with a radio group of two radios, frames, styles and
// items, in the order the writers store them: it is also the golden.
const char kControls[] =
    R"(<Res BaseLoc="Res"><Controls>)"
    R"(<Button ID="1" Name="ok" Width="40" Height="12" StyleName="S" PromptText="Press" Highlighting="Push">)"
    R"(<Caption/><Border Appearance="Sunken" LineWidth="1" Color="[R 1 2 3]" Type="Dash">)"
    R"(<Top LineWidth="0.5" Color="[R 4 5 6]"/><Left LineWidth="2" Color="[R 0 0 0]" Type="None"/></Border>)"
    R"(<Background><Color Value="[AR 128 10 20 30]"/><Image>5</Image><Shading>6</Shading></Background></Button>)"
    R"(<ImageField ID="2" Width="30" Height="30" Disabled="true" Binding="F:pic" UIBoundary="1 1 28 28")"
    R"( ScaleToFit="true" Anisotropic="true"><Caption/><UIBorder LineWidth="0.5" Color="[R 9 9 9]"/>)"
    R"(<UIBackground><Color Value="[R 250 250 250]"/></UIBackground></ImageField>)"
    R"(<CheckBox ID="3" Width="10" Height="10" Binding="F:agree" UIBoundary="0 0 10 10" Shape="SunkenSquare")"
    R"( Mark="Star" AllowNeutral="true" OnValue="yes" OffValue="no" NeutralValue="maybe"><Caption/></CheckBox>)"
    R"(<RadioGroup ID="4" Width="60" Height="20" Binding="F:size"><Caption/>)"
    R"(<Radio ID="5" Width="10" Height="10" UIBoundary="0 0 10 10" Pos="0 0" Value="S" Shape="SolidSquare")"
    R"( Mark="Cross"><Caption/></Radio>)"
    R"(<Radio ID="6" Width="10" Height="10" UIBoundary="20 0 10 10" Pos="20 0" Value="L"><Caption/>)"
    R"(<UIBorder Appearance="Flat" LineWidth="1" Color="[R 0 0 0]"/></Radio></RadioGroup>)"
    R"(<TextField ID="7" Width="100" Height="14" Binding="F:name" UIBoundary="0 0 100 14" EchoChar="true")"
    R"( ReadOnly="true" NumberOnly="true" MultipleLine="true" Vertical="true" RightToLeft="true" LineSpacing="1.5")"
    R"( MaxChars="0"><Caption/><TextStyle HAlign="Justify" VAlign="Bottom" Font="Sans" Size="9.5")"
    R"( Color="[R 0 0 255]"/></TextField>)"
    R"(<RichTextField ID="8" Width="50" Height="50" Binding="F:notes" UIBoundary="0 0 50 50" ReadOnly="true")"
    R"( MultipleLine="true"><Caption/></RichTextField>)"
    R"(<DropdownList ID="9" Width="50" Height="12" Binding="F:colour" UIBoundary="0 0 50 12" ReadOnly="false">)"
    R"(<Caption/><Items ItemHeight="12"><Item ItemText="Red" ItemValue="r"/><Item ItemText="Blue" ItemValue="b"/>)"
    R"(</Items><InputFieldBorder LineWidth="1" Color="[R 0 0 0]"/><InputFieldBackground/>)"
    R"(<TextStyle HAlign="Middle" VAlign="Top" Font="" Size="10" Color="[R 0 0 0]"/></DropdownList>)"
    R"(<ListBox ID="10" Width="50" Height="40" Binding="F:pets" UIBoundary="0 0 50 40" MultipleSelection="true">)"
    R"(<Caption/><Items ItemHeight="0"><Item ItemText="Cat" ItemValue="c"/><Item ItemText="Dog" ItemValue="d"/>)"
    R"(</Items></ListBox>)"
    R"(</Controls></Res>)";

// The part read into a resource part the writer takes.
std::unique_ptr<CQuirResourcePart> PartOf(PartRead& read)
{
    // Release hands the model over to the resource part, which owns it from then on. Whatever a
    // test needs from the read has to be taken before this call.
    auto part = std::make_unique<CQuirResourcePart>(nullptr, u"/Doc_0/Res.xml", nullptr);
    part->SetContent(std::unique_ptr<CQuirResPart>(static_cast<CQuirResPart*>(read.part.Release())));
    return part;
}

std::string WrittenPart(CQuirResourcePart& part, int32_t subset, int32_t version, int32_t* code)
{
    CEosDynamicMemoryStream stream;
    *code = WriteResourcePart(&stream, part, subset, version);
    // Text before the root, such as an XML declaration, is cut off so the result can be compared
    // with the golden directly. If there is no root at all, the raw text comes back and shows up
    // in the failure message.
    std::string xml = StreamBytes(stream);
    const size_t start = xml.find("<Res");
    return start == std::string::npos ? xml : xml.substr(start);
}

TEST(ControlWritersTest, EveryKindReadsBackToTheSameModelAndMatchesTheGolden)
{
    // Both versions must give the very same text, so one golden serves them.
    for (int32_t version : {k11, k12}) {
        PartRead first = ReadPartText(version, kFull, kControls);
        ASSERT_EQ(first.result, 0);
        const std::string before = roundtrip::ModelText(version, kFull, first.part);
        // Guards the comparison further down: if the model text left the controls out, two equal
        // but empty texts would pass.
        ASSERT_NE(before.find("/Res/Controls/ListBox/Items/Item"), std::string::npos) << before;
        // The model text does not reach into the radio list.
        auto radios = [](const PartRead& read) {
            std::string out;
            // Gives one entry per radio: value, box, shape digit, mark digit, a "b" if it has a
            // UIBorder, then the ID. Other kinds of control fail the dynamic_cast and are passed
            // over.
            for (const auto& member : static_cast<CQuirResPart*>(read.part.Object())->Groups.front()->Items)
                if (auto* group = dynamic_cast<CQuirRadioGroup*>(member.get()))
                    for (const auto& radio : group->Radio) {
                        CWideString box;
                        FormatBox(radio->UIBoundary, box);
                        out += roundtrip::Utf8(radio->Value.GetText()) + " " + roundtrip::Utf8(box.GetText()) + " " +
                               std::to_string(radio->Shape) + std::to_string(radio->Mark) +
                               (radio->UIBorder ? "b" : "") + std::to_string(radio->ID) + ";";
                    }
            return out;
        };
        const std::string firstRadios = radios(first);
        // For the first radio "115" is shape 1, mark 1, ID 5. The second has neither Shape nor
        // Mark in the fixture, so its "03b6" shows the values the reader fills in: shape 0, mark
        // 3, then the border and ID 6.
        EXPECT_EQ(firstRadios, "S 0 0 10 10 115;L 20 0 10 10 03b6;");
        // The model text and the radio texts were taken above because `first` gives up its model
        // here.
        auto part = PartOf(first);
        ASSERT_TRUE(CanWriteResourcePart(*part));
        int32_t code = -1;
        const std::string written = WrittenPart(*part, kFull, version, &code);
        ASSERT_EQ(code, 0);
        // An exact comparison, so attribute order, element order and omitted defaults all count; a
        // change to any of them in the writers means changing the fixture too.
        EXPECT_EQ(written, kControls);
        EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
        EXPECT_TRUE(roundtrip::SchemaCodes(version, kFull, written)) << written;
        // Reading the written text again also covers values that would look right in the text but
        // load differently.
        PartRead second = ReadPartText(version, kFull, written);
        ASSERT_EQ(second.result, 0);
        EXPECT_EQ(roundtrip::ModelText(version, kFull, second.part), before) << written;
        EXPECT_EQ(radios(second), firstRadios);
    }
}

TEST(ControlWritersTest, TargetsWithoutControlsLeaveTheGroupOut)
{
    // The part is read once with a target that does know controls, so the empty results below come
    // from the writer and not from the reader.
    PartRead read = ReadPartText(k12, kFull, kControls);
    ASSERT_EQ(read.result, 0);
    auto part = PartOf(read);
    // Subset first here, then version. The full subset drops the controls only at 0x100; kM drops
    // them at 0x101 and 0x102 alike.
    for (auto [subset, version] : {std::pair{kA, k12}, {kM, k12}, {kM, k11}, {kFull, k10}}) {
        int32_t code = -1;
        const std::string written = WrittenPart(*part, subset, version, &code);
        // Leaving the group out counts as success: the caller gets 0 and a valid, empty Res.
        EXPECT_EQ(code, 0);
        EXPECT_EQ(written, R"(<Res BaseLoc="Res"/>)") << subset << " " << version;
        EXPECT_TRUE(roundtrip::SchemaCodes(version, subset, written)) << written;
    }
}

// One control of the fixture, changed by `edit`, written alone.
struct ControlCase {
    const char* name;
    int32_t index;  // in the fixture's group
    // Receives the base class and casts it to the kind stored at `index`, so the two must be
    // changed together.
    std::function<void(CQuirControl&)> edit;
    // The writer's result, 0 for success.
    int32_t code;
    const char* expected;  // a piece of the written text, or one absent when prefixed by '!'
};

// The codes seen here are 1165 for a bad size, 1164 for a missing binding, 1161 for a radio group
// without radios and 1 for other missing or out-of-range members. NaN must give 1165 as well, and
// it compares false with everything, so a bare `<= 0` test would let it through. A button is
// written without a binding, but a rich text field is not.
TEST(ControlWritersTest, CodesAndDefaults)
{
    // The indexes follow the fixture: 0 button, 1 image field, 2 check box, 3 radio group, 4 text
    // field, 5 rich text field, 6 dropdown list, 7 list box. Inserting a control into the fixture
    // shifts them, and the static_casts in the edits would then reach the wrong type without any
    // warning.
    const ControlCase cases[] = {
        {"zero width", 0, [](CQuirControl& c) { c.Width = 0; }, 1165, R"(<Button ID="1" Name="ok"/>)"},
        {"negative height", 2, [](CQuirControl& c) { c.Height = -1; }, 1165, nullptr},
        {"not a number", 2, [](CQuirControl& c) { c.Height = std::nan(""); }, 1165, nullptr},
        {"no binding", 5, [](CQuirControl& c) { c.Binding.Empty(); }, 1164, nullptr},
        {"button needs none", 0, [](CQuirControl& c) { c.Binding.Empty(); }, 0, nullptr},
        {"group without radios", 3, [](CQuirControl& c) { static_cast<CQuirRadioGroup&>(c).Radio.clear(); }, 1161,
         nullptr},
        {"radio without value", 3,
         [](CQuirControl& c) { static_cast<CQuirRadioGroup&>(c).Radio[1]->Value.Empty(); }, 1, nullptr},
        {"list without items", 7, [](CQuirControl& c) { static_cast<CQuirListBox&>(c).Items->Item.clear(); }, 1,
         nullptr},
        {"list without item record", 6, [](CQuirControl& c) { static_cast<CQuirDropdownList&>(c).Items.reset(); }, 1,
         nullptr},
        {"negative item height", 7, [](CQuirControl& c) { static_cast<CQuirListBox&>(c).Items->ItemHeight = -1; }, 1,
         nullptr},
        {"item without value", 7,
         [](CQuirControl& c) { static_cast<CQuirListBox&>(c).Items->Item[0]->Second.Empty(); }, 0,
         R"(<Item ItemText="Cat"/>)"},
        {"read-only dropdown", 6, [](CQuirControl& c) { static_cast<CQuirDropdownList&>(c).ReadOnly = 1; }, 0,
         "!ReadOnly"},
        {"check box defaults", 2,
         [](CQuirControl& c) {
             // These six values are the check box defaults, so none of them is written and
             // UIBoundary becomes the last attribute. The three texts are compared by case: the
             // next row's "true" differs from the default "True" and is written.
             auto& box = static_cast<CQuirCheckBox&>(c);
             box.Shape = 1;
             box.Mark = 0;
             box.AllowNeutral = 0;
             box.OnValue = CWideString(u"True");
             box.OffValue = CWideString(u"False");
             box.NeutralValue = CWideString(u"Neutral");
         },
         0, R"(UIBoundary="0 0 10 10"><Caption/>)"},
        {"on value compared by case", 2, [](CQuirControl& c) { static_cast<CQuirCheckBox&>(c).OnValue = CWideString(u"true"); },
         0, R"(OnValue="true")"},
        {"radio defaults", 3,
         [](CQuirControl& c) {
             // Radio defaults are not those of the check box: shape 0 and mark 3 here, against
             // shape 1 and mark 0 there. A mark beyond the known names, such as 7, is also left
             // out and is not an error.
             auto& radio = *static_cast<CQuirRadioGroup&>(c).Radio[0];
             radio.Shape = 0;
             radio.Mark = 3;
         },
         0, R"(Value="S"><Caption/>)"},
        {"radio mark beyond the list", 3, [](CQuirControl& c) { static_cast<CQuirRadioGroup&>(c).Radio[0]->Mark = 7; },
         0, "!Mark="},
        {"line spacing near 1", 4, [](CQuirControl& c) { static_cast<CQuirTextField&>(c).LineSpacing = 1.00005; }, 0,
         "!LineSpacing"},
        {"line spacing 0", 4, [](CQuirControl& c) { static_cast<CQuirTextField&>(c).LineSpacing = 0; }, 0,
         "!LineSpacing"},
        {"no max chars", 4, [](CQuirControl& c) { static_cast<CQuirTextField&>(c).MaxChars = -1; }, 0, "!MaxChars"},
        {"inverted button", 0, [](CQuirControl& c) { static_cast<CQuirButton&>(c).Highlighting = 2; }, 0,
         R"(Highlighting="Inverted")"},
        {"button highlighting 1", 0, [](CQuirControl& c) { static_cast<CQuirButton&>(c).Highlighting = 1; }, 0,
         "!Highlighting"},
        {"border type outside the list", 0, [](CQuirControl& c) { c.Border->Type = 9; }, 1, nullptr},
        {"border appearance outside the list", 0, [](CQuirControl& c) { c.Border->Appearance = -1; }, 1, nullptr},
        {"text style alignment outside the list", 4,
         [](CQuirControl& c) { static_cast<CQuirTextField&>(c).TextStyle->HAlign = 4; }, 1, nullptr},
    };
    // Several rows pin what counts as a default. A dropdown leaves ReadOnly out when it is 1 and
    // writes "false" otherwise, while the text fields write "true". A line spacing of 1.00005 is
    // taken as 1, and 0 is dropped as well. MaxChars of 0 is written, as the fixture shows, but -1
    // is not. Button highlighting 1 has no text, while 2 gives "Inverted".
    for (const ControlCase& test : cases) {
        // The fixture is read afresh for every case, so one edit can't leak into the next.
        PartRead read = ReadPartText(k12, kFull, kControls);
        ASSERT_EQ(read.result, 0);
        auto* res = static_cast<CQuirResPart*>(read.part.Object());
        auto& control = static_cast<CQuirControl&>(*res->Groups.front()->Items[size_t(test.index)]);
        test.edit(control);
        int32_t code = -1;
        // The tag is taken from the control's own type, as the writer fills in only the body of an
        // element that is already open.
        const std::string xml = Element(
            ControlElementName(control.GetControlType()),
            [&](IXmlWriter* writer) { return WriteControlElement(writer, control, nullptr, kFull, k12); }, &code);
        // After a failure the text holds what was written before the fault: with zero width the
        // button stops after ID and Name. Only the code tells whether the element is complete.
        EXPECT_EQ(code, test.code) << test.name << ": " << xml;
        if (test.expected && test.expected[0] == '!') {
            // Adding 1 skips the '!' so that the rest is searched for; the piece must not occur
            // anywhere in the element, children included.
            EXPECT_EQ(xml.find(test.expected + 1), std::string::npos) << test.name << ": " << xml;
        } else if (test.expected) {
            EXPECT_NE(xml.find(test.expected), std::string::npos) << test.name << ": " << xml;
        }
    }
    CQuirButton button;
    // A null writer gives 5, a code of its own that none of the rows above expects.
    EXPECT_EQ(WriteControlElement(nullptr, button, nullptr, kFull, k12), 5);
}

TEST(ControlWritersTest, RecordWritersWriteTheirOwnTags)
{
    int32_t code = -1;
    CQuirTextStyle style;
    // X is only a host element, so the output shows which tag the record writer adds itself. Font,
    // size and colour are written even at their defaults, whereas both alignments are left out.
    EXPECT_EQ(Element(u"X", [&](IXmlWriter* w) { return WriteTextStyle(w, &style); }, &code),
              R"(<X><TextStyle Font="" Size="10" Color="[R 0 0 0]"/></X>)");
    EXPECT_EQ(code, 0);
    style.HAlign = 1;
    EXPECT_NE(Element(u"X", [&](IXmlWriter* w) { return WriteTextStyle(w, &style); }, &code).find(R"(HAlign="Middle")"),
              std::string::npos);
    // The border's tag name comes from the caller, which lets one writer serve Border, UIBorder
    // and InputFieldBorder. Width and colour are written at their defaults; Appearance and Type
    // are not.
    CQuirBorder border;
    EXPECT_EQ(Element(u"X", [&](IXmlWriter* w) { return WriteBorder(w, u"B", &border); }, &code),
              R"(<X><B LineWidth="0" Color="[R 0 0 0]"/></X>)");
    // Only sides that exist are written, here Left alone.
    border.Left = std::make_unique<CQuirBorderSide>();
    EXPECT_EQ(Element(u"X", [&](IXmlWriter* w) { return WriteBorder(w, u"B", &border); }, &code),
              R"(<X><B LineWidth="0" Color="[R 0 0 0]"><Left LineWidth="0" Color="[R 0 0 0]"/></B></X>)");
    // A background without colour, image or shading still writes its empty tag, so its presence
    // survives a round trip.
    CQuirBackground background;
    EXPECT_EQ(Element(u"X", [&](IXmlWriter* w) { return WriteBackground(w, u"G", &background); }, &code),
              R"(<X><G/></X>)");
    EXPECT_EQ(WriteTextStyle(nullptr, &style), 5);
    // A null record also gives 5, but the host element is already there and stays empty.
    EXPECT_EQ(Element(u"X", [&](IXmlWriter* w) { return WriteTextStyle(w, nullptr); }, &code), "<X/>");
    EXPECT_EQ(code, 5);
    // The side created above is still set, so the 5 here is due to the null writer alone.
    EXPECT_EQ(WriteBorderSide(nullptr, u"S", border.Left.get()), 5);
    EXPECT_EQ(WriteBackground(nullptr, u"G", &background), 5);
    EXPECT_EQ(WriteBorder(nullptr, u"B", &border), 5);
}

TEST(ControlWritersTest, ControlStylesNeedANameAndEveryRecord)
{
    // Builds a complete style on each call, so that every fault below is the only one in its
    // style.
    auto full = [] {
        auto style = std::make_unique<CQuirControlStyle>();
        style->Name = CWideString(u"Plain");
        style->Border = std::make_unique<CQuirBorder>();
        style->Background = std::make_unique<CQuirBackground>();
        style->UIBorder = std::make_unique<CQuirBorder>();
        style->UIBackground = std::make_unique<CQuirBackground>();
        style->TextStyle = std::make_unique<CQuirTextStyle>();
        return style;
    };
    int32_t code = -1;
    auto style = full();
    // All five records are written in this fixed order, even though each holds nothing but
    // defaults.
    EXPECT_EQ(Element(u"ControlStyle", [&](IXmlWriter* w) { return WriteControlStyle(w, *style); }, &code),
              R"(<ControlStyle Name="Plain"><Border LineWidth="0" Color="[R 0 0 0]"/><Background/>)"
              R"(<UIBorder LineWidth="0" Color="[R 0 0 0]"/><UIBackground/>)"
              R"(<TextStyle Font="" Size="10" Color="[R 0 0 0]"/></ControlStyle>)");
    EXPECT_EQ(code, 0);
    // An empty name has its own code, 1150; a missing record gives the general 1.
    style->Name.Empty();
    Element(u"ControlStyle", [&](IXmlWriter* w) { return WriteControlStyle(w, *style); }, &code);
    EXPECT_EQ(code, 1150);
    // Starts over because the old style has lost its name, and its 1150 could hide the fault being
    // tested.
    style = full();
    style->UIBackground.reset();
    Element(u"ControlStyle", [&](IXmlWriter* w) { return WriteControlStyle(w, *style); }, &code);
    EXPECT_EQ(code, 1);
}

}  // namespace
