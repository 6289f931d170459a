// The SXC-coding writer gives, for every sequence of writer calls, what the
// text writer's output of the same calls gives through SxcEncodeMemory: the
// same bytes when the document is accepted, a refusal when it is not; the
// writer that codes beside its caller gives the same, and its verdict.
#include <base/EosStream.h>
#include <base/GeoRect.h>
#include <base/WideString.h>
#include <base/XmlSxcWriter.h>
#include <base/XmlWriter.h>

#include "SxcFixture.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using Script = std::function<void(IXmlWriter&)>;

// The outcome of one run. It starts out as a refusal with no bytes. ThroughText fills only result
// and bytes, so accepted and verdict mean something only in what Direct returns.
struct Coded {
  SxcMemoryResult result = SxcMemoryResult::Failed;
  std::vector<uint8_t> bytes;
  bool accepted = false;  // Accepted() before Finish (direct coding only)
  bool verdict = false;   // the beside writer's verdict
};

// The script through the text writer, then coded from its text.
Coded ThroughText(const SchemaRef& schema, const Script& script) {
  IEosStream* stream = nullptr;
  EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &stream), EOS_OK);
  // Frees the stream on every way out. The writer lives in the inner block, so it is gone before
  // the stream is opened again for reading.
  std::unique_ptr<IEosStream> owned(stream);
  {
    std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
    EXPECT_EQ(writer->StartDocument(nullptr), 0);
    script(*writer);
    writer->EndDocument();
  }
  EXPECT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
  uint8_t* raw = nullptr;
  int64_t size = 0;
  EXPECT_EQ(ReadEosStreamAll(stream, &raw, &size), EOS_OK);
  std::unique_ptr<uint8_t[]> text(raw);
  Coded coded;
  // Whatever the coder prints while it works, for instance on documents it refuses, is captured
  // and dropped.
  testing::internal::CaptureStdout();
  // The last argument is the same 1 << 24 that Direct hands to Finish, so it cannot be the cause
  // of a difference between the two results.
  coded.result = SxcEncodeMemory({{text.get(), static_cast<size_t>(size)}}, schema, coded.bytes, size_t(1) << 24);
  testing::internal::GetCapturedStdout();
  return coded;
}

// Runs the script on the coding writer itself. The order is fixed: start, calls, end, then the
// verdict, Accepted and at last Finish, which delivers the bytes. The results of the single calls
// in the script are not checked, because many scripts are meant to be refused and must still run
// to their end.
Coded Direct(const SchemaRef& schema, const Script& script, bool beside = false, bool compact = false) {
  std::unique_ptr<IXmlSxcWriter> writer(CreateXmlSxcWriter(schema, beside, compact));
  EXPECT_EQ(writer->StartDocument(nullptr), 0);
  Coded coded;
  testing::internal::CaptureStdout();
  script(*writer);
  EXPECT_EQ(writer->EndDocument(), 0);
  if (beside) {
    const std::shared_ptr<const ISxcVerdict> verdict = writer->Verdict();
    EXPECT_NE(verdict, nullptr);
    // A missing verdict counts as a refusal here, after the failed expectation has been noted,
    // instead of ending the test run.
    coded.verdict = verdict && verdict->Wait();
  }
  coded.accepted = writer->Accepted();
  coded.result = writer->Finish(coded.bytes, size_t(1) << 24);
  testing::internal::GetCapturedStdout();
  return coded;
}

// The callback runs before this returns, between the begin and the end of the attribute, so
// lambdas that capture locals by reference are fine here.
void Attribute(IXmlWriter& w, const char16_t* name, const std::function<void()>& value) {
  w.BeginAttribute(name);
  value();
  w.EndAttribute();
}

// Passes the length explicitly, so a zero inside the text reaches the writer along with what
// follows it, and the writer has to decide where the text ends.
void Text(IXmlWriter& w, const std::u16string& text, int32_t mode = 0) {
  w.WriteText(text.data(), static_cast<int32_t>(text.size()), mode);
}

// Digits and sign are ASCII, so widening each char to one unit gives the right UTF-16 text.
std::u16string Number(int value) {
  const std::string digits = std::to_string(value);
  return std::u16string(digits.begin(), digits.end());
}

// The required tail of a "doc": its real and the two fixed elements.
void Tail(IXmlWriter& w) {
  // The schema wants these at the end of the "doc" in this order, so a case that puts other
  // elements between them writes them out itself.
  w.StartElement(u"y");
  w.WriteDouble(2.5);
  w.EndElement(u"y");
  w.StartElement(u"fixed");
  w.EndElement(u"fixed");
  w.StartElement(u"fixed");
  w.EndElement(u"fixed");
}

// Leaves "doc" open, with its start tag still able to take attributes. The caller may add some
// before the first child and has to end the element.
void DocStart(IXmlWriter& w) {
  w.StartElement(u"doc");
  Attribute(w, u"id", [&] { w.WriteLong(3); });
}

// One script and whether its document must be accepted. The flag is checked against each way of
// coding, so two ways that go wrong alike are still noticed.
struct Case {
  const char* name;
  bool accepted;
  Script script;
};

