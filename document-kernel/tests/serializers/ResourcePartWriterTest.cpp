// The resource part writer: its group order, and the parts it leaves to be
// carried as stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>

#include "WrittenXml.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/FileContext.h"
#include "parts/Resources.h"
#include "serializers/ResourcePartWriter.h"


namespace {

// Builds resource parts in memory, writes them to a stream and looks for the expected elements in
// the bytes. SamplePart puts groups made by GroupOf into a part, in an order that differs from the
// written one, and the later tests add a resource of their own to it. A part is asked through
// CanWriteResourcePart before it is written. Where a file context shifts IDs, it is declared ahead
// of the part that uses it and so outlives it.
std::unique_ptr<CQuirResourceGroup> GroupOf(std::unique_ptr<CQuirResourceObject> member)
{
    auto group = std::make_unique<CQuirResourceGroup>();
    group->Items.push_back(std::move(member));
    return group;
}

// A part holding a draw parameter group before a colour space group, and
// `extra` after them.
std::unique_ptr<CQuirResourcePart> SamplePart(std::unique_ptr<CQuirResourceObject> extra)
{
    auto content = std::make_unique<CQuirResPart>();
    content->BaseLoc = u"Res";
    auto param = std::make_unique<CQuirDrawParam>();
    param->ID = 4;
    param->Width = 2;
    content->Groups.push_back(GroupOf(std::move(param)));
    auto space = std::make_unique<CQuirColorSpace>();
    space->ID = 5;
    // Type 2 is written as RGB.
    space->Type = 2;
    content->Groups.push_back(GroupOf(std::move(space)));
    // An empty group, which must leave no element behind in the output.
    content->Groups.push_back(std::make_unique<CQuirResourceGroup>());
    if (extra)
        content->Groups.push_back(GroupOf(std::move(extra)));
    // The part's own path matters: with the BaseLoc above it gives the folder /Doc_1/Res/ against
    // which file names are written.
    auto part = std::make_unique<CQuirResourcePart>(nullptr, u"/Doc_1/res.xml", nullptr);
    part->SetContent(std::move(content));
    return part;
}

TEST(ResourcePartWriterTest, GroupsFollowTheKindOrderAndEmptyOnesGo)
{
    auto part = SamplePart(nullptr);
    ASSERT_TRUE(CanWriteResourcePart(*part));
    CEosDynamicMemoryStream stream;
    EXPECT_EQ(WriteResourcePart(&stream, *part, 16, 0x102), 0);
    const std::string xml = StreamBytes(stream);
    // The colour space comes first although the part stores the draw parameter ahead of it. The
    // whole element is searched for as one string, so an element written for the empty group would
    // break the match. BitsPerComponent 8 is written although the test never sets it.
    EXPECT_NE(xml.find("<Res BaseLoc=\"Res\"><ColorSpaces><ColorSpace ID=\"5\" Type=\"RGB\" BitsPerComponent=\"8\"/>"
                       "</ColorSpaces><DrawParams><DrawParam ID=\"4\"><FillColor Value=\"\"/><StrokeColor Value=\"\"/>"
                       "<Width>2</Width></DrawParam></DrawParams></Res>"),
              std::string::npos)
        << xml;
}

TEST(ResourcePartWriterTest, PartsThatFailedToLoadAreCarried)
{
    auto failed = SamplePart(nullptr);
    // The content is the same that was written without trouble above, so the flag alone turns the
    // part away. The writer checks it too and answers 7, even if a caller did not ask first.
    failed->SetLoadFailed(true);
    EXPECT_FALSE(CanWriteResourcePart(*failed));
    CEosDynamicMemoryStream stream;
    EXPECT_EQ(WriteResourcePart(&stream, *failed, 16, 0x102), 7);
}

}  // namespace

