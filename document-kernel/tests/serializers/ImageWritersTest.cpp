// The Image and ImageFileCluster writers: images and clusters read, written and read again for every version
// and subset, the written part judged by xmllint and the binary XML coder.
#include <gtest/gtest.h>

#include <string>

#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "serializers/ImageWriters.h"
#include "serializers/RoundTrip.h"

namespace {

using roundtrip::WriteXml;

constexpr int32_t k10 = 0x100, k11 = 0x101, k12 = 0x102;
constexpr int32_t kA = 1, kM = 8, kFull = 16;

std::string ImagesRes(const std::string& images)
{
    return R"(<Res BaseLoc="Res"><Images>)" + images + "</Images></Res>";
}

// The images of a read part written back as the same part.
std::string WrittenImages(const PartRead& read, int32_t subset, int32_t version, int32_t* code)
{
    auto* part = read.part.As<CQuirResPart>();
    if (!part || part->Groups.empty()) {
        *code = -1;
        return std::string();
    }
    return WriteXml(
        [&](IXmlWriter* w) {
            int32_t result = w->StartElement(u"Res") != 0 || w->BeginAttribute(u"BaseLoc") != 0 ||
                                     w->WriteString(CWideString(u"Res")) != 0 || w->EndAttribute() != 0 ||
                                     w->StartElement(u"Images") != 0
                                 ? 1
                                 : 0;
            for (const auto& member : part->Groups[0]->Items) {
                if (result != 0 || !member)
                    break;
                const bool cluster = member->GetResourceType() == 14;
                const char16_t* name = cluster ? u"ImageFileCluster" : u"Image";
                const CWideString base(u"/Doc_1/Res/");
                result = w->StartElement(name);
                if (result == 0)
                    result = cluster ? WriteImageFileClusterElement(
                                           w, static_cast<const CQuirImageFileCluster&>(*member), nullptr, base)
                                     : WriteImageElement(w, static_cast<const CQuirImage&>(*member), nullptr, base,
                                                         subset, version);
                if (result == 0)
                    result = w->EndElement(name);
            }
            if (result == 0)
                result = w->EndElement(u"Images") != 0 || w->EndElement(u"Res") != 0 ? 1 : 0;
            return result;
        },
        code);
}

TEST(ImageWritersTest, ImagesReadBackAsTheyWereRead)
{
    const std::string file = R"(<Image ID="2" Name="photo &amp; more" Width="200" Height="300" UnitWidth="2.5">)"
                             R"(<Data><ImageFile>Image_2.png</ImageFile></Data></Image>)";
    const std::string hidden = R"(<Image ID="3" Invisible="true" Alpha="0.5"><Substitution>alt.png</Substitution>)"
                               R"(<Data><ImageFile>sub/Image_3.jpg</ImageFile></Data></Image>)";
    const std::string clustered =
        R"(<Image ID="6" Width="10" Height="12"><Data><ImageFileEx BaseRef="4" Index="2" ColorSpace="5"/></Data>)"
        R"(</Image>)";
    const std::string cluster = R"(<ImageFileCluster ID="4" BaseLoc="Images/cluster_1.bin"/>)";
    const struct {
        int32_t version, subset;
    } targets[] = {{k10, kFull}, {k11, kA}, {k11, kM}, {k11, kFull}, {k12, kA}, {k12, kM}, {k12, kFull}};
    int checked = 0;
    for (const auto& target : targets) {
        for (const std::string& images : {file, hidden, clustered, file + clustered, cluster + clustered + file}) {
            SCOPED_TRACE(std::to_string(target.version) + "/" + std::to_string(target.subset) + " " + images);
            PartRead first = ReadPartText(target.version, target.subset, ImagesRes(images));
            if (first.result != 0 || !first.log.empty())
                continue;  // not a part of this version and subset
            ++checked;
            int32_t code = -1;
            const std::string written = WrittenImages(first, target.subset, target.version, &code);
            ASSERT_EQ(code, 0);
            EXPECT_TRUE(roundtrip::XmllintAccepts(written)) << written;
            EXPECT_TRUE(roundtrip::SchemaCodes(target.version, target.subset, written)) << written;
            PartRead second = ReadPartText(target.version, target.subset, written);
            ASSERT_EQ(second.result, 0) << written;
            EXPECT_TRUE(second.log.empty()) << written;
            const std::string before = roundtrip::ModelText(target.version, target.subset, first.part);
            EXPECT_NE(before.find("/Image"), std::string::npos) << before;
            EXPECT_EQ(roundtrip::ModelText(target.version, target.subset, second.part), before) << written;
        }
    }
    EXPECT_GE(checked, 20) << "most versions and subsets read these images";
}

}  // namespace

namespace {

TEST(ImageWritersTest, ClusterNamesAreWrittenRelativeToThePartFolder)
{
    const struct {
        const char16_t* stored;
        const char* written;
    } cases[] = {{u"/Doc_1/Res/Images/c.bin", "Images/c.bin"},
                 {u"/Doc_1/Other/c.bin", "/Doc_1/Other/c.bin"},
                 {u"c.bin", "c.bin"}};
    for (const auto& c : cases) {
        CQuirImageFileCluster cluster;
        cluster.ID = 4;
        cluster.BaseLoc = CWideString(c.stored);
        int32_t code = -1;
        const std::string xml = WriteXml(
            [&](IXmlWriter* w) {
                int32_t result = w->StartElement(u"ImageFileCluster");
                if (result == 0)
                    result = WriteImageFileClusterElement(w, cluster, nullptr, CWideString(u"/Doc_1/Res"));
                return result == 0 ? w->EndElement(u"ImageFileCluster") : result;
            },
            &code);
        ASSERT_EQ(code, 0);
        EXPECT_EQ(xml, std::string(R"(<ImageFileCluster ID="4" BaseLoc=")") + c.written + "\"/>");
    }
    CQuirImageFileCluster cluster;
    EXPECT_EQ(WriteImageFileClusterElement(nullptr, cluster, nullptr, CWideString()), 5);
}

}  // namespace