// Both lists are built once, at the first call, and live until the program ends, so the reference
// stays valid. The second list is a copy of the first with the cases for reals added.
const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      {"attributes of every type, escaped characters", true,
       [](IXmlWriter& w) {
         w.StartElement(u"doc");
         Attribute(w, u"id", [&] { w.WriteInt(-12); });
         Attribute(w, u"title", [&] { Text(w, u"a & <b> \"q\" 'x'"); });
         Attribute(w, u"scale", [&] { w.WriteDouble(0.1254); });
         Attribute(w, u"flag", [&] { w.WriteBool(true); });
         w.StartElement(u"head");
         Text(w, u"h < & >");
         w.EndElement(u"head");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"white space in attributes becomes blanks, CR LF one", true,
       [](IXmlWriter& w) {
         DocStart(w);
         Attribute(w, u"title", [&] {
           // The CR that ends this call and the LF that starts the next form one pair, so the
           // writer has to remember the CR between calls. The value comes to "a b c d e f", one
           // blank for each line end or tab.
           Text(w, u"a\tb\nc\r\nd\re\r");
           Text(w, u"\nf");
         });
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"line ends in text fold, also across calls", true,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"p");
         // Together with the next call this folds to "one\ntwo\nthree\nfour\t". The CR at the end
         // of this call must not become a line end of its own once the LF follows.
         Text(w, u"one\r\ntwo\rthree\r");
         Text(w, u"\nfour\t");
         w.StartElement(u"b");
         // Here the CR and the LF after the end tag are parted by a tag, so they are two line ends
         // and not a pair.
         Text(w, u"\r");
         w.EndElement(u"b");
         Text(w, u"\nafter");
         w.EndElement(u"p");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"controls, surrogates and non-characters, plain and escaped", true,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"p");
         // In order: a control character, a proper surrogate pair, a low surrogate alone, two
         // non-characters, a Chinese character, a backslash followed by the letter n, a real line
         // feed and a carriage return. The same string goes through both text modes.
         const std::u16string odd = std::u16string(u"a") + char16_t(1) + u"b" + char16_t(0xD83D) + char16_t(0xDE00) +
                                    u"c" + char16_t(0xDC00) + char16_t(0xFFFE) + char16_t(0xFFFF) + u"\u4E2D\\n\n\r";
         Text(w, odd);
         Text(w, odd, 1);
         // The length of 8 keeps the zero and the four letters after it in the string; without it
         // the literal would stop after "cut".
         Text(w, std::u16string(u"cut\0here", 8));
         w.EndElement(u"p");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"values of the typed writes", true,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"head");
         // All these values land in one element without anything between them, so its content is
         // their texts joined in the order of the calls.
         w.WriteColorARGB(1, 2, 3, 4);
         w.WriteColorRGB(5, 6, 7);
         w.WriteColorRGB(0x11223344u);
         w.WriteRect(CGeoRect(1.5, 2.25, 10.125, 20.0625));
         const float matrix[6] = {1, 0.5f, -0.25f, 2, 100.0001f, -3};
         w.WriteMatrix(matrix);
         w.WritePoint(-0.0004, 7);
         w.WriteString(CWideString(u"str"));
         w.WriteAnsiText("ansi & <text>", -1);
         w.EndElement(u"head");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"the second root, its text with an entity", true,
       [](IXmlWriter& w) {
         w.StartElement(u"alt");
         Text(w, u"text <kept>");
         w.EndElement(u"alt");
       }},
      {"white space around the document element", true,
       [](IXmlWriter& w) {
         // Only white space may stand here; the case with the word "before" in this place is
         // refused.
         Text(w, u" \n\t");
         w.StartElement(u"alt");
         w.EndElement(u"alt");
         Text(w, u"\r\n ");
       }},
      {"a long document: each value table passes the size a compacting writer spills at", true,
       [](IXmlWriter& w) {
         DocStart(w);
         for (int i = 0; i < 3000; ++i) {
           w.StartElement(u"p");
           Text(w, u"paragraph " + Number(i) + u" of a long part, \u4E2D\u6587 & more");
           w.StartElement(u"b");
           w.WriteInt(i);
           w.EndElement(u"b");
           w.EndElement(u"p");
           w.StartElement(u"img");
           Attribute(w, u"src", [&] { Text(w, u"pictures/" + Number(i) + u".png"); });
           w.EndElement(u"img");
         }
         // Written out instead of calling Tail, because the items have to come between "y" and the
         // two "fixed" elements.
         w.StartElement(u"y");
         w.WriteDouble(2.5);
         w.EndElement(u"y");
         for (int i = 0; i < 5000; ++i) {
           w.StartElement(u"item");
           // The values run from 0 to 34993 in steps of 7.
           Attribute(w, u"n", [&] { w.WriteInt(i * 7); });
           w.EndElement(u"item");
         }
         w.StartElement(u"fixed");
         w.EndElement(u"fixed");
         w.StartElement(u"fixed");
         w.EndElement(u"fixed");
         w.EndElement(u"doc");
       }},
      {"a required attribute missing", false,
       [](IXmlWriter& w) {
         // DocStart is not used, because it would write the required "id".
         w.StartElement(u"doc");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"an element the schema does not have", false,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"unknown");
         w.EndElement(u"unknown");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"an end tag that closes another element", false,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"head");
         // "head" is still open, so this end tag does not match it, and the document is refused
         // without its tail being written.
         w.EndElement(u"doc");
       }},
      {"a duplicate attribute", false,
       [](IXmlWriter& w) {
         DocStart(w);
         // DocStart has already written "id" with 3. A different value does not help: the name
         // alone makes it a duplicate.
         Attribute(w, u"id", [&] { w.WriteLong(4); });
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"the document element left open", false, [](IXmlWriter& w) { DocStart(w); }},
      {"text ahead of the document element", false,
       [](IXmlWriter& w) {
         Text(w, u"before");
         w.StartElement(u"alt");
         w.EndElement(u"alt");
       }},
      {"what follows the document element is not looked at", true,
       [](IXmlWriter& w) {
         w.StartElement(u"alt");
         w.EndElement(u"alt");
         // From here on come text, a second root, a repeated attribute and an end tag that does
         // not match. Inside the document each of the faulty ones would refuse it; after the end
         // of the document element they must change nothing.
         Text(w, u"after");
         w.StartElement(u"alt");
         w.BeginAttribute(u"a");
         w.EndAttribute();
         w.BeginAttribute(u"a");
         w.EndAttribute();
         w.EndElement(u"other");
       }},
      {"a control character of ANSI text", false,
       [](IXmlWriter& w) {
         w.StartElement(u"alt");
         // The escape ends at the z, which is no hexadecimal digit, so the literal has the three
         // characters that the length says. The same control character is accepted when it comes
         // through WriteText.
         w.WriteAnsiText("a\x01z", 3);
         w.EndElement(u"alt");
       }},
      {"an element inside an attribute value", false,
       [](IXmlWriter& w) {
         w.StartElement(u"doc");
         // The start of "head" arrives while the value of "id" is still open, and the calls that
         // follow end both in the proper order. The nesting alone has to refuse the document.
         w.BeginAttribute(u"id");
         w.StartElement(u"head");
         w.EndElement(u"head");
         w.EndAttribute();
         w.EndElement(u"doc");
       }},
      {"nothing written", false, [](IXmlWriter&) {}},
      {"an element name longer than 64 characters", false,
       [](IXmlWriter& w) {
         DocStart(w);
         const std::u16string name(70, u'p');
         w.StartElement(name.c_str());
         w.EndElement(name.c_str());
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"a name of other than ASCII characters", false,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"p\u00e9");
         w.EndElement(u"p\u00e9");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"one text larger than the blocks calls are handed over in", true,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"p");
         Text(w, std::u16string(50000, u'z'));
         w.EndElement(u"p");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"a refusal after many blocks of calls", false,
       [](IXmlWriter& w) {
         DocStart(w);
         for (int i = 0; i < 2000; ++i) {
           w.StartElement(u"p");
           Text(w, u"some text");
           w.EndElement(u"p");
         }
         // The refusal comes only after 2000 good paragraphs. When the coding runs beside the
         // caller, the calls after it may already be on their way, and the verdict must still be a
         // refusal.
         w.StartElement(u"unknown");
         w.EndElement(u"unknown");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"many paragraphs, short and long", true,
       [](IXmlWriter& w) {
         DocStart(w);
         for (int i = 0; i < 300; ++i) {
           w.StartElement(u"p");
           // Every seventh paragraph, from the first on, has 400 letters and the others have 3,
           // which makes 43 long ones among the 300.
           Text(w, std::u16string(static_cast<size_t>(i % 7 == 0 ? 400 : 3), u'a'));
           w.StartElement(u"b");
           w.EndElement(u"b");
           w.EndElement(u"p");
         }
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"typed values alone, beside text and in tables of other types, in attributes", true,
       [](IXmlWriter& w) {
         w.StartElement(u"doc");
         // A real goes into the attribute that the other cases fill with integers, so its value
         // cannot simply be taken over as it comes.
         Attribute(w, u"id", [&] { w.WriteDouble(2.75); });
         Attribute(w, u"title", [&] {
           // Number, text and number make up one value. The first number cannot be coded on its
           // own, because more of the same value follows.
           w.WriteLong(5);
           Text(w, u" x");
           w.WriteDouble(-0.0);
         });
         Attribute(w, u"scale", [&] {
           // The empty text adds nothing, so the value is still only the number, though it is not
           // the first call inside the attribute.
           Text(w, u"");
           w.WriteLong(-7);
         });
         Attribute(w, u"flag", [&] { w.WriteLong(1); });
         w.StartElement(u"head");
         w.WriteBool(false);
         w.WriteInt(3);
         w.EndElement(u"head");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"typed content: a real into an integer element, an integer into a real one, text after a value", true,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"p");
         // The typed values stand in mixed content: one ahead of the child, and one after it that
         // is continued by text and so belongs to one segment with it.
         w.WriteInt(4);
         w.StartElement(u"b");
         w.WriteDouble(0.5);
         w.EndElement(u"b");
         w.WriteBool(true);
         Text(w, u" tail");
         w.EndElement(u"p");
         w.StartElement(u"x");
         w.WriteDouble(-3.5);
         w.EndElement(u"x");
         w.StartElement(u"y");
         w.WriteInt(-9);
         w.EndElement(u"y");
         w.StartElement(u"fixed");
         w.EndElement(u"fixed");
         w.StartElement(u"fixed");
         w.EndElement(u"fixed");
         w.EndElement(u"doc");
       }},
      {"a typed value ahead of the document element", false,
       [](IXmlWriter& w) {
         // Ahead of the document element a number counts as text that is not white space, so it is
         // refused just like the word "before".
         w.WriteInt(1);
         w.StartElement(u"alt");
         w.EndElement(u"alt");
       }},
      {"a typed value after the document element", true,
       [](IXmlWriter& w) {
         w.StartElement(u"alt");
         w.WriteDouble(1.5);
         w.EndElement(u"alt");
         w.WriteDouble(2.5);
       }},
      {"a typed value where the check has refused the document", false,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"unknown");
         // The parent has already been refused when this value comes, so it has no place to be
         // coded to. The refusal has to stand through this call and the valid calls after it.
         w.WriteLong(3);
         w.EndElement(u"unknown");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"a typed value in an attribute written outside a start tag", true,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"head");
         Text(w, u"h");
         // The text has already closed the start tag, so this can no longer be an attribute of
         // "head". The case asks that the coding writer treat such calls exactly as the text
         // writer's output is read.
         Attribute(w, u"n", [&] { w.WriteLong(12); });
         w.EndElement(u"head");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"names from buffers of their own, one buffer holding one name after another", true,
       [](IXmlWriter& w) {
         char16_t buffer[8] = {};
         // Every name is copied with its terminator to the same address. A writer that remembers
         // names by their address has to compare the units too, or it would take each new name for
         // the one before.
         auto name = [&](const char16_t* text) {
           std::char_traits<char16_t>::copy(buffer, text, std::char_traits<char16_t>::length(text) + 1);
           return buffer;
         };
         w.StartElement(name(u"doc"));
         Attribute(w, name(u"id"), [&] { w.WriteLong(1); });
         Attribute(w, name(u"title"), [&] { Text(w, u"t"); });
         for (int i = 0; i < 3; ++i) {
           w.StartElement(name(u"p"));
           Text(w, u"x");
           w.StartElement(name(u"b"));
           w.EndElement(name(u"b"));
           // The start tag's name came from the shared buffer and this one comes from a temporary,
           // so equal names at different addresses must match as well.
           w.EndElement(std::u16string(u"p").c_str());
           w.StartElement(name(u"img"));
           Attribute(w, name(u"src"), [&] { Text(w, u"s"); });
           w.EndElement(u"img");
         }
         Tail(w);
         w.EndElement(name(u"doc"));
       }},
      {"names in one buffer that extend or cut short the name met before at its address", true,
       [](IXmlWriter& w) {
         char16_t buffer[16] = {};
         auto name = [&](const char16_t* text) {
           std::char_traits<char16_t>::copy(buffer, text, std::char_traits<char16_t>::length(text) + 1);
           return buffer;
         };
         w.StartElement(name(u"doc"));
         Attribute(w, name(u"title"), [&] { Text(w, u"t"); });
         // Neither "titles" nor "titl" nor, further down, "scalf" and "i" is known to the schema,
         // so they are passed over. Taken for the name met before at this address, each would be a
         // duplicate attribute and refuse the document, which is why acceptance proves the
         // comparison right.
         Attribute(w, name(u"titles"), [&] { Text(w, u"u"); });
         Attribute(w, name(u"titl"), [&] { Text(w, u"v"); });
         Attribute(w, name(u"scale"), [&] { w.WriteDouble(1.5); });
         Attribute(w, name(u"scalf"), [&] { w.WriteDouble(2.5); });
         Attribute(w, name(u"id"), [&] { w.WriteLong(4); });
         Attribute(w, name(u"i"), [&] { w.WriteLong(5); });
         Tail(w);
         w.EndElement(name(u"doc"));
       }},
      {"an end tag in the open element's buffer, changed to a longer or shorter name", false,
       [](IXmlWriter& w) {
         char16_t buffer[16] = {};
         // The counts include the terminator: 5 units for "head", 6 for "heads", 4 for "hea".
         std::char_traits<char16_t>::copy(buffer, u"head", 5);
         DocStart(w);
         w.StartElement(buffer);
         Text(w, u"h");
         // The buffer changes while "head" is open. A writer that compared only the address, or
         // only the units of the shorter name, would let this end tag close it.
         std::char_traits<char16_t>::copy(buffer, u"heads", 6);
         w.EndElement(buffer);
         std::char_traits<char16_t>::copy(buffer, u"hea", 4);
         w.EndElement(buffer);
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"an attribute the schema does not have is passed over", true,
       [](IXmlWriter& w) {
         DocStart(w);
         Attribute(w, u"zz", [&] { w.WriteLong(2); });
         // A name outside ASCII is passed over like any other unknown attribute, whereas such a
         // name on an element refuses the document.
         Attribute(w, u"\u00e9", [&] { Text(w, u"v"); });
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"an attribute the schema does not have, twice", false,
       [](IXmlWriter& w) {
         DocStart(w);
         Attribute(w, u"zz", [&] { w.WriteLong(2); });
         // The temporary string puts the second "zz" at another address, so the duplicate has to
         // be found by its units, and also for a name that the schema does not know.
         Attribute(w, std::u16string(u"zz").c_str(), [&] { w.WriteLong(3); });
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"an element named as an attribute", false,
       [](IXmlWriter& w) {
         DocStart(w);
         // The schema knows this name, but as an attribute of "img". Finding a name is not enough;
         // it must be an element's.
         w.StartElement(u"src");
         w.EndElement(u"src");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"an end tag that the schema does not have", false,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"head");
         Text(w, u"h");
         // Begins with the name of the open element, so a comparison that stopped after "head"
         // would accept it.
         w.EndElement(u"heading");
         Tail(w);
         w.EndElement(u"doc");
       }},
      {"an element the schema does not have, ended", false,
       [](IXmlWriter& w) {
         DocStart(w);
         w.StartElement(u"zz");
         // The end tag matches its start tag, from another address, so the unknown element is the
         // only ground for the refusal.
         w.EndElement(std::u16string(u"zz").c_str());
         Tail(w);
         w.EndElement(u"doc");
       }},
  };
  // Reals at their limits, in a real attribute and a real element.
  static const std::vector<Case> all = [] {
    std::vector<Case> joined = cases;
    const double kInf = std::numeric_limits<double>::infinity();
    // Both zeros, small values around the third decimal, the smallest and the most negative finite
    // double, two values on either side of 2^53 / 1000 = 9007199254740.992, and the infinities and
    // NaN. All are expected to be accepted.
    for (double value : {0.0, -0.0, -0.0004, 0.0005, 0.0015, 5e-324, 9007199254740.991, 9007199254740.993,
                         999999999999999.9, 1e15, 1e300, -1.7976931348623157e308, kInf, -kInf,
                         std::numeric_limits<double>::quiet_NaN()})
      joined.push_back({"a real at a limit", true, [value](IXmlWriter& w) {
                          // The value is captured by copy, because the script runs long after the
                          // loop variable is gone.
                          DocStart(w);
                          Attribute(w, u"scale", [&] { w.WriteDouble(value); });
                          w.StartElement(u"y");
                          w.WriteDouble(value);
                          w.EndElement(u"y");
                          w.StartElement(u"fixed");
                          w.EndElement(u"fixed");
                          w.StartElement(u"fixed");
                          w.EndElement(u"fixed");
                          w.EndElement(u"doc");
                        }});
    return joined;
  }();
  return all;
}

