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


// Runs image and cluster markup through the shared round-trip helper, then checks directly how a
// cluster's stored file name becomes a name relative to the part's folder. The helper asks back
// for the element name and for the content, so both callbacks choose by resource type, where 14 is
// the cluster. The second test has no helper around it and opens and closes the element itself,
// since the content writer expects an element that is already open.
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
    const auto name = [](const CQuirResourceObject& member) {
        return member.GetResourceType() == 14 ? u"ImageFileCluster" : u"Image";
    };
    const roundtrip::MemberWriter body = [](IXmlWriter* w, const CQuirResourceObject& member, int32_t subset,
                                            int32_t version) {
        const CWideString base(u"/Doc_1/Res/");
        return member.GetResourceType() == 14
                   ? WriteImageFileClusterElement(w, static_cast<const CQuirImageFileCluster&>(member), nullptr, base)
                   : WriteImageElement(w, static_cast<const CQuirImage&>(member), nullptr, base, subset, version);
    };
    // The last list puts cluster 4 beside the image whose BaseRef is 4, while the third and fourth
    // name cluster 4 without holding it. The lower bound keeps the loop from passing when hardly
    // any target reads the markup.
    for (const std::string& images : {file, hidden, clustered, file + clustered, cluster + clustered + file})
        EXPECT_GE(roundtrip::CheckResourceGroup("Images", images, name, body), 6)
            << "most versions and subsets read these images";
}

}  // namespace

namespace {

// Names outside the folder go up with ".." steps, so that a part copied with
// its items below another folder still finds them.
TEST(ImageWritersTest, ClusterNamesAreWrittenRelativeToThePartFolder)
{
    // Seen from /Doc_1/Res, a name below /Top shares no folder, so it climbs two steps to
    // ../../Top/c.bin. A name without a leading slash is already relative and stays as it is.
    const struct {
        const char16_t* stored;
        const char* written;
    } cases[] = {{u"/Doc_1/Res/Images/c.bin", "Images/c.bin"},
                 {u"/Doc_1/Other/c.bin", "../Other/c.bin"},
                 {u"/Top/c.bin", "../../Top/c.bin"},
                 {u"c.bin", "c.bin"}};
    for (const auto& c : cases) {
        CQuirImageFileCluster cluster;
        cluster.ID = 4;
        cluster.BaseLoc = CWideString(c.stored);
        int32_t code = -1;
        const std::string xml = WriteXml(
            [&](IXmlWriter* w) {
                // Each step runs only after the one before it answered 0, so the first failure is
                // the code handed back.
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