namespace {

std::unique_ptr<CQuirImage> ImageNamed(int32_t id, const char16_t* file)
{
    auto image = std::make_unique<CQuirImage>();
    image->ID = id;
    image->Width = 200;
    image->Height = 300;
    image->Data.ImageFile = std::make_unique<CQuirImageFile>();
    // Name() gives access to the stored name itself, so assigning to it sets the file.
    image->Data.ImageFile->Name() = CWideString(file);
    return image;
}

// Images: sizes, their file relative to the part's folder of files (also
// when drawing made the name absolute), cluster items with their references
// mapped; a context's copy offset moves every ID and reference alike.
TEST(ResourcePartWriterTest, ImagesNameTheirFilesRelativeToThePartAndMapTheirReferences)
{
    auto content = std::make_unique<CQuirResPart>();
    content->BaseLoc = u"Res";
    auto group = std::make_unique<CQuirResourceGroup>();
    group->Items.push_back(ImageNamed(2, u"Image_2.png"));
    // This name is already absolute. The part's folder of files is /Doc_1/Page_1/Res/, so it must
    // come out as Image_3.jpg, just like a name that was relative from the start.
    group->Items.push_back(ImageNamed(3, u"/Doc_1/Page_1/Res/Image_3.jpg"));
    auto clustered = std::make_unique<CQuirImage>();
    clustered->ID = 6;
    clustered->UnitWidth = 2.5;
    clustered->Data.ImageFileEx = std::make_unique<CQuirImageFileEx>();
    // A reference to cluster 4, which this part does not hold. It is written all the same and
    // shifted like an ID.
    clustered->Data.ImageFileEx->BaseRef = 4;
    clustered->Data.ImageFileEx->Index = 1;
    group->Items.push_back(std::move(clustered));
    content->Groups.push_back(std::move(group));
    CQuirFileContext context;
    auto part = std::make_unique<CQuirResourcePart>(nullptr, u"/Doc_1/Page_1/PageRes_1.xml", nullptr);
    part->SetFileContext(&context);
    // The base folder is worked out from the part's path and "Res", which is needed to make the
    // second image's name relative again.
    SetBaseLoc(u"Res", part.get());
    part->SetContent(std::move(content));
    ASSERT_TRUE(CanWriteResourcePart(*part));
    // The same part is written twice. With offset 10 the images become 12, 13 and 16 and the
    // reference becomes 14, so the offset is applied while writing and the stored IDs stay as they
    // are.
    for (int32_t offset : {0, 10}) {
        context.SetCopyIdOffset(offset);
        CEosDynamicMemoryStream stream;
        ASSERT_EQ(WriteResourcePart(&stream, *part, 16, 0x102), 0);
        const std::string xml = StreamBytes(stream);
        const auto id = [offset](int32_t stored) { return std::to_string(stored + offset); };
        EXPECT_NE(xml.find("<Images><Image ID=\"" + id(2) + "\" Width=\"200\" Height=\"300\"><Data><ImageFile>"
                           "Image_2.png</ImageFile></Data></Image><Image ID=\"" + id(3) +
                           "\" Width=\"200\" Height=\"300\"><Data><ImageFile>Image_3.jpg</ImageFile></Data></Image>"
                           "<Image ID=\"" + id(6) + "\" UnitWidth=\"2.5\"><Data><ImageFileEx BaseRef=\"" + id(4) +
                           "\" Index=\"1\" ColorSpace=\"0\"/></Data></Image></Images>"),
                  std::string::npos)
            << xml;
    }
    // An image without data is refused, not written empty.
    auto empty = std::make_unique<CQuirImage>();
    empty->ID = 7;
    // One bad member is enough: the part that was written twice above now fails as a whole.
    part->GetContent()->Groups.front()->Items.push_back(std::move(empty));
    CEosDynamicMemoryStream stream;
    EXPECT_EQ(WriteResourcePart(&stream, *part, 16, 0x102), 1);
}

}  // namespace

namespace {

// Media are left out of QUIR_A with the page objects placing them.
TEST(ResourcePartWriterTest, MediaGroupsAreLeftOutOfSubsetA)
{
    auto video = std::make_unique<CQuirVideo>();
    video->ID = 7;
    // No media type is given, so the writer fills in application/octet-stream, as 1.2 output
    // carries a Type.
    video->File = CWideString(u"Media_7.avi");
    auto part = SamplePart(std::move(video));
    ASSERT_TRUE(CanWriteResourcePart(*part));
    CEosDynamicMemoryStream inFull;
    EXPECT_EQ(WriteResourcePart(&inFull, *part, 16, 0x102), 0);
    std::string xml = StreamBytes(inFull);
    EXPECT_NE(xml.find(R"(<Media><Video ID="7" Type="application/octet-stream"><File>Media_7.avi</File></Video></Media>)"),
              std::string::npos)
        << xml;
    CEosDynamicMemoryStream inA;
    // Leaving the group out is no failure, so the code stays 0 and a caller gets no sign that the
    // video is missing.
    EXPECT_EQ(WriteResourcePart(&inA, *part, 1, 0x102), 0);
    xml = StreamBytes(inA);
    EXPECT_EQ(xml.find("Media"), std::string::npos) << xml;
}

// Text units write their common attributes before the unit's own.
TEST(ResourcePartWriterTest, TextUnitsAreWritten)
{
    auto text = std::make_unique<CQuirTextUnit>();
    text->ID = 8;
    text->Name = std::make_unique<CWideString>(u"caption");
    // Font 3 is not in this part. The number is written as it stands, without looking the font up.
    text->Font = 3;
    text->Size = 10;
    auto part = SamplePart(std::move(text));
    ASSERT_TRUE(CanWriteResourcePart(*part));
    CEosDynamicMemoryStream stream;
    EXPECT_EQ(WriteResourcePart(&stream, *part, 16, 0x102), 0);
    const std::string xml = StreamBytes(stream);
    EXPECT_NE(xml.find(R"(<Texts><Text ID="8" Name="caption" Font="3" Size="10"/></Texts>)"), std::string::npos) << xml;
}

}  // namespace