class XmlSxcWriterTest : public SxcTest {};

// The bytes are compared for refused documents too, so a refusal has to leave the same output both
// ways. Each result is also held against the table, since two equal but wrong answers would
// otherwise pass.
TEST_F(XmlSxcWriterTest, CodesWhatTheTextWriterOutputCodesTo) {
  const SchemaRef schema = Load(BookSchema());
  ASSERT_NE(schema.schema, nullptr);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Coded text = ThroughText(schema, c.script);
    const Coded direct = Direct(schema, c.script);
    EXPECT_EQ(text.result == SxcMemoryResult::Done, c.accepted);
    EXPECT_EQ(direct.result == SxcMemoryResult::Done, c.accepted);
    EXPECT_EQ(direct.accepted, c.accepted);
    EXPECT_EQ(direct.bytes, text.bytes);
  }
}

TEST_F(XmlSxcWriterTest, CodingBesideGivesTheSameBytesAndVerdict) {
  const SchemaRef schema = Load(BookSchema());
  ASSERT_NE(schema.schema, nullptr);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Coded text = ThroughText(schema, c.script);
    const Coded beside = Direct(schema, c.script, true);
    // The verdict is waited for before Accepted and Finish are called, and all three have to agree
    // with the table.
    EXPECT_EQ(beside.verdict, c.accepted);
    EXPECT_EQ(beside.accepted, c.accepted);
    EXPECT_EQ(beside.result == SxcMemoryResult::Done, c.accepted);
    EXPECT_EQ(beside.bytes, text.bytes);
  }
}

