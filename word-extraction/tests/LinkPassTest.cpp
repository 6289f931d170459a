// The go-to-page and address link passes over a scripted fake Word
// document: targets by bookmark and "_top", REF fields, link boxes measured
// on the screen (Word 11 and later) or from characters and font size.
#include <gtest/gtest.h>

#include <string>

#include "FakeHost.h"
#include "WordExtractor.h"
#include "xmldom/XmlDomDocument.h"

namespace {

using platform::automation::CFakeHost;

// A range: selecting it makes it the selection; its page, x and y; one
// paragraph; start and end; font size 12; no borders; its characters.
std::string RangeObject(const std::string& name, int page, double x, double y, int start, int end,
                        const std::string& characters)
{
    // Members are keyed by dispatch number. 313 answers by argument: 3 gives the page, 5 the x, 6
    // the y and 12 a false bool. The last argument is not text but the name of another object, the
    // one member 53 hands out. Names go in unescaped, so they must hold no quote or backslash.
    // std::to_string writes 100 as 100.000000, still a valid number for the r4 values.
    return "\"" + name + "\": {\"65535\": {\"call\": {\"t\": \"empty\"}, \"select\": true}, \"313\": {\"byArg\": {\"3\": {\"t\": \"i4\", \"v\": " +
           std::to_string(page) + "}, \"5\": {\"t\": \"r4\", \"v\": " + std::to_string(x) + "}, \"6\": {\"t\": \"r4\", \"v\": " +
           std::to_string(y) + "}, \"12\": {\"t\": \"bool\", \"v\": 0}}}, \"59\": {\"get\": {\"t\": \"obj\", \"v\": \"oneParagraph\"}}, "
           "\"3\": {\"get\": {\"t\": \"i4\", \"v\": " + std::to_string(start) + "}}, \"4\": {\"get\": {\"t\": \"i4\", \"v\": " +
           std::to_string(end) + "}}, \"5\": {\"get\": {\"t\": \"obj\", \"v\": \"font\"}}, \"1100\": {\"get\": {\"t\": \"obj\", \"v\": \"borders\"}}, "
           "\"53\": {\"get\": {\"t\": \"obj\", \"v\": \"" + characters + "\"}}}";
}

// The version is the one thing that varies between models. It becomes the string the application
// returns for member 24, which decides how the link boxes are measured.
std::string LinkModel(const std::string& version)
{
    // The selection holds no values of its own: each "fromSelection" is answered by whatever was
    // selected last, so a pass must select a range before it reads a position. Selecting a field
    // selects its result range. Hyperlinks h1 and h2 have an empty address and a bookmark name, h3
    // an address and no bookmark name. Of the fields, f1 alone can be had by index; f2 and f3 are
    // reached through member 6 of the one before. f2 has another type number, 88 instead of 3, and
    // neither code nor result. The bookmarks know just _Ref1.
    return std::string(R"({"progIds": {"Word.Application": "app"}, "objects": {
      "app": {"24": {"get": {"t": "bstr", "v": ")") + version + R"("}}, "5": {"get": {"t": "obj", "v": "selection"}},
              "3": {"get": {"t": "obj", "v": "doc"}}},
      "selection": {"401": {"fromSelection": 313}, "3": {"fromSelection": 3}, "4": {"fromSelection": 4},
                    "5": {"fromSelection": 5}, "59": {"fromSelection": 59}, "1100": {"fromSelection": 1100}},
      "doc": {"42": {"get": {"t": "obj", "v": "window"}}, "61": {"get": {"t": "obj", "v": "hyperlinks"}},
              "4": {"get": {"t": "obj", "v": "bookmarks"}}, "20": {"get": {"t": "obj", "v": "fields"}}},
      "window": {"14": {"get": {"t": "obj", "v": "view"}}, "11": {"put": true},
                 "112": {"call": {"t": "empty"}, "out": {"0": {"t": "i4", "v": 500}, "1": {"t": "i4", "v": 600},
                                                         "2": {"t": "i4", "v": 40}, "3": {"t": "i4", "v": 16}}}},
      "view": {"10": {"get": {"t": "obj", "v": "zoom"}}}, "zoom": {"0": {"put": true}},
      "oneParagraph": {"2": {"get": {"t": "i4", "v": 1}}},
      "font": {"141": {"get": {"t": "r4", "v": 12}}},
      "borders": {"4": {"get": {"t": "i4", "v": 0}}, "20": {"get": {"t": "i4", "v": 0}},
                  "21": {"get": {"t": "i4", "v": 0}}, "22": {"get": {"t": "i4", "v": 0}}},
      "oneChar": {"2": {"get": {"t": "i4", "v": 1}}},
      "hyperlinks": {"1": {"get": {"t": "i4", "v": 3}},
                     "0": {"items": [{"t": "obj", "v": "h1"}, {"t": "obj", "v": "h2"}, {"t": "obj", "v": "h3"}]}},
      "h1": {"1004": {"get": {"t": "bstr", "v": ""}}, "1003": {"get": {"t": "bstr", "v": "_Top"}},
             "1006": {"get": {"t": "obj", "v": "range1"}}},
      "h2": {"1004": {"get": {"t": "bstr", "v": ""}}, "1003": {"get": {"t": "bstr", "v": "deleted"}},
             "1006": {"get": {"t": "obj", "v": "range2"}}},
      "h3": {"1004": {"get": {"t": "bstr", "v": "http://example.org/?a=1"}}, "1006": {"get": {"t": "obj", "v": "range3"}}},
      "bookmarks": {"4": {"put": true}, "0": {"byName": {"_Ref1": {"t": "obj", "v": "mark"}}}},
      "fields": {"1": {"get": {"t": "i4", "v": 3}}, "0": {"items": [{"t": "obj", "v": "f1"}]}},
      "f1": {"1": {"get": {"t": "i4", "v": 3}}, "4": {"get": {"t": "obj", "v": "result1"}},
             "65535": {"call": {"t": "empty"}, "select": "result1"},
             "0": {"get": {"t": "obj", "v": "code1"}}, "6": {"get": {"t": "obj", "v": "f2"}}},
      "f2": {"1": {"get": {"t": "i4", "v": 88}}, "6": {"get": {"t": "obj", "v": "f3"}}},
      "f3": {"1": {"get": {"t": "i4", "v": 3}}, "4": {"get": {"t": "obj", "v": "result3"}},
             "65535": {"call": {"t": "empty"}, "select": "result3"},
             "0": {"get": {"t": "obj", "v": "code3"}}},
      "code1": {"0": {"get": {"t": "bstr", "v": " REF _Ref1 \\h "}}},
      "code3": {"0": {"get": {"t": "bstr", "v": " REF _Gone \\h "}}},
      )" + RangeObject("range1", 2, 100, 200, 10, 11, "oneChar") + "," +
           RangeObject("range2", 3, 110, 210, 20, 21, "oneChar") + "," +
           RangeObject("range3", 4, 120, 220, 30, 31, "oneChar") + "," +
           RangeObject("mark", 7, 50, 60, 0, 1, "oneChar") + "," +
           RangeObject("result1", 5, 130, 230, 40, 41, "oneChar") + "," +
           RangeObject("result3", 6, 140, 240, 50, 51, "oneChar") + "}}";
}

