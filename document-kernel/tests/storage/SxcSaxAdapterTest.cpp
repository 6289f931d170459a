/*
 * Drives the adapter with writer-style calls and compares the SAX events it passes to its handler.
 * The recorder turns each event into a short string, so one ordered list checks names, value types
 * and sequence together. The handler has to be set before the first call whose event is to be
 * seen.
 */
#include "storage/SxcSaxAdapter.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "SaxRecorder.h"

using ::testing::ElementsAre;

namespace {

TEST(SxcSaxAdapter, TypedValuesGoToAttributesOrText)
{
    SaxRecorder recorder;
    CSxcSaxAdapter adapter;
    adapter.SetHandler(&recorder);
    adapter.StartDocument();
    adapter.StartElementUtf8("Page");
    // Until EndAttribute, written values become the value of this attribute; after it, they become
    // element text. An attribute closed without a value is still reported, as "A Empty=".
    adapter.BeginAttributeUtf8("ID");
    adapter.WriteInt(12);
    adapter.EndAttribute();
    adapter.BeginAttributeUtf8("Visible");
    adapter.WriteBool(true);
    adapter.EndAttribute();
    adapter.BeginAttributeUtf8("Scale");
    adapter.WriteDouble(1.5);
    adapter.EndAttribute();
    adapter.BeginAttributeUtf8("Empty");
    adapter.EndAttribute();
    adapter.WriteUtf8Text("\xE4\xB8\xAD text");
    adapter.EndElementUtf8("Page");
    adapter.Flush();
    EXPECT_THAT(recorder.events, ElementsAre("begin", "S Page", "A ID=i:12", "A Visible=b:1", "A Scale=d:1.500000",
                                             "A Empty=", "C \u4E2D text", "E Page", "end"));
}

TEST(SxcSaxAdapter, SkippedElementHidesItsSubtree)
{
    SaxRecorder recorder;
    // Skipping "a" drops its attribute, its child and its own end event. The sibling "c" shows
    // that reporting resumes once the matching end has passed.
    recorder.skip = {u"a"};
    CSxcSaxAdapter adapter;
    adapter.SetHandler(&recorder);
    adapter.StartElement(u"a");
    adapter.BeginAttribute(u"k");
    adapter.WriteText(u"v", -1);
    adapter.EndAttribute();
    adapter.StartElement(u"b");
    adapter.WriteInt(3);
    adapter.EndElement(u"b");
    adapter.EndElement(u"a");
    adapter.StartElement(u"c");
    adapter.EndElement(u"c");
    EXPECT_THAT(recorder.events, ElementsAre("S a", "S c", "E c"));
}

TEST(SxcSaxAdapter, TextLengthCutsOrPassesWhole)
{
    SaxRecorder recorder;
    CSxcSaxAdapter adapter;
    adapter.SetHandler(&recorder);
    // The length is an upper limit: 3 cuts the text, 10 passes the whole of "abc", and 0 still
    // produces an empty text event. With -1 the text is taken up to its terminator.
    adapter.WriteText(u"abcdef", 3);
    adapter.WriteText(u"abc", 10);
    adapter.WriteText(u"abc", 0);
    adapter.WriteAnsiText("\xD6\xD0", -1);  // GBK
    EXPECT_THAT(recorder.events, ElementsAre("C abc", "C abc", "C ", "C \u4E2D"));
}

}  // namespace