// Records compacted as they close (runs of siblings joined), in place and
// beside: the same bytes and answers.
TEST_F(XmlSxcWriterTest, CompactingGivesTheSameBytes) {
  const SchemaRef schema = Load(BookSchema());
  ASSERT_NE(schema.schema, nullptr);
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    const Coded text = ThroughText(schema, c.script);
    for (const bool beside : {false, true}) {
      const Coded compact = Direct(schema, c.script, beside, true);
      EXPECT_EQ(compact.accepted, c.accepted) << beside;
      EXPECT_EQ(compact.result == SxcMemoryResult::Done, c.accepted) << beside;
      EXPECT_EQ(compact.bytes, text.bytes) << beside;
    }
  }
}

// Goes through the life of a single writer: calls outside a document give 1, refused options do
// not spoil a later start, and one writer serves several documents in turn.
TEST_F(XmlSxcWriterTest, CodingBesideKeepsTheWritersRules) {
  const SchemaRef schema = Load(BookSchema());
  std::unique_ptr<IXmlSxcWriter> writer(CreateXmlSxcWriter(schema, true));
  EXPECT_EQ(writer->StartElement(u"alt"), 1) << "not started";
  EXPECT_EQ(writer->EndDocument(), 1);
  XmlWriterOptions options;
  options.rawText = true;
  EXPECT_EQ(writer->StartDocument(&options), 1);
  // A writer serves one document after another; the verdict is the latest one's.
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_EQ(writer->StartDocument(nullptr), 0);
    // These refused calls must leave the document as it was: rounds 0 and 2 still end accepted
    // after them.
    EXPECT_EQ(writer->StartElement(u""), 1);
    EXPECT_EQ(writer->WriteRaw("<alt/>", -1), 1);
    EXPECT_EQ(writer->WriteStream(nullptr), 5);
    writer->StartElement(u"alt");
    // Only the middle round ends with a wrong tag. The round after it shows that a refusal does
    // not carry over into the next document.
    if (round == 1)
      writer->EndElement(u"other");
    else
      writer->EndElement(u"alt");
    EXPECT_EQ(writer->EndDocument(), 0);
    EXPECT_EQ(writer->StartElement(u"alt"), 1) << "ended";
    ASSERT_NE(writer->Verdict(), nullptr);
    EXPECT_EQ(writer->Verdict()->Wait(), round != 1);
    EXPECT_EQ(writer->Accepted(), round != 1);
  }
  // A verdict outlives its writer; a writer freed in mid-document ends its thread's work.
  ASSERT_EQ(writer->StartDocument(nullptr), 0);
  writer->StartElement(u"alt");
  // 5000 runs of 28 characters make 140,000, so there is still much to code when the writer is
  // freed below.
  for (int i = 0; i < 5000; ++i)
    Text(*writer, u"filler text for a few blocks");
  writer->EndElement(u"alt");
  writer->EndDocument();
  const std::shared_ptr<const ISxcVerdict> verdict = writer->Verdict();
  // The verdict is shared, so the copy held here stays valid. Waiting on it after the writer is
  // gone must return with the right answer and not hang.
  writer.reset();
  EXPECT_TRUE(verdict->Wait());
  std::unique_ptr<IXmlSxcWriter> abandoned(CreateXmlSxcWriter(schema, true));
  ASSERT_EQ(abandoned->StartDocument(nullptr), 0);
  DocStart(*abandoned);
  // The document is neither complete nor ended. Freeing the writer has to return all the same.
  abandoned.reset();
}