struct LinkResult {
    // Each holds the printed root element of its pass, without the XML declaration.
    std::string gotoLinks, addressLinks;
};

// Runs both passes over one fake host with the same extractor options, so the selection left by
// the first pass is still there when the second begins. A pass that returns false marks the test
// as failed, but the helper goes on and returns what was printed.
LinkResult RunPasses(const std::string& model, int32_t keepHyperlink = 1, int32_t keepCrossRef = 1, int32_t addOnePage = 0)
{
    auto host = CFakeHost::FromText(model);
    auto provider = CFakeHost::Provider(host);
    docinfo::DispatchDriver app(provider, provider->Create(u"Word.Application"));
    const docinfo::DispatchDriver doc = app.GetObject(3, "ActiveDocument");
    docinfo::CWordInfoExtractor extractor;
    extractor.keepHyperlink = keepHyperlink;
    extractor.keepCrossRef = keepCrossRef;
    LinkResult out;
    for (int pass = 0; pass < 2; ++pass) {
        // A new document for each pass, so that neither root element can hold links of the other.
        xmldom::CXmlDomDocument holder;
        const xmldom::CXMLDOMNode links = holder.CreateWithRoot(pass == 0 ? u"GotoPageLinks" : u"AddressLinks");
        if (pass == 0)
            EXPECT_TRUE(docinfo::GotoPageLinkPass(extractor, app, doc, links, 1, addOnePage));
        else
            EXPECT_TRUE(docinfo::AddressLinkPass(doc, extractor, app, links, 1, addOnePage));
        std::string printed = holder.Print();
        // The search starts at index 1 to step over the "<" of the XML declaration and stops at
        // the "<" of the root element. Without a second "<", substr would throw.
        printed = printed.substr(printed.find('<', 1));
        (pass == 0 ? out.gotoLinks : out.addressLinks) = printed;
    }
    return out;
}

}  // namespace

