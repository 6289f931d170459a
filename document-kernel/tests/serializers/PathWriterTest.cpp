// The path writer: paths read, written and read again for every version and
// subset (elements in 1.0, the abbreviated text from 1.1), the written part
// judged by xmllint and the binary XML coder; what 1.0 leaves out and the
// paths it refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>

#include "model/QuirGraphics.h"
#include "parts/PathGeometry.h"
#include "schema/PartFixture.h"
#include "serializers/PathWriter.h"
#include "serializers/RoundTrip.h"

namespace {

// The compiled commands of every path of a part read from `xml`, and the
// rest of its model (compiling releases the texts and elements as read).
std::string CompiledPaths(int32_t version, int32_t subset, const std::string& xml, std::string* model)
{
    PartRead read = ReadPartText(version, subset, xml);
    auto* part = read.part.As<CQuirResPart>();
    // A part that was not read cleanly answers with a fixed word and leaves `model` alone. The
    // caller compares two answers, so a written part that cannot be read shows up as a difference.
    if (read.result != 0 || !read.log.empty() || !part || part->Groups.empty())
        return "unread";
    std::string out;
    // Compiling comes before the model text is taken. Otherwise a path read from elements and
    // written as text would differ in the model even when its commands agree. A path that does not
    // compile adds no line.
    for (const auto& member : part->Groups[0]->Items)
        if (auto* path = dynamic_cast<CQuirPath*>(member.get()); path && CompilePath(*path) == 0)
            out += roundtrip::Utf8(FormatPathText(*path).GetText()) + "\n";
    *model = roundtrip::ModelText(version, subset, read.part);
    return out;
}

// For every target whose grammar reads `paths`: written back, judged by
// xmllint and the binary XML coder, read again to the same commands and
// values. Answers how many targets read them.
int CheckPaths(const std::string& paths)
{
    // 1.0 is tried with subset 16 alone, 1.1 and 1.2 with 1, 8 and 16, which makes seven targets.
    static const std::pair<int32_t, int32_t> targets[] = {{0x100, 16}, {0x101, 1}, {0x101, 8}, {0x101, 16},
                                                          {0x102, 1},  {0x102, 8}, {0x102, 16}};
    int checked = 0;
    for (const auto& [version, subset] : targets) {
        SCOPED_TRACE(std::to_string(version) + "/" + std::to_string(subset));
        const std::string text = R"(<Res BaseLoc="Res"><Paths>)" + paths + "</Paths></Res>";
        PartRead first = ReadPartText(version, subset, text);
        auto* part = first.part.As<CQuirResPart>();
        // A target that cannot read the markup is passed over, not failed. The returned count is
        // what tells a test how many were really checked.
        if (first.result != 0 || !first.log.empty() || !part)
            continue;
        ++checked;
        int32_t code = -1;
        // The path writer takes a path it may change, so the const of the member is cast away.
        // `first` is read anew for each target, and no change carries over to the next one.
        const std::string written = roundtrip::WriteGroupPart(
            u"Paths", *part->Groups[0], [](const CQuirResourceObject&) { return u"Path"; },
            [](IXmlWriter* w, const CQuirResourceObject& member, int32_t subset, int32_t version) {
                return WritePathElement(w, const_cast<CQuirPath&>(static_cast<const CQuirPath&>(member)), nullptr,
                                        subset, version);
            },
            subset, version, &code);
        EXPECT_EQ(code, 0) << written;
        // Text from a failed write would only bring further failures that hide the first one.
        if (code != 0)
            continue;
        EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
        EXPECT_TRUE(roundtrip::SchemaCodes(version, subset, written)) << written;
        std::string before, after;
        // The source text is read again here instead of using `first`, whose paths have already
        // been through the writer.
        const std::string commands = CompiledPaths(version, subset, text, &before);
        EXPECT_EQ(CompiledPaths(version, subset, written, &after), commands) << written;
        EXPECT_EQ(after, before) << written;
    }
    return checked;
}

TEST(PathWriterTest, PathsReadBackAsTheyWereRead)
{
    // The abbreviated text is not read by 1.0, which leaves six of the seven targets. Between them
    // the two paths use the commands S, M, L, Q, B, A, C, R and E.
    EXPECT_EQ(CheckPaths(R"(<Path ID="4" Name="frame" Fill="true" Rule="Even-Odd"><AbbreviatedData>)"
                         R"(S 0 0 M 1.5 2 L 10 0 Q 10 5 5 5 B 1 2 3 4 5 6 A 5 4 30 1 0 20 20 C</AbbreviatedData></Path>)"
                         R"(<Path ID="5" Stroke="false"><AbbreviatedData>R 1 2 30 40 E 10 10 5 0.5 30)"
                         R"(</AbbreviatedData></Path>)"),
              6)
        << "1.1 and 1.2";
    // The elements stand for the same kinds of command: the quadratic curve with points 10 5 and 5
    // 5 is "Q 10 5 5 5" in the text form. The ellipse size is given once as a single number and
    // once as two.
    EXPECT_EQ(CheckPaths(R"(<Path ID="4" Fill="true"><Start>0 0</Start><Current>1.5 2</Current><Line>10 0</Line>)"
                         R"(<QuadraticBezier Point1="10 5" Point2="5 5"/><CubicBezier Point1="1 2" Point2="3 4" )"
                         R"(Point3="5 6"/><Arc EndPoint="20 20" EllipseSize="[5]" RotationAngle="30" LargeArc="true" )"
                         R"(SweepDirection="false"/><Arc EndPoint="30 30" EllipseSize="[5 4]" RotationAngle="0" )"
                         R"(LargeArc="false" SweepDirection="true"/><Close>true</Close></Path>)"),
              7)
        << "the element form reads everywhere and is written as text from 1.1";
}

TEST(PathWriterTest, VersionOneRefusesWhatItHasNoElementFor)
{
    const auto pathOf = [](const std::string& text) {
        auto path = std::make_unique<CQuirPath>();
        path->ID = 7;
        path->AbbreviatedData = std::make_unique<CQuirNarrowText>();
        // The extra byte holds the terminating zero, which the copy below includes, because the
        // path's text is a plain C string.
        path->AbbreviatedData->Text = new char[text.size() + 1];
        std::copy(text.c_str(), text.c_str() + text.size() + 1, path->AbbreviatedData->Text);
        return path;
    };
    // The same arc with equal radii of 4.25 is accepted by subset 16 and refused by subset 1. The
    // commands R and E are refused in 1.0 even by subset 16, with code 7 each time.
    const struct {
        const char* text;
        int32_t subset, expected;
    } cases[] = {{"S 0 0 L 1 1 A 4.25 4.25 0 0 1 9 9", 16, 0}, {"S 0 0 L 1 1 A 4.25 4.25 0 0 1 9 9", 1, 7},
                 {"S 0 0 L 1 1 R 2 2 3 3", 16, 7},            {"E 1 1 1 0 0", 16, 7}};
    for (const auto& c : cases) {
        auto path = pathOf(c.text);
        int32_t code = -1;
        // No Path element is opened around the content, since only the code is looked at.
        roundtrip::WriteXml([&](IXmlWriter* w) { return WritePathElement(w, *path, nullptr, c.subset, 0x100); }, &code);
        EXPECT_EQ(code, c.expected) << c.text << " " << c.subset;
        // A conversion names what it would lose; 1.1 holds every command.
        EXPECT_EQ(PathDrawingLeftOut(*path, c.subset, 0x100) != nullptr, c.expected == 7) << c.text;
        EXPECT_EQ(PathDrawingLeftOut(*path, c.subset, 0x101), nullptr) << c.text;
        // Neither writing nor asking what would be lost changes the commands: formatting the path
        // afterwards gives the text it was made from, with 4.25 unpadded.
        EXPECT_EQ(FormatPathText(*path), CWideString(std::u16string(c.text, c.text + std::strlen(c.text)).c_str()));
    }
    auto path = pathOf("S 0 0 L 1 1");
    CQuirPath empty;
    empty.ID = 8;
    int32_t code = -1;
    EXPECT_EQ(roundtrip::WriteXml(
                  [&](IXmlWriter* w) {
                      int32_t result = w->StartElement(u"Path");
                      if (result == 0)
                          result = WritePathElement(w, empty, nullptr, 16, 0x100);
                      return result == 0 ? w->EndElement(u"Path") : result;
                  },
                  &code),
              R"(<Path ID="8"/>)")
        << "a path read without commands is written as read";
    EXPECT_EQ(code, 0);
    CQuirPath broken;
    broken.ID = 9;
    broken.AbbreviatedData = std::make_unique<CQuirNarrowText>();
    // A line command with one coordinate where it needs two, followed by the terminating zero.
    broken.AbbreviatedData->Text = new char[4]{'L', ' ', '1', 0};
    roundtrip::WriteXml([&](IXmlWriter* w) { return WritePathElement(w, broken, nullptr, 16, 0x102); }, &code);
    EXPECT_EQ(code, 1062) << "a text that does not parse";
    // This path is valid, so the code comes from the null writer alone.
    EXPECT_EQ(WritePathElement(nullptr, *path, nullptr, 16, 0x102), 5);
}

}  // namespace