TEST_F(XmlSxcWriterTest, RefusesWhatItCannotCode) {
  const SchemaRef schema = Load(BookSchema());
  std::unique_ptr<IXmlSxcWriter> writer(CreateXmlSxcWriter(schema));
  XmlWriterOptions options;
  options.sortAttributes = true;
  EXPECT_EQ(writer->StartDocument(&options), 1);
  // Resets the options, so that the next start is refused for raw text alone and not for the
  // sorting.
  options = XmlWriterOptions();
  options.rawText = true;
  EXPECT_EQ(writer->StartDocument(&options), 1);
  EXPECT_EQ(writer->StartElement(u"alt"), 1) << "not started";
  ASSERT_EQ(writer->StartDocument(nullptr), 0);
  EXPECT_EQ(writer->WriteRaw("<alt/>", -1), 1);
  EXPECT_EQ(writer->WriteStream(nullptr), 5);
  // A writer can be created without a loaded schema, but no document starts on it, and Finish
  // reports a failure instead of giving bytes.
  std::unique_ptr<IXmlSxcWriter> unloaded(CreateXmlSxcWriter(SchemaRef()));
  EXPECT_EQ(unloaded->StartDocument(nullptr), 1);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(unloaded->Finish(bytes, 1000), SxcMemoryResult::Failed);
}

TEST_F(XmlSxcWriterTest, DecimalsOptionShapesReals) {
  const SchemaRef schema = Load(BookSchema());
  const Script script = [](IXmlWriter& w) {
    DocStart(w);
    Attribute(w, u"scale", [&] { w.WriteDouble(1.23456789); });
    Tail(w);
    w.EndElement(u"doc");
  };
  XmlWriterOptions options;
  // Only a difference from the bytes without options is asked for here; the next test checks the
  // bytes themselves against the text writer's.
  options.decimals = 1;
  std::unique_ptr<IXmlSxcWriter> one(CreateXmlSxcWriter(schema));
  ASSERT_EQ(one->StartDocument(&options), 0);
  script(*one);
  one->EndDocument();
  std::vector<uint8_t> shortBytes;
  ASSERT_EQ(one->Finish(shortBytes, 1 << 20), SxcMemoryResult::Done);
  const Coded standard = Direct(schema, script);
  ASSERT_EQ(standard.result, SxcMemoryResult::Done);
  EXPECT_NE(shortBytes, standard.bytes);
}

