/*
 * Checks the write helpers on model nodes attached below a part: a value is stored in the node,
 * then the change climbs to the part, whose adapter is flagged as modified. Some tests reset that
 * flag with ClearModified between changes, since an earlier change would otherwise hide a missing
 * notification. Form data is checked without a parent, as it carries its own adapter.
 */
#include "model/ModelWriting.h"

#include <gtest/gtest.h>

#include "model/QuirControls.h"
#include "model/QuirDocModel.h"

namespace {

// A path below a node whose adapter is a part adapter: every change marks
// the part, also when the value did not change.
TEST(ModelWriting, SettersStoreThenNotifyThePart)
{
    CQuirNamedNode part;
    CQuirPath path;
    path.Attach(&part);
    EXPECT_EQ(SetMember(path, &CQuirPath::Fill, uint8_t(1)),
              &static_cast<CQuirPartAdapter*>(part.GetWriterAdapter())->GetState());
    EXPECT_EQ(path.Fill, 1);
    EXPECT_TRUE(part.GetWriterAdapter()->IsModified());
    part.GetWriterAdapter()->ClearModified();
    SetMember(path, &CQuirPath::Fill, uint8_t(1));
    EXPECT_TRUE(part.GetWriterAdapter()->IsModified());

    CQuirScript script;
    script.Attach(&part);
    SetTextMember(script, &CQuirScript::Code, u"run()");
    EXPECT_EQ(std::u16string(script.Code.GetText()), u"run()");
    // The source is the member's own buffer, so the text must survive being assigned to itself.
    SetTextMember(script, &CQuirScript::Code, script.Code.GetText());
    EXPECT_EQ(std::u16string(script.Code.GetText()), u"run()");
    SetTextMember(script, &CQuirScript::Code, nullptr);
    EXPECT_TRUE(script.Code.IsEmpty());
}

TEST(ModelWriting, AppendAndRemoveChildren)
{
    CQuirLayer layer;
    EXPECT_EQ(AppendChild(layer, &CQuirLayer::PageBlock, std::make_unique<CQuirPageBlock>()), 0);
    ASSERT_EQ(layer.PageBlock.size(), 1u);
    // Appending also sets the parent, without which later changes in the block could not reach the
    // part.
    EXPECT_EQ(layer.PageBlock[0]->GetParent(), &layer);
    EXPECT_EQ(RemoveChild(layer, &CQuirLayer::PageBlock, 1), 5);
    EXPECT_EQ(RemoveChild(layer, &CQuirLayer::PageBlock, 0), 0);
    EXPECT_TRUE(layer.PageBlock.empty());
}

TEST(ModelWriting, DocumentInformation)
{
    CQuirNamedNode part;
    CQuirDocInfo info;
    info.Attach(&part);
    EXPECT_EQ(TextOrNull(info.Title), nullptr);
    info.CreatorInfo = std::make_unique<CQuirCreatorInfo>();
    info.RemoveCreatorInfo();
    EXPECT_FALSE(info.CreatorInfo);
    EXPECT_TRUE(part.GetWriterAdapter()->IsModified());
    part.GetWriterAdapter()->ClearModified();
    // There is no modifier information to remove here, yet the call still marks the part.
    info.RemoveModifierInfo();
    EXPECT_TRUE(part.GetWriterAdapter()->IsModified());
    EXPECT_EQ(info.GetCustomInfoCount(), 0);
}

TEST(ModelWriting, GraphicMembers)
{
    CQuirNamedNode part;
    CQuirImage image;
    image.Attach(&part);
    EXPECT_EQ(image.GetName(), nullptr);
    EXPECT_TRUE(image.IsDrawable());
    EXPECT_TRUE(image.HitTest(CGeoRect()));
    EXPECT_EQ(image.GetDataSourceKind(), 0);
    // The source kind follows from which data member is filled: 0 with none, 2 once ImageFileEx
    // exists.
    image.Data.ImageFileEx = std::make_unique<CQuirImageFileEx>();
    EXPECT_EQ(image.GetDataSourceKind(), 2);
    SetMember(image, &CQuirImage::Alpha, 0.5f);
    EXPECT_FLOAT_EQ(image.Alpha, 0.5f);
    EXPECT_TRUE(part.GetWriterAdapter()->IsModified());
    EXPECT_FALSE(CQuirFont().IsDrawable());
}

TEST(ModelWriting, FormDataValues)
{
    CQuirKind29 data;
    EXPECT_EQ(data.GetKind(), 29);
    EXPECT_EQ(data.SetValue(u"", u"x"), 1);
    EXPECT_EQ(data.SetValue(u"name", u"Ann"), 0);
    EXPECT_TRUE(data.GetWriterAdapter()->IsModified());
    // A second value under the same name replaces the first, so the count stays at 1. A name that
    // was never stored answers 1.
    EXPECT_EQ(data.SetValue(u"name", u"Bo"), 0);
    EXPECT_EQ(data.GetCount(), 1u);
    CWideString value;
    EXPECT_EQ(data.GetValue(u"name", value), 0);
    EXPECT_EQ(std::u16string(value.GetText()), u"Bo");
    EXPECT_EQ(data.GetValue(u"other", value), 1);
}

}  // namespace