TEST(LinkPasses, TargetsBoxesAndAddresses)
{
    // Of five candidates three become page links: h3 has an address and belongs to the other pass,
    // and f3 is dropped. Hyperlinks come before fields. For range1 at (100, 200) the box runs from
    // 100 to 130 and from 200 to 212. The third target is the range "mark": page 7 at (50, 60).
    const LinkResult r = RunPasses(LinkModel("16.0"));
    // Boxes from the screen: 40 by 16 pixels at 96 dpi are 30 by 12 points.
    // "_Top" (any case) and a deleted bookmark lead to page 1 at (10, 10);
    // the REF field to _Ref1 finds the bookmark, the one to _Gone is dropped.
    EXPECT_EQ(r.gotoLinks,
              "<GotoPageLinks Num=\"3\">"
              "<GotoPageLink OwnerPage=\"2\" SrcTop=\"200\" SrcBottom=\"212\" SrcLeft=\"100\" SrcRight=\"130\" DispType=\"1\" "
              "DestPage=\"1\" Param1=\"10\" Param2=\"10\" Param3=\"0\" />"
              "<GotoPageLink OwnerPage=\"3\" SrcTop=\"210\" SrcBottom=\"222\" SrcLeft=\"110\" SrcRight=\"140\" DispType=\"1\" "
              "DestPage=\"1\" Param1=\"10\" Param2=\"10\" Param3=\"0\" />"
              "<GotoPageLink OwnerPage=\"5\" SrcTop=\"230\" SrcBottom=\"242\" SrcLeft=\"130\" SrcRight=\"160\" DispType=\"1\" "
              "DestPage=\"7\" Param1=\"50\" Param2=\"60\" Param3=\"0\" />"
              "</GotoPageLinks>")
        << r.gotoLinks;
    // h1 and h2 have no address and leave no trace here. range3 at (120, 220) on page 4 gets the
    // same 30 by 12 box.
    EXPECT_EQ(r.addressLinks,
              "<AddressLinks Num=\"1\"><AddressLink OwnerPage=\"4\" SrcTop=\"220\" SrcBottom=\"232\" SrcLeft=\"120\" "
              "SrcRight=\"150\" Address=\"http://example.org/?a=1\" /></AddressLinks>")
        << r.addressLinks;
}

TEST(LinkPasses, OlderWordMeasuresByCharacters)
{
    // Word 10: a one-character link is 1 point wide plus its borders, as
    // high as its font.
    const LinkResult r = RunPasses(LinkModel("10.0"), 1, 0, 1);
    // The added page counts on both sides: the owner goes from 2 to 3 and the "_Top" target from 1
    // to 2. The right edge is 100 + 1 character + 0 for borders = 101, the bottom 200 + 12 = 212.
    // Had the window's 40 pixels been used, the right edge would be 130.
    EXPECT_NE(r.gotoLinks.find("<GotoPageLink OwnerPage=\"3\" SrcTop=\"200\" SrcBottom=\"212\" SrcLeft=\"100\" SrcRight=\"101\" "
                               "DispType=\"1\" DestPage=\"2\""),
              std::string::npos)
        << r.gotoLinks;
    // range3 is on page 4, plus the one added page.
    EXPECT_NE(r.addressLinks.find("OwnerPage=\"5\""), std::string::npos) << r.addressLinks;
}

TEST(LinkPasses, OptionsOff)
{
    // KeepHyperlink off: no hyperlink is visited, REF fields still are.
    LinkResult r = RunPasses(LinkModel("16.0"), 0, 1);
    // h3 still has its address in the model, so the option empties the address pass as well. The
    // element is written even with nothing in it.
    EXPECT_EQ(r.addressLinks, "<AddressLinks Num=\"0\" />");
    EXPECT_NE(r.gotoLinks.find("Num=\"1\""), std::string::npos) << r.gotoLinks;
    // Page 7 shows that the remaining link is the REF field to _Ref1; the hyperlinks h1 and h2
    // would lead to page 1.
    EXPECT_NE(r.gotoLinks.find("DestPage=\"7\""), std::string::npos) << r.gotoLinks;
    r = RunPasses(LinkModel("16.0"), 0, 0);
    EXPECT_EQ(r.gotoLinks, "<GotoPageLinks Num=\"0\" />");
}