// Typed values coded straight follow the decimals option as their text does.
TEST_F(XmlSxcWriterTest, TypedValuesCodeAsTheirTextsUnderEveryDecimalsOption) {
  const SchemaRef schema = Load(BookSchema());
  ASSERT_NE(schema.schema, nullptr);
  // The text writer and the coding writer get the same options object, and both must accept every
  // number in the list, with 0, 11 and -1 among them. How a number shapes the text is left to the
  // text writer, whose coded output is the measure.
  for (const int32_t decimals : {0, 1, 2, 3, 4, 10, 11, -1}) {
    SCOPED_TRACE(decimals);
    XmlWriterOptions options;
    options.decimals = decimals;
    const Script script = [](IXmlWriter& w) {
      DocStart(w);
      Attribute(w, u"scale", [&] { w.WriteDouble(1.23456789); });
      w.StartElement(u"x");
      w.WriteDouble(-7.55);
      w.EndElement(u"x");
      w.StartElement(u"y");
      w.WriteDouble(2.0625);
      w.EndElement(u"y");
      w.StartElement(u"fixed");
      w.EndElement(u"fixed");
      w.StartElement(u"fixed");
      w.EndElement(u"fixed");
      w.EndElement(u"doc");
    };
    IEosStream* stream = nullptr;
    ASSERT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &stream), EOS_OK);
    std::unique_ptr<IEosStream> owned(stream);
    {
      std::unique_ptr<IXmlWriter> writer(CreateXmlTextWriter(stream));
      ASSERT_EQ(writer->StartDocument(&options), 0);
      script(*writer);
      writer->EndDocument();
    }
    ASSERT_EQ(stream->Open(EOS_MODE_READ), EOS_OK);
    uint8_t* raw = nullptr;
    int64_t size = 0;
    ASSERT_EQ(ReadEosStreamAll(stream, &raw, &size), EOS_OK);
    // The array from the read belongs to the caller; the pointer frees it also when an assertion
    // leaves the test early.
    std::unique_ptr<uint8_t[]> text(raw);
    std::vector<uint8_t> expected;
    ASSERT_EQ(SxcEncodeMemory({{text.get(), static_cast<size_t>(size)}}, schema, expected, size_t(1) << 20),
              SxcMemoryResult::Done);
    for (const bool beside : {false, true}) {
      std::unique_ptr<IXmlSxcWriter> writer(CreateXmlSxcWriter(schema, beside));
      ASSERT_EQ(writer->StartDocument(&options), 0);
      script(*writer);
      writer->EndDocument();
      std::vector<uint8_t> bytes;
      ASSERT_EQ(writer->Finish(bytes, size_t(1) << 20), SxcMemoryResult::Done) << beside;
      EXPECT_EQ(bytes, expected) << beside;
    }
  }
}

}  // namespace

// Choices whose alternative is an element met once, beside those that keep
// a walk of their own: after an optional child (h, so that no choice is
// entered with the document), an alternative that repeats (r), one inside a
// group (u) and those after the group (t), a required choice (v, w), a plain
// child after them (x), and a choice of 200 alternatives, whose coded numbers take
// one byte up to 127 and two from 128. Every way of coding gives the same
// bytes, and the independent reader finds the body the format asks for.
namespace {

BsgBuilder ChoiceSchema() {
  using B = BsgBuilder;
  // The two numbers given to an element or group are its least and greatest count, with -1 for no
  // upper bound. The order in which children are added to "doc" is the order the document must
  // keep: h, the repeated choice, the required choice, x, the wide choice.
  B b;
  int doc = b.Element("doc", B::kNone);
  b.Child(doc, b.Element("h", B::kNone, 0, 1));
  int any = b.Group(B::kChoice, 0, -1);
  int a = b.Element("a", B::kNone);
  b.Attr(a, b.Attribute("k", B::kInt, false));
  int group = b.Group(B::kSequence, 0, 1);
  // The order of these additions sets the alternatives' coded numbers, from 1 on: a is 1, r is 2,
  // the group is 3 and t, added below, is 4. Changing the order changes the expected bodies.
  b.Child(doc, any).Child(any, a).Child(any, b.Element("r", B::kNone, 0, -1)).Child(any, group);
  b.Child(group, b.Element("u", B::kNone)).Child(any, b.Element("t", B::kText));
  int required = b.Group(B::kChoice, 1, 1);
  b.Child(doc, required).Child(required, b.Element("v", B::kNone)).Child(required, b.Element("w", B::kNone));
  b.Child(doc, b.Element("x", B::kNone, 0, 1));
  int wide = b.Group(B::kChoice, 0, 1);
  b.Child(doc, wide);
  // The number is one more than the name says: e126 is 127 and codes as 7f, e127 is 128 and codes
  // as 8080, e199 is 200 and codes as 80c8.
  for (int i = 0; i < 200; ++i)
    b.Child(wide, b.Element("e" + std::to_string(i), B::kNone));
  b.Root(doc);
  return b;
}

// The body in hexadecimal as the independent reader inflates it.
std::string BodyHex(const std::filesystem::path& file, const std::filesystem::path& schema) {
  std::string out;
  const std::string command =
      std::string("python3 '") + DRAVO_TEST_DATA + "/sxc_layout.py' '" + file.string() + "' '" + schema.string() + "'";
  EXPECT_EQ(RunCommand(command, &out), 0) << command;
  // The marker is 9 characters long, so the digits begin at at + 9 and run to the next quote.
  // Without the marker the result is empty, which cannot match an accepted case, as those all have
  // a body.
  const size_t at = out.find("\"body\": \"");
  return at == std::string::npos ? std::string() : out.substr(at + 9, out.find('"', at + 9) - at - 9);
}

}  // namespace

