// The resource part writer: its group order, and the parts it leaves to be
// carried as stored.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "WrittenXml.h"
#include "model/QuirDocModel.h"
#include "model/QuirGraphics.h"
#include "parts/Resources.h"
#include "serializers/ResourcePartWriter.h"


namespace {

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
    space->Type = 2;
    content->Groups.push_back(GroupOf(std::move(space)));
    content->Groups.push_back(std::make_unique<CQuirResourceGroup>());
    if (extra)
        content->Groups.push_back(GroupOf(std::move(extra)));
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
    EXPECT_NE(xml.find("<Res BaseLoc=\"Res\"><ColorSpaces><ColorSpace ID=\"5\" Type=\"RGB\" BitsPerComponent=\"8\"/>"
                       "</ColorSpaces><DrawParams><DrawParam ID=\"4\"><FillColor Value=\"\"/><StrokeColor Value=\"\"/>"
                       "<Width>2</Width></DrawParam></DrawParams></Res>"),
              std::string::npos)
        << xml;
}

TEST(ResourcePartWriterTest, PartsWithoutWritersOrThatFailedToLoadAreCarried)
{
    auto path = std::make_unique<CQuirPath>();
    path->ID = 9;
    auto withPath = SamplePart(std::move(path));
    EXPECT_FALSE(CanWriteResourcePart(*withPath));
    CEosDynamicMemoryStream stream;
    EXPECT_EQ(WriteResourcePart(&stream, *withPath, 16, 0x102), 7);
    auto failed = SamplePart(nullptr);
    failed->SetLoadFailed(true);
    EXPECT_FALSE(CanWriteResourcePart(*failed));
}

}  // namespace