namespace {

// Scripts are held by QUIR_Full 1.2 only; their includes move with the IDs.
TEST(ResourcePartWriterTest, ScriptsAreWrittenForFull12WithTheirIncludesMapped)
{
    CQuirFileContext context;
    // Script 7 is written as 17 and its include 6 as 16. If just one of them moved, the include
    // would point at a different script or at none.
    context.SetCopyIdOffset(10);
    auto script = std::make_unique<CQuirScript>();
    script->ID = 7;
    script->Include = {6};
    script->Code = CWideString(u"go();");
    // The context is given to the script itself, not to the part as in the image test.
    script->SetFileContext(&context);
    auto part = SamplePart(std::move(script));
    ASSERT_TRUE(CanWriteResourcePart(*part));
    CEosDynamicMemoryStream full;
    EXPECT_EQ(WriteResourcePart(&full, *part, 16, 0x102), 0);
    std::string xml = StreamBytes(full);
    EXPECT_NE(xml.find(R"(<Scripts><Script ID="17" LanguageType="JavaScript"><Include RefID="16"/>)"
                       R"(<Code>go();</Code></Script></Scripts>)"),
              std::string::npos)
        << xml;
    // Each pair differs from Full 1.2 in either the subset or the version, so both conditions are
    // tested apart. The write succeeds, and searching for "Script" covers the group and its
    // members together.
    for (const auto& [subset, version] : {std::pair{16, 0x101}, std::pair{8, 0x102}, std::pair{1, 0x102}}) {
        CEosDynamicMemoryStream other;
        EXPECT_EQ(WriteResourcePart(&other, *part, subset, version), 0);
        xml = StreamBytes(other);
        EXPECT_EQ(xml.find("Script"), std::string::npos) << xml;
    }
}

}  // namespace

namespace {

// Fonts beside an image cluster are written with the names binding made
// absolute relative to the part's folder of files ("/Doc_1/Res/") again.
TEST(ResourcePartWriterTest, FontsBesideImageClustersNameTheirFilesRelative)
{
    auto pictures = std::make_unique<CQuirImageFileCluster>();
    pictures->ID = 8;
    // The folder part is cut off again on writing and leaves pictures.bin.
    pictures->BaseLoc = u"/Doc_1/Res/pictures.bin";
    auto part = SamplePart(std::move(pictures));
    auto font = std::make_unique<CQuirFont>();
    font->ID = 9;
    font->FontName = u"Song";
    font->EmbeddedFont = std::make_unique<CQuirEmbeddedFont>();
    font->EmbeddedFont->FontFile = u"/Doc_1/Res/Font_9.ttf";
    auto cluster = std::make_unique<CQuirEmbeddedFontCluster>();
    cluster->ID = 10;
    // This file lies outside /Doc_1/Res/, so its name climbs two folders to ../../Fonts/all.efc.
    cluster->BaseLoc = u"/Fonts/all.efc";
    auto fonts = GroupOf(std::move(cluster));
    // The font follows the cluster in the group and is written after it; members keep their stored
    // order, unlike the groups themselves.
    fonts->Items.push_back(std::move(font));
    part->GetContent()->Groups.push_back(std::move(fonts));
    ASSERT_TRUE(CanWriteResourcePart(*part));
    CEosDynamicMemoryStream stream;
    ASSERT_EQ(WriteResourcePart(&stream, *part, 16, 0x102), 0);
    const std::string xml = StreamBytes(stream);
    // The font sets no base of its own, yet a Base element with the font's name is written ahead
    // of the file.
    EXPECT_NE(xml.find(R"(<Fonts><EmbeddedFontCluster ID="10" BaseLoc="../../Fonts/all.efc"/><Font ID="9" FontName="Song">)"
                       R"(<EmbeddedFont><Base FontName="Song"/><FontFile>Font_9.ttf</FontFile></EmbeddedFont></Font>)"
                       R"(</Fonts>)"),
              std::string::npos)
        << xml;
    EXPECT_NE(xml.find(R"(<ImageFileCluster ID="8" BaseLoc="pictures.bin"/>)"), std::string::npos) << xml;
}

}  // namespace