TEST_F(XmlSxcWriterTest, ChoicesOfOneElementCodeTheirAlternativeBeforeIt) {
  if (!HaveTool("python3"))
    GTEST_SKIP() << "python3 not installed";
  const SchemaRef schema = Load(ChoiceSchema(), "choices.bsg");
  ASSERT_NE(schema.schema, nullptr);
  // The expected body for 40 times "a": 40 for the presence bits, 28 as the hexadecimal count,
  // then 01 00 for each "a" (its number, no attribute) and a last 01 for "v".
  std::string manyA = "4028";
  std::string manyNames;
  for (int i = 0; i < 40; ++i) {
    manyA += "0100";
    manyNames += "a ";
  }
  manyA += "01";
  struct ChoiceCase {
    const char* name;
    std::string elements;  // names in order; "a*" is an "a" with its attribute
    std::string body;      // empty: refused
  };
  // The document's presence bits (h, the repeated choice, x, the wide choice),
  // the repeated choice's count, then each choice's coded number and its
  // alternative's bits.
  const ChoiceCase cases[] = {
      {"one of each choice", "a v", "4001010001"},
      {"a child before the choices", "h a v", "c001010001"},
      {"an alternative repeated as its choice repeats", "a* a w", "40020180010002"},
      {"an alternative that repeats in one choice", "r r v", "4001020201"},
      {"an alternative inside a group", "u v", "40010301"},
      {"an alternative after the group", "t v", "40010401"},
      {"alternatives folded and walked in one run", "a r v", "40020100020101"},
      {"a group's alternative, then a folded one", "u a v", "400203010001"},
      {"a child after the choices", "v x", "2001"},
      {"the widest one-byte number", "v e126", "10017f"},
      {"the narrowest two-byte number", "v e127", "10018080"},
      {"the last alternative", "v e199", "100180c8"},
      {"a long run of one alternative", manyNames + "v", manyA},
      {"a required choice missing", "x", ""},
      {"a required choice missing before a wide one", "e5", ""},
      {"an alternative out of the order", "v a", ""},
      {"a choice met once met twice", "a v v", ""},
      {"two alternatives of one walked choice", "r t v", ""},
  };
  // Traced for "a* a w", body 40 02 01 80 01 00 02: the presence byte has only the repeated
  // choice's bit, the count is 2, then 01 80 is an "a" with its attribute and 01 00 one without,
  // and 02 picks "w". The presence bits are 80 for h, 40 for the repeated choice, 20 for x and 10
  // for the wide choice. The attribute's value 5 does not show in the body.
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::u16string> names;
    for (size_t at = 0; at < c.elements.size();) {
      // After the last name find gives npos, which the minimum turns into the end of the string;
      // the next position then lies past the end and stops the loop. Names must be parted by
      // exactly one blank, since an empty name has no last character to look at below.
      const size_t end = std::min(c.elements.find(' ', at), c.elements.size());
      names.emplace_back(c.elements.begin() + static_cast<std::ptrdiff_t>(at),
                         c.elements.begin() + static_cast<std::ptrdiff_t>(end));
      at = end + 1;
    }
    const Script script = [&names](IXmlWriter& w) {
      w.StartElement(u"doc");
      for (const std::u16string& name : names) {
        const bool attribute = name.back() == u'*';
        const std::u16string element = attribute ? name.substr(0, name.size() - 1) : name;
        w.StartElement(element.c_str());
        if (attribute)
          Attribute(w, u"k", [&] { w.WriteLong(5); });
        if (element == u"t")
          Text(w, u"hi");
        w.EndElement(element.c_str());
      }
      w.EndElement(u"doc");
    };
    const bool accepted = !c.body.empty();
    const Coded text = ThroughText(schema, script);
    // Checked first and with an assertion, because the text road's result is the measure for the
    // four other runs.
    ASSERT_EQ(text.result == SxcMemoryResult::Done, accepted);
    for (const bool beside : {false, true})
      for (const bool compact : {false, true}) {
        const Coded direct = Direct(schema, script, beside, compact);
        EXPECT_EQ(direct.result == SxcMemoryResult::Done, accepted) << beside << compact;
        EXPECT_EQ(direct.bytes, text.bytes) << beside << compact;
      }
    if (!accepted)
      continue;
    // The four other runs gave the same bytes, so one file read by the independent reader speaks
    // for all of them. The schema file is the one that Load wrote under the name given above.
    const std::filesystem::path file = folder / "choices.sxc";
    WriteFile(file, std::string(text.bytes.begin(), text.bytes.end()));
    EXPECT_EQ(BodyHex(file, folder / "choices.bsg"), c.body);
  }
}

// A name met again at the address of one met before is the same name only
// when every unit and its terminator are: names of one to thirteen units
// (every length of the last step of four), in one buffer that holds one name
// after the other, the second one unit longer, one shorter, or changed at
// one unit, as a start tag and as an end tag of the open element.
TEST_F(XmlSxcWriterTest, NamesMetAgainAtTheirAddressAreTheirUnitsToTheTerminator) {
  const std::u16string letters = u"abcdefghijklmn";
  BsgBuilder b;
  int root = b.Element("r", BsgBuilder::kNone);
  int slot = b.Element("s", BsgBuilder::kNone, 0, -1);
  // Each "s" holds exactly one element, named by the first 1 to 13 letters. So a name made one
  // unit longer or shorter is still an element of the schema, while one with a "Z" in it is not.
  int one = b.Group(BsgBuilder::kChoice);
  for (size_t n = 1; n < letters.size(); ++n)
    b.Child(one, b.Element(std::string("abcdefghijklmn").substr(0, n), BsgBuilder::kText));
  b.Child(slot, one).Child(root, slot).Root(root);
  const SchemaRef schema = Load(b);
  ASSERT_NE(schema.schema, nullptr);
  struct Variant {
    std::string what;
    std::u16string second;
    bool accepted;
  };
  for (size_t n = 1; n < letters.size(); ++n) {
    const std::u16string first = letters.substr(0, n);
    std::vector<Variant> variants = {{"the same", first, true}};
    // The longest element name has 13 letters, so length 13 has no longer variant, and length 1
    // has no shorter one because an empty name is refused.
    if (n + 1 < letters.size())
      variants.push_back({"one longer", letters.substr(0, n + 1), true});
    if (n > 1)
      variants.push_back({"one shorter", letters.substr(0, n - 1), true});
    // For length 3 this gives "Zbc", "aZc" and "abZ", so a comparison that skips any single unit
    // is caught.
    for (size_t k = 0; k < n; ++k) {
      std::u16string changed = first;
      changed[k] = u'Z';
      variants.push_back({"changed at " + std::to_string(k), changed, false});
    }
    for (const Variant& v : variants) {
      SCOPED_TRACE("length " + std::to_string(n) + ", " + v.what);
      for (bool asEndTag : {false, true}) {
        SCOPED_TRACE(asEndTag ? "end tag" : "start tag");
        const Script script = [&](IXmlWriter& w) {
          char16_t buffer[16] = {};
          auto name = [&](const std::u16string& text) {
            // Copies the terminator as well; 13 letters and the terminator fit into the 16 units.
            // The returned address is the same each time, which is the point of the test.
            std::char_traits<char16_t>::copy(buffer, text.c_str(), text.size() + 1);
            return buffer;
          };
          w.StartElement(u"r");
          w.StartElement(u"s");
          w.StartElement(name(first));
          Text(w, u"x");
          if (asEndTag) {
            w.EndElement(name(v.second));
          } else {
            w.EndElement(name(first));
            // An "s" takes only one element, so the second name needs a new one.
            w.EndElement(u"s");
            w.StartElement(u"s");
            w.StartElement(name(v.second));
            Text(w, u"y");
            w.EndElement(name(v.second));
          }
          w.EndElement(u"s");
          w.EndElement(u"r");
        };
        const Coded text = ThroughText(schema, script);
        const Coded direct = Direct(schema, script);
        // As an end tag only the unchanged name closes the element. The longer and shorter names
        // are good start tags but wrong end tags.
        const bool accepted = asEndTag ? v.second == first : v.accepted;
        EXPECT_EQ(text.result == SxcMemoryResult::Done, accepted);
        EXPECT_EQ(direct.result == SxcMemoryResult::Done, accepted);
        EXPECT_EQ(direct.bytes, text.bytes);
      }
    }
  }
}

