/*
 * Checks that writer calls recorded by a spill and played back later give the same text as the
 * same calls made straight on a text writer. One test sends a numbered element many times through
 * the spill's recorder and takes a mark after each, then plays the whole recording and single
 * spans between marks and compares each text with a direct run. The other test pins down the
 * refusals: use before opening, folders that cannot be opened, calls that are not recorded, and
 * spans that do not cover whole calls.
 */
#include <base/XmlCallSpill.h>

#include <base/EosStream.h>
#include <base/GeoRect.h>
#include <base/WideString.h>

#include <gtest/gtest.h>

#include "TestFiles.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// A text writer over a memory stream (a fragment); Text() ends it.
class SpillOutput {
public:
  // The text is a fragment, so it carries no XML declaration; the comparison with a bare "<A/>" in
  // the second test rests on that.
  SpillOutput() {
    EXPECT_EQ(CreateEosStream(EOS_KIND_DYNAMIC_MEMORY, nullptr, EOS_MODE_CLOSE, &m_stream), EOS_OK);
    m_writer.reset(CreateXmlTextWriter(m_stream));
    XmlWriterOptions options = FragmentWriterOptions(false);
    EXPECT_EQ(m_writer->StartDocument(&options), 0);
  }
  // The writer goes first because it was created over the stream; after Text() it is already gone
  // and the reset does nothing.
  ~SpillOutput() {
    m_writer.reset();
    delete m_stream;
  }
  IXmlWriter& operator*() { return *m_writer; }
  // Call this once and last. It drops the writer before the stream is opened again for reading, so
  // nothing can be written afterwards.
  std::string Text() {
    m_writer->EndDocument();
    m_writer.reset();
    EXPECT_EQ(m_stream->Open(EOS_MODE_READ), EOS_OK);
    uint8_t* bytes = nullptr;
    int64_t size = 0;
    EXPECT_EQ(ReadEosStreamAll(m_stream, &bytes, &size), EOS_OK);
    std::string text(reinterpret_cast<char*>(bytes), size_t(size));
    delete[] bytes;
    return text;
  }

private:
  IEosStream* m_stream = nullptr;
  std::unique_ptr<IXmlWriter> m_writer;
};

// One element with a call of every kind, numbered by `n`.
void EveryCall(IXmlWriter& w, int n) {
  // Nearly every value depends on n, so a span played from the wrong place gives a visibly
  // different text.
  w.StartElement(u"Item");
  w.BeginAttribute(u"N");
  w.WriteInt(n);
  w.EndAttribute();
  w.BeginAttribute(u"L");
  w.WriteLong(-n);
  w.EndAttribute();
  w.BeginAttribute(u"D");
  w.WriteDouble(n / 7.0);
  w.EndAttribute();
  w.BeginAttribute(u"B");
  w.WriteBool(n % 2 == 0);
  w.EndAttribute();
  w.StartElement(u"Colors");
  // The last component is kept within a byte: n = 300 gives 44.
  w.WriteColorARGB(1, 2, 3, n % 256);
  w.WriteColorRGB(4, 5, 6);
  w.WriteColorRGB(uint32_t(0x123456 + n));
  w.EndElement(u"Colors");
  w.StartElement(u"Geometry");
  w.WriteRect(CGeoRect(n, 1.5, n + 2, 3.25));
  const float matrix[6] = {1.0f, 0.0f, 0.0f, 1.0f, float(n), 0.5f};
  w.WriteMatrix(matrix);
  w.WritePoint(n * 0.25, -1.0);
  w.EndElement(u"Geometry");
  w.StartElement(u"Text");
  // The last argument alternates between 0 and 1, so both text modes pass through the recording.
  // The -1 stands in for a length; the text then runs to its terminator.
  w.WriteText(u"段落 <&> \"x\"\n", -1, n % 2);
  w.WriteAnsiText("ansi & text", -1);
  w.WriteString(CWideString(u"wide"));
  w.EndElement(u"Text");
  w.EndElement(u"Item");
}

TEST(XmlCallSpill, PlaysTheCallsAsIfMadeOnTheWriter) {
  ScratchFolder folder;
  CXmlCallSpill spill;
  ASSERT_TRUE(spill.Open(folder.Path().string()));
  // The first mark is taken before any call, so element n lies between marks[n] and marks[n + 1],
  // and there is one mark more than there are elements.
  std::vector<int64_t> marks{spill.Mark()};
  // Enough calls for a few hundred blocks.
  const int count = 4000;
  for (int n = 0; n < count; ++n) {
    EveryCall(*spill.Recorder(), n);
    marks.push_back(spill.Mark());
  }
  SpillOutput direct;
  for (int n = 0; n < count; ++n)
    EveryCall(*direct, n);
  SpillOutput played;
  ASSERT_EQ(spill.Play(*played, 0, spill.Mark()), 0);
  EXPECT_EQ(played.Text(), direct.Text());

  // Single spans, out of order and again; each is that element alone.
  for (int n : {3999, 0, 1234, 1234, 17, 2500}) {
    SpillOutput one;
    EveryCall(*one, n);
    SpillOutput span;
    // Play takes a start and a length, not an end. For n = 3999 the length needs marks[4000], the
    // last one taken.
    ASSERT_EQ(spill.Play(*span, marks[size_t(n)], marks[size_t(n) + 1] - marks[size_t(n)]), 0) << n;
    EXPECT_EQ(span.Text(), one.Text()) << n;
  }
  // The file has no name: the folder stays empty.
  EXPECT_TRUE(std::filesystem::is_empty(folder.Path()));
}

TEST(XmlCallSpill, RefusesWhatItCannotDo) {
  ScratchFolder folder;
  CXmlCallSpill spill;
  EXPECT_EQ(spill.Recorder(), nullptr);
  SpillOutput out;
  EXPECT_EQ(spill.Play(*out, 0, 0), 1);
  EXPECT_FALSE(spill.Open((folder / "missing").string()));
  EXPECT_FALSE(spill.Open(""));
  // The two failed attempts above must leave the spill usable, while a second Open on an open
  // spill is refused.
  ASSERT_TRUE(spill.Open(folder.Path().string()));
  EXPECT_FALSE(spill.Open(folder.Path().string()));
  IXmlWriter& recorder = *spill.Recorder();
  EXPECT_EQ(recorder.StartElement(nullptr), 1);
  EXPECT_EQ(recorder.StartElement(u""), 1);
  EXPECT_EQ(recorder.WriteRaw("x", 1), 1);
  EXPECT_EQ(recorder.WriteStream(nullptr), 5);
  // None of the refused calls may leave a trace in the recording, so the mark has not moved.
  EXPECT_EQ(spill.Mark(), 0);
  EXPECT_EQ(recorder.StartElement(u"A"), 0);
  EXPECT_EQ(recorder.EndElement(u"A"), 0);
  const int64_t all = spill.Mark();
  SpillOutput bad;
  EXPECT_EQ(spill.Play(*bad, 0, all + 2), 1);  // past the calls
  EXPECT_EQ(spill.Play(*bad, -1, 1), 1);
  EXPECT_EQ(spill.Play(*bad, 0, 2), 1);        // not on a whole call
  // The refused Play before opening wrote nothing to this output, so its text is exactly the one
  // recorded element.
  EXPECT_EQ(spill.Play(*out, 0, all), 0);
  EXPECT_EQ(out.Text(), "<A/>");
}

}  // namespace