// An element's text handed over with its end tag gives the bytes of the
// text writer's output: simple elements of every value type, text in runs,
// across the value tables' chunks, with line ends, typed values before and
// after it, a mixed element's last segment, text after a child of an
// element that holds none (passed over), and a number element of no value;
// in place, compacting and beside the caller.
TEST_F(XmlSxcWriterTest, TextEndedWithItsElementCodesAsTheTextWritersOutput) {
  BsgBuilder b;
  int root = b.Element("r", BsgBuilder::kNone);
  int text = b.Element("t", BsgBuilder::kText, 0, -1);
  int integer = b.Element("n", BsgBuilder::kInt, 0, -1);
  int real = b.Element("f", BsgBuilder::kReal, 0, -1);
  int flag = b.Element("b", BsgBuilder::kBool, 0, -1);
  // The last argument makes the element mixed: text may stand between its children. The "c" below
  // also has a child "i", but holds no text of its own.
  int mixed = b.Element("m", BsgBuilder::kText, 0, -1, true);
  int holder = b.Element("c", BsgBuilder::kNone, 0, -1);
  b.Child(mixed, b.Element("i", BsgBuilder::kText, 0, -1)).Child(holder, b.Element("i", BsgBuilder::kText, 0, -1));
  b.Child(root, text).Child(root, integer).Child(root, real).Child(root, flag).Child(root, mixed).Child(root, holder);
  b.Root(root);
  const SchemaRef schema = Load(b);
  ASSERT_NE(schema.schema, nullptr);
  // Wraps the content into the named element under the root. The content is kept by copy, but the
  // name only as a pointer, so it has to be a literal or something else that outlives the script.
  auto element = [](const char16_t* name, const std::function<void(IXmlWriter&)>& content) {
    return [name, content](IXmlWriter& w) {
      w.StartElement(u"r");
      w.StartElement(name);
      content(w);
      w.EndElement(name);
      w.EndElement(u"r");
    };
  };
  const std::u16string longText(3000, u'q');
  const struct {
    const char* what;
    bool accepted;
    Script script;
  } cases[] = {
      {"text", true, element(u"t", [](IXmlWriter& w) { Text(w, u"abc"); })},
      {"text in runs", true, element(u"t", [](IXmlWriter& w) { Text(w, u"ab"); Text(w, u"c\u00e9"); })},
      {"text with line ends", true, element(u"t", [](IXmlWriter& w) { Text(w, u"a\r\nb\rc\n"); })},
      {"text across the tables' chunks", true, element(u"t", [&](IXmlWriter& w) { Text(w, longText); })},
      {"empty text", true, element(u"t", [](IXmlWriter& w) { Text(w, u""); })},
      {"a number before text", true, element(u"t", [](IXmlWriter& w) { w.WriteLong(12); Text(w, u"x"); })},
      {"text before a number", true, element(u"t", [](IXmlWriter& w) { Text(w, u"x"); w.WriteDouble(1.5); })},
      {"an integer as text", true, element(u"n", [](IXmlWriter& w) { Text(w, u" -42"); })},
      {"an integer as text, then typed", true, element(u"n", [](IXmlWriter& w) { Text(w, u"4"); w.WriteLong(2); })},
      {"a real as text", true, element(u"f", [](IXmlWriter& w) { Text(w, u"2.25"); })},
      {"a boolean as text", true, element(u"b", [](IXmlWriter& w) { Text(w, u"true"); })},
      {"a number element without a value", false, element(u"n", [](IXmlWriter&) {})},
      {"a mixed element's last segment", true, element(u"m", [](IXmlWriter& w) {
         // Only the "c" after the child is followed directly by the end tag; this "a" is followed
         // by a start tag and takes the other path.
         Text(w, u"a");
         w.StartElement(u"i");
         Text(w, u"b");
         w.EndElement(u"i");
         Text(w, u"c");
       })},
      {"text after a child of an element without text", true, element(u"c", [](IXmlWriter& w) {
         w.StartElement(u"i");
         Text(w, u"b");
         w.EndElement(u"i");
         // This text belongs to an element that holds none. It must be dropped, also when it comes
         // just before the end tag, and must not refuse the document.
         Text(w, u"c");
       })},
      {"text ended by another element's end tag", false, [](IXmlWriter& w) {
         w.StartElement(u"r");
         w.StartElement(u"t");
         Text(w, u"a");
         // "n" is an element of the schema but not the open one, so text that waits for its end
         // tag must not be coded as if the tag matched.
         w.EndElement(u"n");
         w.EndElement(u"r");
       }},
      {"text after a refused element", false, [](IXmlWriter& w) {
         w.StartElement(u"r");
         w.StartElement(u"zz");
         w.StartElement(u"t");
         // Inside the refused "zz" even a valid element with text and a matching end tag must not
         // bring the document back to acceptance.
         Text(w, u"a");
         w.EndElement(u"t");
         w.EndElement(u"zz");
         w.EndElement(u"r");
       }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const Coded text = ThroughText(schema, c.script);
    const Coded direct = Direct(schema, c.script);
    // Compacting is judged by its bytes alone, while the direct run is also held against the table
    // and the beside run gives its verdict.
    const Coded compact = Direct(schema, c.script, false, true);
    const Coded beside = Direct(schema, c.script, true);
    EXPECT_EQ(text.result == SxcMemoryResult::Done, c.accepted);
    EXPECT_EQ(direct.result == SxcMemoryResult::Done, c.accepted);
    EXPECT_EQ(beside.verdict, c.accepted);
    EXPECT_EQ(direct.bytes, text.bytes);
    EXPECT_EQ(compact.bytes, text.bytes);
    EXPECT_EQ(beside.bytes, text.bytes);
  }
}
